// A screen the user left while its status query ran shows nothing of the answer:
// the search forms and the trips screens react to answers only while the user
// sees them, and are as the user left them on coming back.
#include "details/jetloredetails.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/strings.h"
#include "platform/ui/activityindicator.h"
#include "platform/ui/transitions.h"
#include "search/leftviewcontroller.h"
#include "search/qzlistflightsipad.h"
#include "search/searchflightviewcontroller.h"
#include "services/services.h"
#include "services/status/statusservice.h"
#include "services/trips/tripsservice.h"
#include "support/startedapp.h"
#include "trips/jetloreviewcontroller.h"
#include "trips/rightviewcontroller.h"

using namespace jl;

namespace {

class LeavingAScreen : public jltest::StartedAppTest {
protected:
    // Page curls and slides take no time: a click never meets one half played.
    ui::animations::ScopedZeroDuration instant;

    enum class Answer { OneFlight, SeveralFlights, Failing };
    static const char* nameOf(Answer a) {
        switch (a) {
            case Answer::OneFlight:
                return "one flight";
            case Answer::SeveralFlights:
                return "several flights";
            case Answer::Failing:
                return "a broken answer";
        }
        return "";
    }
    // The answer `a` about AA `number`.
    static QByteArray body(Answer a, const QString& number = QStringLiteral("100")) {
        const QByteArray one = answerXml(airborneLeg("AA", number, "JFK", "LAX"));
        switch (a) {
            case Answer::OneFlight:
                return one;
            case Answer::SeveralFlights:
                return answerXml(airborneLeg("AA", number, "JFK", "ORD") +
                                 airborneLeg("AA", number, "ORD", "LAX", "2011-06-15T11:00:00",
                                             "2011-06-15T15:30:00"));
            case Answer::Failing:
                return one.left(one.size() / 2);  // broken off
        }
        return {};
    }
    // The flight-data service answers `a` a second after each question from now on.
    void slowlyAnswers(Answer a) {
        flightData().setFixture(body(a));
        flightData().setDelaySeconds(1.0);
        flightData().setMode(standin::FlightDataService::Mode::Slow);
    }
    // Waits until the running status query has ended.
    void waitForTheAnswer() {
        StatusService& status = delegate().services().status();
        ASSERT_TRUE(runMainLoopUntil(
            [&] {
                return !status.isFetching() && (status.parsingState() == ParsingState::Ready ||
                                                status.parsingState() == ParsingState::Idle);
            },
            10));
        settle();
    }

    // ---- the phone's screens
    ui::NavigationController* rootNav() const {
        return qobject_cast<ui::NavigationController*>(window->rootViewController());
    }
    JetloreViewController* trips() const {
        return qobject_cast<JetloreViewController*>(rootNav()->viewControllers().value(0));
    }
    ui::NavigationController* searchNav() const { return trips()->addNavigationController(); }
    SearchFlightViewController* phoneForm() const {
        ui::NavigationController* nav = searchNav();
        return nav ? qobject_cast<SearchFlightViewController*>(nav->viewControllers().value(0))
                   : nullptr;
    }

