#pragma once
#include <QAbstractButton>
#include <QStringList>
#include <memory>

#include "core/appstate.h"
#include "details/jetloredetails.h"
#include "details/qzdetailstatusviewcontroller.h"
#include "platform/foundation/strings.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/transitions.h"
#include "search/searchflightviewcontroller.h"
#include "support/startedapp.h"
#include "trips/jetloreviewcontroller.h"

namespace jltest {

// The started application asked for one flight by number on its search form,
// as a user asks: the tablet's left pane, the phone's form over its trips (open
// while there are none); the service answers what the test says, and the answer
// opens the flight's detail screen.
class FoundFlightTest : public StartedAppTest {
protected:
    // Page curls and slides take no time: a click never meets one half played.
    jl::ui::animations::ScopedZeroDuration instant;

    static bool tablet() { return jl::DeviceProfile::current().isTablet(); }

    // AA `number` from JFK to LAX with the status code `code` ("A": in the air,
    // "NO": not operating).
    static QByteArray flightCoded(const char* number, const char* code) {
        QByteArray leg = airborneLeg("AA", number, "JFK", "LAX");
        return leg.replace("StatusCode=\"A\"", "StatusCode=\"" + QByteArray(code) + "\"");
    }

    // The search form: the tablet's left pane, the phone's form over its trips.
    jl::SearchFlightViewController* form() const {
        if (tablet()) return shell()->lview();
        auto* root = qobject_cast<jl::ui::NavigationController*>(window->rootViewController());
        auto* trips =
            root ? qobject_cast<jl::JetloreViewController*>(root->viewControllers().value(0))
                 : nullptr;
        jl::ui::NavigationController* nav = trips ? trips->addNavigationController() : nullptr;
        return nav ? qobject_cast<jl::SearchFlightViewController*>(nav->viewControllers().value(0))
                   : nullptr;
    }
    // Where the form's answer opens the detail screen.
    jl::ui::NavigationController* detailNav() const {
        return tablet() ? shell()->rightNavbar() : form()->navigationController();
    }
    // The flight the detail screen on top shows.
    std::shared_ptr<jl::FlightObject> shownFlight() const {
        jl::ui::ViewController* top = detailNav()->topViewController();
        if (auto* d = qobject_cast<jl::JetloreDetails*>(top)) return d->flight();
        if (auto* d = qobject_cast<jl::QZDetailStatusViewController*>(top)) return d->qzObj();
        return nullptr;
    }

    // Asks the form for AA `number`, which the service answers with status `code`,
    // and waits for the answer; the phone goes back to its form first.
    void search(const char* number, const char* code) {
        jl::SearchFlightViewController* f = form();
        ASSERT_NE(f, nullptr);
        if (!tablet()) {
            jl::ui::NavigationController* nav = f->navigationController();
            while (nav->topViewController() != f) {
                ASSERT_NO_FATAL_FAILURE(clickInWindow(nav->navigationBar()->backButton()));
                settle();
            }
        }
        serviceAnswers(answerXml(flightCoded(number, code)));
        jl::AppDelegateState& app = jl::appDelegate();
        app.history->AirlineCode = QStringLiteral("AA");
        app.history->AirlineCodeDesc = QStringLiteral("American Airlines");
        app.history->FlightNumber = QLatin1String(number);
        f->flightTable()->reloadData();
        f->flightTable()->scrollToRowAtIndexPath({3, 0}, jl::ui::TableView::ScrollPosition::Middle,
                                                 false);
        QAbstractButton* status = reachableButton(window.get(), jl::tr_("Status"));
        ASSERT_NE(status, nullptr);
        clickInWindow(status);
        ASSERT_TRUE(jl::runMainLoopUntil([&] { return !f->statusQuery().isWaiting(); }, 10));
        settle();
    }
};

}  // namespace jltest
