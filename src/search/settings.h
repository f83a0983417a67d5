#pragma once
#include <QPointer>

#include "platform/ui/tableview.h"
#include "platform/ui/viewcontroller.h"

namespace jl {

class Services;

// The settings screen. For now it holds the alert entry, shown only while a push
// device token is stored, which pushes the alert preferences (NotificationSettings,
// grouped); the other entries come with the rest of the settings.
class Settings : public ui::ViewController,
                 public ui::TableViewDataSource,
                 public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit Settings(Services& services, QObject* parent = nullptr);
    ~Settings() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    ui::TableView* tableView() const { return table_; }
    bool showsAlertEntry() const;

    // Section 0: alerts, while a device token is stored; section 1: the trip-sync account.
    int numberOfSectionsInTableView(ui::TableView*) override { return 2; }
    int numberOfRowsInSection(ui::TableView*, int section) override {
        return section == 1 ? 1 : (showsAlertEntry() ? 1 : 0);
    }
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Services& services_;
    QPointer<ui::TableView> table_;
};

}  // namespace jl
