// The TripIt settings and information screens.
#include "core/neighbourservices.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/navigationcontroller.h"
#include "shots.h"
#include "trips/tripitsettingview.h"

namespace {

// The sign-in state without a TripIt account behind it.
class ShotTripIt : public jl::TripServices {
public:
    explicit ShotTripIt(bool signedIn) : signedIn_(signedIn) {}
    bool checkLoginStatus() override { return signedIn_; }

private:
    bool signedIn_;
};

ShotTripIt signedOut(false), signedIn(true);

}  // namespace

JL_SHOT("phone-TripitSettingView", 4.2) {
    jl::UserDefaults::standard().setString(QStringLiteral("DownloadOlderTrips"),
                                           QStringLiteral("YES"));
    env.showInNavigation(new jl::TripitSettingView(&signedIn));
    env.settle(100);
    return env.window();
}

JL_SHOT("phone-TripitSettingView-signedout", 4.2) {
    env.showInNavigation(new jl::TripitSettingView(&signedOut));
    env.settle(100);
    return env.window();
}

JL_SHOT("phone-TripitInfoViewController", 4.2) {
    env.showInNavigation(new jl::TripitInfoViewController(&signedOut));
    env.settle(100);
    return env.window();
}