    // Fills the form with AA `number` and presses its Status.
    void pressStatus(SearchFlightViewController* form,
                     const QString& number = QStringLiteral("100")) {
        AppDelegateState& app = appDelegate();
        app.StatusQuery = 0;
        app.history->AirlineCode = QStringLiteral("AA");
        app.history->AirlineCodeDesc = QStringLiteral("American Airlines");
        app.history->FlightNumber = number;
        form->segmentedControl()->setSelectedSegmentIndex(0);
        form->flightTable()->reloadData();
        form->flightTable()->scrollToRowAtIndexPath({3, 0}, ui::TableView::ScrollPosition::Middle,
                                                    false);
        QAbstractButton* status = jltest::reachableButton(window.get(), tr_("Status"));
        ASSERT_NE(status, nullptr);
        jltest::clickInWindow(status);
    }
    // The airline picker, opened from the form's first row.
    void openAPicker(SearchFlightViewController* form) {
        form->flightTable()->scrollToRowAtIndexPath({0, 0}, ui::TableView::ScrollPosition::Top,
                                                    false);
        jltest::clickCell(form->flightTable(), {0, 0});
        settle();
    }
    // Starts `family` again on the same data, its answers stored before past the
    // history cache's freshness.
    void restartApp(DeviceFamily family) {
        endApp();
        Clock::advance(200);
        startApp(family);
    }
    // The user's own trip with AA 100 of today (kept from an earlier start).
    void fileATrip() {
        TripsService& service = delegate().services().trips();
        if (!service.trips().isEmpty()) return;
        StatusService& status = delegate().services().status();
        status.runOnAnswer(body(Answer::OneFlight));
        ASSERT_EQ(service.fileIntoNewTrip(
                      "Trip", service.tripFlightFromFlight(status.answer().JetloreObjects->first()),
                      nullptr, false),
                  trips::FileResult::Saved);
        service.reload();
    }
};

// Status, then the user moves on before the answer: nothing opens over the screen
// moved to, no alert says the answer failed, and back on the form its spinner is
// gone and Status asks again.
TEST_F(LeavingAScreen, ThePhoneFormShowsNothingOnceLeft) {
    enum class Leave { Trips, Picker };
    struct Case {
        Leave leave;
        Answer answer;
    };
    const Case cases[] = {
        {Leave::Trips, Answer::OneFlight},       {Leave::Trips, Answer::SeveralFlights},
        {Leave::Trips, Answer::Failing},         {Leave::Picker, Answer::OneFlight},
        {Leave::Picker, Answer::SeveralFlights}, {Leave::Picker, Answer::Failing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.leave == Leave::Trips ? "Trips" : "a picker") + ", " +
                     nameOf(c.answer));
        restartApp(DeviceFamily::Phone);
        SearchFlightViewController* form = phoneForm();
        ASSERT_NE(form, nullptr) << "no trips: the form opens over the trips screen";
        ui::NavigationController* nav = searchNav();
        slowlyAnswers(c.answer);
        ASSERT_NO_FATAL_FAILURE(pressStatus(form));
        ASSERT_NE(form->navigationItem().rightItem, nullptr) << "the spinner turns";

        if (c.leave == Leave::Trips) {
            jltest::clickInWindow(nav->navigationBar()->leftView());
            settle();
            ASSERT_EQ(trips()->modalViewController(), nullptr);
        } else {
            ASSERT_NO_FATAL_FAILURE(openAPicker(form));
        }
        const QStringList seen = stack(c.leave == Leave::Trips ? rootNav() : nav);
        ASSERT_NO_FATAL_FAILURE(waitForTheAnswer());
        EXPECT_EQ(stack(c.leave == Leave::Trips ? rootNav() : nav), seen);
        EXPECT_EQ(stack(nav).first(), "SearchFlightViewController");
        EXPECT_EQ(stack(nav).size(), c.leave == Leave::Trips ? 1 : 2)
            << stack(nav).join(",").toStdString();
        EXPECT_EQ(alertMessages(), QStringList());

        // Back on the form: as it was before Status, and Status asks again.
        if (c.leave == Leave::Trips) {
            jltest::clickInWindow(rootNav()->navigationBar()->rightView());  // "+"
            settle();
            form = phoneForm();
            nav = searchNav();
            ASSERT_NE(form, nullptr);
        } else {
            jltest::clickInWindow(nav->navigationBar()->backButton());
            settle();
        }
        ASSERT_EQ(nav->topViewController(), form);
        EXPECT_EQ(form->navigationItem().rightItem, nullptr) << "no spinner";
        // The same question again: the answer the service kept (a broken one is
        // not kept, and the service now answers one flight).
        serviceAnswers(body(Answer::OneFlight));
        ASSERT_NO_FATAL_FAILURE(pressStatus(form));
        EXPECT_TRUE(runMainLoopUntil([&] { return nav->topViewController() != form; }, 10))
            << alertMessages().join(",").toStdString();
        EXPECT_EQ(stack(nav).last(), c.answer == Answer::SeveralFlights
                                         ? "QZListFlights_4"
                                         : "QZDetailStatusViewController");
    }
}

