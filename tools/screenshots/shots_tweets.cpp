// The microblog posts near an airport: the phone's screen with its posts and
// pictures, the same screen when the feed has nothing, and the tablet's popover.
#include <QCoreApplication>

#include "airport/tweetlistviewcontroller.h"
#include "microblog.h"
#include "platform/foundation/background.h"
#include "platform/foundation/runloop.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/popover.h"
#include "platform/ui/view.h"
#include "shots.h"
#include "standin.h"

namespace {

// San Francisco International.
constexpr double kLat = 37.619, kLon = -122.375;

jl::TweetListViewController* tweets(jl::shots::Env& env) {
    auto* screen = new jl::TweetListViewController(env.services());
    screen->setLatitude(kLat);
    screen->setLongitude(kLon);
    return screen;
}

// Waits for the first page, the pictures fetched ahead and those of the rows in view.
void loaded(jl::TweetListViewController* screen) {
    jl::runMainLoopUntil([&] { return screen->isFirstTime() && !screen->isFetching(); }, 20);
    jl::waitForBackgroundWork(20);
    jl::shots::Env::settle(50);
    screen->loadImagesForOnscreenRows();
    jl::runMainLoopFor(1.0);
    jl::waitForBackgroundWork(20);
    jl::shots::Env::settle(100);
}

}  // namespace

JL_SHOT("phone-TweetListViewController", 4.2) {
    env.standin();
    auto* screen = tweets(env);
    env.showInNavigation(screen);
    loaded(screen);
    return env.window();
}

JL_SHOT("phone-TweetListViewController-empty", 4.2) {
    jl::standin::MicroblogService::on(env.standin())
        .setFeedMode(jl::standin::MicroblogService::Mode::Http500);
    auto* screen = tweets(env);
    env.showInNavigation(screen);
    jl::runMainLoopUntil([&] { return !screen->isFetching() && !screen->showAnimation(); }, 20);
    env.settle(100);
    return env.window();
}

JL_SHOT("tablet-TweetListViewController", 4.2) {
    env.standin();
    // A plain map-coloured screen behind the popover, as the flight map shows it.
    auto* behind = new jl::ui::ViewController;
    jl::ui::Window* window = env.show(behind);
    jl::ui::setBackgroundColor(behind->view(), jl::ui::rgb(166, 196, 220));
    auto* screen = tweets(env);
    auto* nav = new jl::ui::NavigationController(screen, behind);
    nav->setBarTint(jl::ui::barTint());
    auto* popover = new jl::ui::PopoverController(nav, behind);
    popover->setPopoverContentSize(QSize(320, 416));
    popover->presentPopoverFromRect(QRect(600, 40, 40, 40), behind->view(),
                                    jl::ui::PopoverArrowDirectionUp, false);
    loaded(screen);
    return window;
}
