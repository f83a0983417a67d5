#include "shell/appstart.h"

#include "platform/foundation/device.h"
#include "platform/system/launchoptions.h"
#include "platform/ui/rotation.h"
#include "platform/ui/window.h"
#include "services/alerts/detailsneighbour.h"
#include "services/calendar/flightcalendar.h"
#include "services/services.h"
#include "shell/alertopener.h"
#include "shell/appdelegate.h"
#include "shell/mainviewcontroller.h"
#include "shell/signupoffer.h"
#include "shell/wifiprompt.h"
#include "trips/jetloreviewcontroller.h"
#include "trips/tripsneighbour.h"

namespace jl {

namespace {

// The phone opens on its trips screen, in the navigation controller the
// delegate makes for its root screen; the tablet on its two-pane shell.
class FamilyScreens : public RootScreens {
public:
    ui::ViewController* makeTripsScreen(Services& services) override {
        return new JetloreViewController(services);
    }
    ui::ViewController* makeMainView(Services& services) override {
        return new MainViewController(services);
    }
};

}  // namespace

AppStart::AppStart(ui::Window& window) : window_(window) {
    // Filed flights get their calendar events in the calendar folders.
    trips::CalendarExport::setShared(std::make_unique<calendar::FlightCalendar>());

    if (DeviceProfile::current().isTablet())
        delegate_ = std::make_unique<AppDelegate_iPad>();
    else
        delegate_ = std::make_unique<AppDelegate_iPhone>();
    delegate_->setWindow(&window);
    screens_ = std::make_shared<FamilyScreens>();
    delegate_->setRootScreens(screens_);
    tripsNeighbour_ = std::make_shared<AppTripsNeighbour>(delegate_->services());
    // The sign-up offer is answered by the trips screen of the family.
    connectSignUpOffer(*delegate_, *tripsNeighbour_);
    delegate_->setTripsNeighbour(tripsNeighbour_);
    // Push alerts: the application is active while its window is on screen (as
    // for the delegate: focus in another window is no leaving); an alert's trip
    // flight is opened from the trips screen (the tablet's trips pane), brought
    // forward first.
    detailsNeighbour_ = std::make_shared<AppDetailsNeighbour>();
    ui::Window* w = &window;
    detailsNeighbour_->setIsActive([w] { return w->isOnScreen(); });
    // An alert while the application is active is offered; the delegate hears
    // the box's buttons ("View" opens the flight).
    AppDelegate* d = delegate_.get();
    QObject::connect(detailsNeighbour_.get(), &AppDetailsNeighbour::alertArrived,
                     [d](const QString& text) { d->offerAlert(text); });
    detailsNeighbour_->setTrips(&delegate_->services().trips());
    detailsNeighbour_->setStatus(&delegate_->services().status());
    detailsNeighbour_->setTripFlightOpener(
        alertTripFlightOpener([w] { return w->rootViewController(); }));
    delegate_->setDetailsNeighbour(detailsNeighbour_);
    // The Wi-Fi exchange: its peers in the share screens, its prompt and failures
    // as alerts; a received flight is filed from the screen the window shows.
    connectWifiExchange(*delegate_, *detailsNeighbour_, [w] { return w->rootViewController(); });
}

AppStart::~AppStart() {
    delete delegate_->rootViewController();
    QObject::disconnect(detailsNeighbour_.get(), nullptr, nullptr, nullptr);
    delegate_.reset();
    trips::CalendarExport::setShared(nullptr);
}

bool AppStart::launch(const LaunchOptions& options) {
    const bool started = delegate_->didFinishLaunchingWithOptions(options);
    // The tablet turns (the window's context menu and Ctrl+Alt+R); its screens
    // hear the window's orientation at once.
    if (delegate_->isTablet()) ui::installRotateCommand(&window_);
    return started;
}

}  // namespace jl