// A trip flight tapped, then "+" before the answer: the trips screen under the
// search form opens nothing and says nothing; back on it, its spinner is gone.
TEST_F(LeavingAScreen, ThePhoneTripsScreenShowsNothingUnderTheSearchForm) {
    for (const Answer answer : {Answer::OneFlight, Answer::SeveralFlights, Answer::Failing}) {
        SCOPED_TRACE(nameOf(answer));
        restartApp(DeviceFamily::Phone);
        ASSERT_NO_FATAL_FAILURE(fileATrip());
        if (trips()->modalViewController()) {
            jltest::clickInWindow(searchNav()->navigationBar()->leftView());  // "Trips"
            settle();
        }
        ASSERT_EQ(trips()->modalViewController(), nullptr);
        ASSERT_EQ(trips()->tripsTableView()->numberOfRowsInSection(0), 1);

        slowlyAnswers(answer);
        jltest::clickCell(trips()->tripsTableView(), {0, 0});
        ASSERT_NE(trips()->navigationItem().leftItem, nullptr) << "the lookup's spinner";
        jltest::clickInWindow(rootNav()->navigationBar()->rightView());  // "+"
        settle();
        ASSERT_NE(trips()->modalViewController(), nullptr);
        ASSERT_NO_FATAL_FAILURE(waitForTheAnswer());
        EXPECT_EQ(stack(rootNav()), QStringList{"JetloreViewController"});
        EXPECT_EQ(stack(searchNav()), QStringList{"SearchFlightViewController"});
        EXPECT_EQ(alertMessages(), QStringList());

        jltest::clickInWindow(searchNav()->navigationBar()->leftView());  // "Trips"
        settle();
        EXPECT_EQ(trips()->modalViewController(), nullptr);
        EXPECT_EQ(trips()->navigationItem().leftItem, nullptr) << "no spinner";
        EXPECT_FALSE(trips()->tripsTableView()->indexPathForSelectedRow().isValid());
    }
}

// Status on the tablet's left pane, then a picker over it before the answer: the
// picker stays on top, the right pane keeps the trips, no alert; back on the form,
// its spinner is gone.
TEST_F(LeavingAScreen, TheTabletFormShowsNothingUnderAPicker) {
    for (const Answer answer : {Answer::OneFlight, Answer::SeveralFlights, Answer::Failing}) {
        SCOPED_TRACE(nameOf(answer));
        restartApp(DeviceFamily::Tablet);
        LeftViewController* form = shell()->lview();
        ASSERT_NE(form, nullptr);
        slowlyAnswers(answer);
        ASSERT_NO_FATAL_FAILURE(pressStatus(form));
        ASSERT_TRUE(form->isCheckingStatus());
        ASSERT_NO_FATAL_FAILURE(openAPicker(form));
        const QStringList left = stack(shell()->leftNavbar());
        ASSERT_EQ(left.size(), 2) << left.join(",").toStdString();
        ASSERT_NO_FATAL_FAILURE(waitForTheAnswer());
        EXPECT_EQ(stack(shell()->leftNavbar()), left);
        EXPECT_EQ(stack(shell()->rightNavbar()), QStringList{"RightViewController"});
        EXPECT_EQ(alertMessages(), QStringList());

        QAbstractButton* back = jltest::reachableButton(window.get(), tr_("Back"));
        ASSERT_NE(back, nullptr);
        jltest::clickInWindow(back);
        ASSERT_TRUE(runMainLoopUntil(
            [&] { return shell()->leftNavbar()->topViewController() == form; }, 5));
        EXPECT_FALSE(form->isCheckingStatus());
        EXPECT_FALSE(form->activityView()->isAnimating()) << "no spinner";
    }
}

