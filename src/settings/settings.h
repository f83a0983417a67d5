#pragma once
#include <QMap>
#include <QPointer>
#include <functional>
#include <optional>

#include "platform/ui/tableview.h"
#include "platform/ui/viewcontroller.h"

namespace jl {

class Services;

// The settings screen: one grouped table of the user's settings and the entries
// to the other settings screens. Sections by id, in display order: "8" alert
// preferences (only while a push token is stored), "0" data sync (trip-sync
// account, TripIt, calendar), "1" map style, "2" microblog and "3" social-network
// sign-in, "4" support, "5" name and version, "6" data source, "7" related
// products. The same class on both families: the tablet's openers set
// backToStatus (redraw the map after a style change) and shareAction (close the
// settings popover before a sign-in form shows).
class Settings : public ui::ViewController,
                 public ui::TableViewDataSource,
                 public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit Settings(Services& services, QObject* parent = nullptr);
    ~Settings() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    std::function<void()> backToStatus;
    std::function<void()> shareAction;

    ui::TableView* myTable() const { return myTable_; }
    ui::TableView* tableView() const { return myTable_; }
    const QMap<QString, QString>& mySections() const { return mySections_; }
    QString sectionId(int section) const { return mySections_.value(QString::number(section)); }
    const QString& defCal() const { return defCal_; }
    std::optional<ui::IndexPath> facebookPath() const { return facebookPath_; }
    bool showsAlertEntry() const;
    // Redraws the row a finished sign-in concerns.
    void ReloadTable();

    int numberOfSectionsInTableView(ui::TableView*) override;
    QString titleForHeaderInSection(ui::TableView*, int section) override;
    int numberOfRowsInSection(ui::TableView*, int section) override;
    double heightForRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) override;
    double heightForFooterInSection(ui::TableView*, int section) override;
    QWidget* viewForFooterInSection(ui::TableView*, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;

    // The related products: name, description, image and store page.
    struct Product {
        QString name, description, image, link;
    };
    static QList<Product> relatedProducts();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void signInOrOut(const ui::IndexPath& p, bool microblog);
    void openWebsite();
    void sendFeedback();

    Services& services_;
    QPointer<ui::TableView> myTable_;
    QMap<QString, QString> mySections_;
    QString defCal_;
    std::optional<ui::IndexPath> facebookPath_;
    std::optional<ui::IndexPath> selectedPath_;
};

}  // namespace jl
