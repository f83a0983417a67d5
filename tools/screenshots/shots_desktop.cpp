// What the window adds around the screens: a picker search without a match under
// the on-screen keyboard, an alert box over the dimmed form.
#include <QApplication>
#include <QKeyEvent>

#include "platform/ui/alertview.h"
#include "platform/ui/searchbar.h"
#include "platform/ui/textfield.h"
#include "search/airportsearchviewcontroller.h"
#include "search/searchflightviewcontroller.h"
#include "services/services.h"
#include "shots.h"

// Shows the search screens with something of the window's own drawn over or around them. Each shot
// first puts its screen into the environment's window, then types into the picker or opens an
// alert, and lets the event loop run so that the result is laid out. The window is returned, and
// not the screen, because the additions are part of the window.
JL_SHOT("phone-AirportSearchViewController-nomatch", 4.2) {
    auto* nav = env.showInNavigation(new jl::SearchFlightViewController(env.services()));
    auto* picker = new jl::AirportSearchViewController(env.services());
    nav->pushViewController(picker, false);
    env.settle(100);
    for (QChar c : QStringLiteral("qqqzzz")) {
        // The text field takes the letter from the event's text, so the key code can stay unknown.
        // sendEvent() delivers at once and does not take the event over, so it may live on the
        // stack.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(picker->mySearchBar()->textField(), &key);
    }
    env.settle();
    return env.window();
}

JL_SHOT("phone-SearchFlightViewController-alert", 4.2) {
    env.showInNavigation(new jl::SearchFlightViewController(env.services()));
    auto* alert = new jl::ui::AlertView(QString(), QStringLiteral("Please select an airline."),
                                        QStringLiteral("OK"));
    alert->show();
    env.settle();
    return env.window();
}

// Unlike the alert above, this one has a title and a second button.
JL_SHOT("phone-SearchFlightViewController-alert2", 4.2) {
    env.showInNavigation(new jl::SearchFlightViewController(env.services()));
    auto* alert = new jl::ui::AlertView(
        QStringLiteral("Flight Update"),
        QStringLiteral("AA 100 has a new gate. Do you want to view the flight?"),
        QStringLiteral("Cancel"), {QStringLiteral("View")});
    alert->show();
    env.settle();
    return env.window();
}