// A trip flight tapped on the tablet's trips pane, then a flight of the left
// pane's list before the answer: the details of that flight stay on the right
// pane, nothing is said; back on the trips, the pane's spinner is gone.
TEST_F(LeavingAScreen, TheTabletTripsPaneShowsNothingUnderOtherDetails) {
    for (const Answer answer : {Answer::OneFlight, Answer::SeveralFlights, Answer::Failing}) {
        SCOPED_TRACE(nameOf(answer));
        restartApp(DeviceFamily::Tablet);
        ASSERT_NO_FATAL_FAILURE(fileATrip());
        RightViewController* pane = shell()->rview();
        ui::NavigationController* right = shell()->rightNavbar();
        ui::NavigationController* left = shell()->leftNavbar();
        // A list of AA 300's legs on the left pane (their map on the right), then
        // back to the trips.
        serviceAnswers(body(Answer::SeveralFlights, QStringLiteral("300")));
        ASSERT_NO_FATAL_FAILURE(pressStatus(shell()->lview(), QStringLiteral("300")));
        ASSERT_TRUE(runMainLoopUntil([&] { return stack(left).size() == 2; }, 10))
            << alertMessages().join(",").toStdString();
        auto* list = qobject_cast<QZListFlightsIPad*>(left->topViewController());
        ASSERT_NE(list, nullptr);
        QAbstractButton* trips = jltest::reachableButton(window.get(), tr_("Trips"));
        ASSERT_NE(trips, nullptr);
        jltest::clickInWindow(trips);
        settle();
        ASSERT_EQ(stack(right), QStringList{"RightViewController"});
        ASSERT_EQ(pane->myTableView()->numberOfRowsInSection(0), 1);

        slowlyAnswers(answer);
        jltest::clickCell(pane->myTableView(), {0, 0});
        ASSERT_TRUE(pane->isCheckingStatus());
        jltest::clickCell(list->myTableView(), {0, 0});
        settle();
        auto* details = qobject_cast<JetloreDetails*>(right->topViewController());
        ASSERT_NE(details, nullptr) << stack(right).join(",").toStdString();
        const std::shared_ptr<FlightObject> shown = details->flight();
        const QStringList seen = stack(right);
        ASSERT_NO_FATAL_FAILURE(waitForTheAnswer());
        EXPECT_EQ(stack(right), seen);
        EXPECT_EQ(right->topViewController(), details);
        EXPECT_EQ(details->flight(), shown);
        EXPECT_EQ(stack(left), (QStringList{"LeftViewController", "QZListFlightsIPad"}));
        EXPECT_EQ(alertMessages(), QStringList());

        trips = jltest::reachableButton(window.get(), tr_("Trips"));
        ASSERT_NE(trips, nullptr);
        jltest::clickInWindow(trips);
        settle();
        ASSERT_EQ(right->topViewController(), pane);
        EXPECT_FALSE(pane->isCheckingStatus()) << "no spinner";
    }
}

// The refresh of the tablet's details pressed while the left pane's query runs:
// no failure is said; the refresh asks once that query has ended.
TEST_F(LeavingAScreen, ARefreshWaitsForAnotherScreensQuery) {
    startApp(DeviceFamily::Tablet);
    LeftViewController* form = shell()->lview();
    serviceAnswers(body(Answer::OneFlight));
    ASSERT_NO_FATAL_FAILURE(pressStatus(form));
    ASSERT_TRUE(runMainLoopUntil([&] { return !form->isCheckingStatus(); }, 10));
    settle();
    auto* details = qobject_cast<JetloreDetails*>(shell()->rightNavbar()->topViewController());
    ASSERT_NE(details, nullptr) << alertMessages().join(",").toStdString();
    StatusService& status = delegate().services().status();
    const quint64 before = status.queriesRun();

    // The left pane asks, slowly, for a flight that does not operate.
    QByteArray notOperating = airborneLeg("AA", "200", "JFK", "LAX");
    notOperating.replace("StatusCode=\"A\"", "StatusCode=\"NO\"");
    flightData().setFixture(answerXml(notOperating));
    flightData().setDelaySeconds(1.0);
    flightData().setMode(standin::FlightDataService::Mode::Slow);
    appDelegate().history->FlightNumber = QStringLiteral("200");
    form->flightTable()->reloadData();
    QAbstractButton* status200 = jltest::reachableButton(window.get(), tr_("Status"));
    ASSERT_NE(status200, nullptr);
    jltest::clickInWindow(status200);
    ASSERT_TRUE(form->isCheckingStatus());
    jltest::clickInWindow(details->refreshBut());
    ASSERT_TRUE(runMainLoopUntil([&] { return !form->isCheckingStatus(); }, 10));
    EXPECT_EQ(alertMessages(), QStringList{tr_("notoperational")});
    ASSERT_TRUE(runMainLoopUntil([&] { return details->refreshBut()->isVisible(); }, 10));
    EXPECT_EQ(status.queriesRun(), before + 2) << "the refresh asked once the other query ended";
    EXPECT_EQ(alertMessages(), QStringList{tr_("notoperational")}) << "no failure said";
}

}  // namespace
