#pragma once
#include <QPixmap>
#include <QPointer>
#include <QSize>

#include "platform/ui/tableview.h"
#include "platform/ui/viewcontroller.h"

namespace jl {

// The map-style picker: three rows (street map, satellite, hybrid), the stored
// style checked. A pick stores the style (SelectMapStyle: the row plus 1) and
// calls backToRoot on the target (a screen with a map; it reads the stored style
// and redraws). The phone form (MapSelectView) is shown modally over the result
// list's map and closes itself after the pick; the tablet form (SettingsMapIPad)
// lives in a popover of a map screen and stays.
//
// The target is any object with an invokable backToRoot(); it is not retained.
class MapSelectView : public ui::ViewController,
                      public ui::TableViewDataSource,
                      public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit MapSelectView(QObject* parent = nullptr) : MapSelectView(false, parent) {}
    ~MapSelectView() override;

    void setTarget(QObject* target) { target_ = target; }
    // Phone: the opener's screen as it was, shown turned up over the rows.
    void setCoveredPage(const QPixmap& page);
    QObject* target() const { return target_; }
    ui::TableView* table() const { return table_; }
    bool isTablet() const { return tablet_; }

    void viewDidLoad() override;

    int numberOfRowsInSection(ui::TableView*, int) override { return 3; }
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    void didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath&) override;
    QString titleForHeaderInSection(ui::TableView*, int section) override;
    QWidget* viewForHeaderInSection(ui::TableView*, int section) override;
    double heightForHeaderInSection(ui::TableView*, int) override { return 40; }
    QWidget* viewForFooterInSection(ui::TableView*, int section) override;
    double heightForFooterInSection(ui::TableView*, int section) override;

protected:
    MapSelectView(bool tablet, QObject* parent);

private:
    const bool tablet_;
    QPointer<QObject> target_;
    QPointer<ui::TableView> table_;
    QPointer<QWidget> page_;
    QPixmap coveredPage_;
};

class SettingsMapIPad : public MapSelectView {
    Q_OBJECT
public:
    explicit SettingsMapIPad(QObject* parent = nullptr) : MapSelectView(true, parent) {}

    ui::TableView* settingTable() const { return table(); }
    QSize contentSizeForViewInPopover() const { return QSize(320, 416); }
    void viewWillAppear(bool animated) override;
};

}  // namespace jl
