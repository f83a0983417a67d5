#pragma once
#include <QPointer>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/tableview.h"
#include "platform/ui/viewcontroller.h"
#include "services/alerts/apnsclients.h"

namespace jl {

namespace ui {
class ActivityIndicator;
class AlertView;
class Switch;
}  // namespace ui

// The alert preferences: alerts on or off as a whole, and the three kinds of
// change the alert server reports (status, time, terminal and gate). Every change
// is stored in the user defaults at once and sent to the alert server with its
// own preferences client; a change the server refuses is undone. Switching all
// alerts off keeps the kinds' values under their "Previous" keys, and switching
// them on again brings those back (a value never set comes back as "true").
//
// The phone pushes it from the settings screen; on the tablet it shows in the
// settings popover (320 x 416). Both use the grouped table style.
class NotificationSettings : public ui::ViewController,
                             public ui::TableViewDataSource,
                             public ui::TableViewDelegate,
                             public APNSSettingsDelegate {
    Q_OBJECT
public:
    // Sections, one row each.
    enum Row { kAllRow = 0, kStatusRow = 1, kTimeRow = 2, kTermRow = 3 };
    static constexpr int kSwitchTag = 11, kSpinnerTag = 12, kFooterTag = 13;

    explicit NotificationSettings(ui::TableView::Style style = ui::TableView::Style::Grouped,
                                  QObject* parent = nullptr);
    // Detaches itself from every client it still holds.
    ~NotificationSettings() override;

    void viewDidLoad() override;

    // ---- row handlers (the switches' value-changed actions)
    void notificationOnOff(bool on);
    void statusChangeSwitch(bool on);
    void timeChangeSwitch(bool on);
    void termChangeSwitch(bool on);

    // The outcome of a row's client.
    void updateSettings(APNSSettings* client, const QString& status) override;

    // None of the three kinds is "true" (an absent key counts as "true").
    static bool isAllOFF();
    ui::AlertView* alertMe(const QString& text);

    // ---- state and views (tests read these)
    bool isBusy(Row row) const { return rows_[row].busy; }
    APNSSettings* client(Row row) const { return rows_[row].client.get(); }
    ui::TableView* tableView() const { return table_; }
    // The row's switch and spinner while the row is on screen.
    ui::Switch* switchAt(Row row) const;
    ui::ActivityIndicator* spinnerAt(Row row) const;

    // ---- table
    int numberOfSectionsInTableView(ui::TableView*) override { return 4; }
    int numberOfRowsInSection(ui::TableView*, int) override { return 1; }
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    QString titleForHeaderInSection(ui::TableView*, int section) override;
    QWidget* viewForFooterInSection(ui::TableView*, int section) override;
    double heightForFooterInSection(ui::TableView*, int section) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct RowState {
        bool busy = false;
        std::unique_ptr<APNSSettings> client;
    };
    void kindChanged(Row row, bool on);
    // Sends the stored preferences with a new client of the row.
    void send(Row row);
    void finishRow(Row row);
    void reload();

    ui::TableView::Style style_;
    QPointer<ui::TableView> table_;
    std::array<RowState, 4> rows_;
    // Clients whose answer came: kept until the next change (one may be the caller
    // of the answer being handled), then freed; the rest go with the screen.
    std::vector<std::unique_ptr<APNSSettings>> done_;
};

}  // namespace jl
