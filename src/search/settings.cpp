/*
 * Shows a grouped table of two sections and pushes the preference screen that belongs to the
 * tapped row. The screen is its own data source and delegate, and it fits the table to its view
 * through an event filter. Whether the alert row exists is read from the user defaults on every
 * request, so the table is reloaded each time the screen appears.
 */
#include "search/settings.h"

#include <QEvent>

#include "details/alerts/notificationsettings.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/view.h"
#include "services/services.h"
#include "trips/plenkosetview.h"

namespace jl {

Settings::Settings(Services& services, QObject* parent)
    : ui::ViewController(parent), services_(services) {}

// The table may still hold this object as data source and delegate, so both are cleared before the
// base class is torn down. The QPointer is null if the table went first.
Settings::~Settings() {
    if (table_) {
        table_->setDataSource(nullptr);
        table_->setDelegate(nullptr);
    }
}

void Settings::viewDidLoad() {
    setTitle(tr_(QStringLiteral("Settings")));
    ui::setBackgroundColor(view(), ui::groupTableViewBackgroundColor());
    table_ = new ui::TableView(view()->rect(), ui::TableView::Style::Grouped, view());
    view()->installEventFilter(this);
    table_->setDataSource(this);
    table_->setDelegate(this);
}

bool Settings::eventFilter(QObject* watched, QEvent* event) {
    // The test of table_ covers a resize that arrives after the table is gone. The event is still
    // handed to the base class, so nothing is swallowed here.
    if (watched == view() && event->type() == QEvent::Resize && table_)
        ui::setFrame(table_, view()->rect());
    return ui::ViewController::eventFilter(watched, event);
}

void Settings::viewWillAppear(bool) {
    // The entry comes and goes with the device token.
    if (table_) table_->reloadData();
}

bool Settings::showsAlertEntry() const {
    return UserDefaults::standard().hasKey(QStringLiteral("APNSDeviceToken"));
}

ui::TableViewCell* Settings::cellForRowAtIndexPath(ui::TableView*, const ui::IndexPath& p) {
    auto* cell = new ui::TableViewCell;
    cell->textLabel()->setText(p.section == 1 ? QStringLiteral("Plenko Settings")
                                              : tr_(QStringLiteral("Notification Settings")));
    cell->setAccessoryType(ui::TableViewCell::AccessoryType::DisclosureIndicator);
    return cell;
}

void Settings::didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& p) {
    if (table) table->deselectRowAtIndexPath(p, true);
    if (!navigationController()) return;
    navigationItem().backTitle = tr_(QStringLiteral("Settings"));
    if (p.section == 1) {
        navigationController()->pushViewController(new PlenkoSetView(services_), true);
        return;
    }
    // The device token can be removed after the table was filled; a tap on the row left behind
    // then opens nothing.
    if (!showsAlertEntry()) return;
    navigationController()->pushViewController(
        new NotificationSettings(ui::TableView::Style::Grouped), true);
}

}  // namespace jl
