#include "shell/appstart.h"

#include "platform/foundation/device.h"
#include "platform/services/launchoptions.h"
#include "platform/ui/rotation.h"
#include "platform/ui/window.h"
#include "services/alerts/alertservices.h"
#include "services/calendar/flightcalendar.h"
#include "services/services.h"
#include "shell/alertopener.h"
#include "shell/appdelegate.h"
#include "shell/mainviewcontroller.h"
#include "shell/signupoffer.h"
#include "shell/wifiprompt.h"
#include "trips/jetloreviewcontroller.h"
#include "trips/tripservices.h"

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
    tripServices_ = std::make_shared<AppTripServices>(delegate_->services());
    // The sign-up offer is answered by the trips screen of the family.
    connectSignUpOffer(*delegate_, *tripServices_);
    delegate_->setTripServices(tripServices_);
    // Push alerts: the application is active while its window is on screen (as
    // for the delegate: focus in another window is no leaving); an alert's trip
    // flight is opened from the trips screen (the tablet's trips pane), brought
    // forward first.
    detailServices_ = std::make_shared<AppDetailServices>();
    ui::Window* w = &window;
    detailServices_->setIsActive([w] { return w->isOnScreen(); });
    // An alert while the application is active is offered; the delegate hears
    // the box's buttons ("View" opens the flight).
    AppDelegate* d = delegate_.get();
    QObject::connect(detailServices_.get(), &AppDetailServices::alertArrived,
                     [d](const QString& text) { d->offerAlert(text); });
    detailServices_->setTrips(&delegate_->services().trips());
    detailServices_->setTripFlightOpener(
        alertTripFlightOpener([w] { return w->rootViewController(); }));
    delegate_->setDetailServices(detailServices_);
    // The Wi-Fi exchange: its peers in the share screens, its prompt and failures
    // as alerts; a received flight is filed from the screen the window shows.
    connectWifiExchange(*delegate_, *detailServices_, [w] { return w->rootViewController(); });
}

AppStart::~AppStart() {
    delete delegate_->rootViewController();
    QObject::disconnect(detailServices_.get(), nullptr, nullptr, nullptr);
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
