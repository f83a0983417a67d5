/*
 * Wraps a trip-picking panel in a modal screen that files one received flight. present builds the
 * screen and its navigation controller, and viewDidLoad makes the panel, ties its callbacks to the
 * shared selTrip and to close, and moves its segment into the navigation bar. Close and Done only
 * forward to the panel, whose callbacks then decide whether the screen goes. finished comes from
 * viewDidDisappear, so it does not tell a save from a cancel.
 */
#include "details/sharing/wificontroller.h"

#include "core/appstate.h"
#include "core/flightobject.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/barstyle.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/view.h"
#include "services/services.h"
#include "services/trips/tripsservice.h"

namespace jl {

WiFiController::WiFiController(Services& services, std::shared_ptr<FlightObject> flight,
                               const WiFiControllerMetrics& metrics, QObject* parent)
    : ui::ViewController(parent),
      services_(services),
      trips_(services.trips()),
      flight_(std::move(flight)),
      metrics_(metrics) {
    // Set at construction, so the size is known before the view loads.
    setPreferredSize(metrics_.pane);
}

WiFiController::~WiFiController() = default;

ui::NavigationController* WiFiController::present(ui::ViewController* presenter, Services& services,
                                                  std::shared_ptr<FlightObject> flight,
                                                  bool tablet) {
    // Without a presenter or a flight nothing is created, so there is nothing to clean up.
    if (!presenter || !flight) return nullptr;
    WiFiController* screen = tablet ? new WiFicontrolleriPad(services, std::move(flight))
                                    : new WiFiController(services, std::move(flight));
    auto* nav = new ui::NavigationController(screen);
    nav->setBarTint(ui::barTint());
    if (tablet) nav->setModalPresentationStyle(ui::ViewController::ModalStyle::FormSheet);
    presenter->presentModalViewController(nav, true);
    // A presenter that shows another screen takes no second one.
    if (presenter->modalViewController() != nav) {
        // Nothing took the navigation controller over, so it is still owned here; null tells the
        // caller that no screen is up.
        delete nav;
        return nullptr;
    }
    return nav;
}

void WiFiController::viewDidLoad() {
    ui::setBackgroundColor(view(), Qt::white);
    // No trip is chosen until the user picks a row.
    appDelegate().selTrip.reset();
    if (flight_) flight_->updateData();

    AddTripsPanel::Layout layout;
    layout.size = metrics_.pane;
    layout.tableHeight = metrics_.pane.height();
    // The panel's own toolbar stays off because its segment and the two buttons go into this
    // screen's navigation bar below.
    layout.toolbar = false;
    layout.airportZones = false;
    layout.syncs = metrics_.syncsAfterSave;
    panel_ = new AddTripsPanel(trips_, layout, this);
    panel_->setQzObj(flight_);
    panel_->setKeepsAnswer(false);
    panel_->onPicked = [](const trips::TripPtr& trip) { appDelegate().selTrip = trip; };
    panel_->onSaved = [this](const trips::TripPtr& trip) {
        appDelegate().selTrip = trip;
        // The flag is tested first, so the phone never reads the setting. Only the exact text
        // "YES" registers the flight.
        if (metrics_.registersForAlerts && UserDefaults::standard().stringForKey(QStringLiteral(
                                               "DefaultNotification")) == QLatin1String("YES"))
            trips_.registerForAlerts(flight_);
        close();
    };
    panel_->onRefused = [this](trips::FileResult r) {
        // Any other refusal leaves the screen open with Done in place, so the user can change the
        // input and save again.
        if (r != trips::FileResult::Duplicate) return;
        // With Done gone, the flight cannot be submitted a second time while the animated close
        // runs.
        navigationItem().rightItem = nullptr;
        navigationItemChanged();
        close();
    };
    panel_->onCancel = [this] { close(); };
    panel_->getTripView(view());
    panel_->resetSelection();

    ui::SegmentedControl* segment = panel_->segment();
    // The tablet's 540 wide pane gets a 200 wide control, the phone's 320 wide pane one of 160.
    segment->setFixedSize(metrics_.pane.width() > 320 ? 200 : 160, 30);
    navigationItem().titleView = segment;
    navigationItem().leftItem = new ui::BarButtonItem(
        tr_(QStringLiteral("Close")), ui::BarButtonItem::Style::Bordered,
        [this] { cancelAddToTrip(); }, this);
    navigationItem().leftItem->setCancelsOnEscape(true);
    // Bordered, not the system Done: Return saves from the name field only, once.
    auto* done = new ui::BarButtonItem(
        tr_(QStringLiteral("Done")), ui::BarButtonItem::Style::Bordered, [this] { saveToTrip(); },
        this);
    navigationItem().rightItem = done;
    navigationItemChanged();
}

void WiFiController::viewDidDisappear(bool) { emit finished(); }

void WiFiController::saveToTrip() {
    // panel_ is a guarded pointer and stays null until viewDidLoad, so an earlier call does
    // nothing.
    if (panel_) panel_->saveToTrip();
}

void WiFiController::cancelAddToTrip() {
    // The screen is not closed from here: it goes when the panel answers through onCancel.
    if (panel_) panel_->cancelAddToTrip();
}

void WiFiController::close() {
    // present shows the navigation controller, not this screen, so the dismissal goes through it
    // when there is one.
    if (auto* nav = navigationController())
        nav->dismissModalViewControllerAnimated(true);
    else
        dismissModalViewControllerAnimated(true);
}

}  // namespace jl
