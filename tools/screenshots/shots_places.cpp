// A found place's screen on both families, and the tablet's list of the places
// of one category, in their popovers on the tablet.
#include "airport/placedetails.h"
#include "core/appstate.h"
#include "platform/mapview/annotation.h"
#include "platform/ui/popover.h"
#include "platform/ui/view.h"
#include "screenkit/screenstate.h"
#include "services/location/positionservice.h"
#include "services/services.h"
#include "shots.h"

namespace {

using namespace jl;

// A position source that has not found the device yet.
class SilentSource : public PositionSource {
public:
    // Neither call does anything, and the factory that makes this source ignores the handlers it
    // is given, so no position and no error can ever come out of it.
    void start() override {}
    void stop() override {}
};

// One entry of a place's `phoneNumbers` list. Both arguments are read as Latin-1, so an accented
// letter typed as UTF-8 would come out as two characters.
QVariantMap number(const char* type, const char* n) {
    return {{QStringLiteral("type"), QString::fromLatin1(type)},
            {QStringLiteral("number"), QString::fromLatin1(n)}};
}

// Builds the dictionary that the screens take through setDict() and setList(). Only the title and
// the numbers vary; each place gets the same address and coordinates. `lat` and `lng` are strings,
// not doubles, so a reader has to convert them, and the title is stored just as passed.
QVariantMap place(const char* title, QVariantList numbers) {
    return {{QStringLiteral("titleNoFormatting"), QString::fromLatin1(title)},
            {QStringLiteral("phoneNumbers"), numbers},
            {QStringLiteral("addressLines"),
             QStringList{QStringLiteral("4800 Airport Blvd"), QStringLiteral("Atlanta, GA 30337")}},
            {QStringLiteral("city"), QStringLiteral("Atlanta")},
            {QStringLiteral("region"), QStringLiteral("GA")},
            {QStringLiteral("lat"), QStringLiteral("33.6462")},
            {QStringLiteral("lng"), QStringLiteral("-84.4401")}};
}

QVariantMap hotel() {
    return place("Skyline Hotel", {number("", "(404) 555 0142"), number("", "(404) 555 0199"),
                                   number("Mobile", "+1 404 555 0123")});
}

// The run's position is known already, so the screen shows Directions at once
// and looks nothing up.
void knownPosition(shots::Env& env) {
    // The same coordinate goes into both fields, so that the location and the address describing
    // it agree. The places built by place() lie a little to the north-west of it: 33.6462 against
    // 33.6407 in latitude, -84.4401 against -84.4277 in longitude.
    screenState().currLocation = GeoLocation(33.6407, -84.4277);
    screenState().currPlacemark = std::make_shared<map::Placemark>(
        map::Coordinate{33.6407, -84.4277},
        QVariantMap{{QStringLiteral("Thoroughfare"), QStringLiteral("Airport Blvd")},
                    {QStringLiteral("City"), QStringLiteral("Atlanta")},
                    {QStringLiteral("State"), QStringLiteral("GA")}});
}

// Shows `screen` the way its family does and returns the window to capture: inside a navigation
// stack on the phone, inside a popover on the tablet. Callers must have the shared state ready by
// then, because the screen comes up and settles in here.
QWidget* present(shots::Env& env, ui::ViewController* screen) {
    if (!env.isTablet()) {
        env.showInNavigation(screen);
        env.settle(50);
        return env.window();
    }
    // A popover needs a view to be presented from, so an otherwise empty pane, coloured like the
    // background of a grouped table, fills the window behind it.
    auto* pane = new ui::ViewController;
    env.show(pane);
    ui::setBackgroundColor(pane->view(), ui::groupTableViewBackgroundColor());
    // The screen gets its own navigation controller, so that it has a bar inside the popover as
    // well.
    auto* nav = new ui::NavigationController(screen, pane);
    nav->setBarTint(ui::barTint());
    auto* pop = new ui::PopoverController(nav, pane);
    pop->setPopoverContentSize(QSize(320, 416));
    // The anchor is a 10 by 10 rectangle at (500, 300) in the pane's own coordinates, which is why
    // the pane is shown first. The popover may pick any side for its arrow, and it appears without
    // animation.
    pop->presentPopoverFromRect(QRect(500, 300, 10, 10), pane->view(), ui::PopoverArrowDirectionAny,
                                false);
    env.settle(50);
    return env.window();
}

ui::ViewController* phoneScreen(shots::Env& env, const QVariantMap& p) {
    auto* s = new DisplayViewController(env.services());
    s->setDict(p);
    s->setSelectedImageName(QStringLiteral("Hotel.png"));
    return s;
}

// Differs from the phone's version in the screen class and in the category, which only the tablet
// screens are given.
ui::ViewController* tabletScreen(shots::Env& env, const QVariantMap& p) {
    auto* s = new IPadDisplayViewController(env.services());
    s->setDict(p);
    s->setSelectedImageName(QStringLiteral("Hotel.png"));
    s->setSelectedCatgry(QStringLiteral("Hotels"));
    return s;
}

}  // namespace

JL_SHOT("phone-DisplayViewController", 4.2) {
    knownPosition(env);
    return present(env, phoneScreen(env, hotel()));
}
// Only a mobile number, and no position yet: no Directions row.
JL_SHOT("phone-DisplayViewController-mobileonly", 4.2) {
    screenState().currPlacemark.reset();
    // The factory is replaced before the screen is built, since a source that does answer could
    // bring the Directions row back while the shot settles.
    env.services().position().setSourceFactory(
        [](PositionSource::Handlers, QString*) { return std::make_unique<SilentSource>(); });
    return present(env, phoneScreen(env, place("Runway Taxi", {number("Mobile", "404 555 0177")})));
}
JL_SHOT("tablet-IPadDisplayViewController", 4.2) {
    knownPosition(env);
    return present(env, tabletScreen(env, hotel()));
}
JL_SHOT("tablet-ListViewController", 4.2) {
    // The rows differ on purpose in their numbers: three, none, one and none. The second title is
    // percent-encoded, `%20%26%20` standing for " & ", and place() does not decode it, so the list
    // receives it in that form.
    QList<QVariantMap> list{hotel(), place("Gateway%20%26%20Hotel", {}),
                            place("Harbor Hotel", {number("", "404 555 0100")}),
                            place("Terminal Hotel", {})};
    auto* s = new ListViewController(env.services());
    s->setList(list);
    s->setSelectedImageName(QStringLiteral("Hotel.png"));
    s->setSelectedCatgry(QStringLiteral("Hotels"));
    return present(env, s);
}
