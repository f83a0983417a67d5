#include <QPointer>
#include <QTest>

#include "core/flightcard.h"
#include "core/queryformat.h"
#include "details/detailfixture.h"
#include "platform/ui/activityindicator.h"
#include "platform/ui/imageview.h"
#include "platform/ui/view.h"
#include "support/heldquery.h"
#include "support/widgetclicks.h"

using namespace jl;

namespace {

class Refresh : public DetailTest {
protected:
    void SetUp() override {
        DetailTest::SetUp();
        startStandin();
        flightData().setMode(standin::FlightDataService::Mode::Fixture);
        // The last query of the application, as the search left it.
        queryURL =
            query::byFlightURL(QStringLiteral("AA"), QStringLiteral("100"), QDate(2011, 6, 15));
    }
    // The service's answer from now on.
    void serviceAnswers(const QByteArray& body) { flightData().setFixture(answerXml(body)); }
    // Presses the refresh button and lets the poll run until it stops.
    void refresh() {
        ASSERT_TRUE(detail->refreshBut()->isVisible());
        QTest::mouseClick(detail->refreshBut(), Qt::LeftButton);
        EXPECT_TRUE(detail->isRefreshing());
        EXPECT_FALSE(detail->refreshBut()->isVisible());
        auto* spinner = ui::viewWithTag<ui::ActivityIndicator>(
            detail->toolbarView(), QZDetailStatusViewController::kSpinnerTag);
        ASSERT_NE(spinner, nullptr);
        EXPECT_TRUE(spinner->isAnimating());
        ASSERT_TRUE(runMainLoopUntil([&] { return !detail->isRefreshing(); }, 10));
        EXPECT_FALSE(spinner->isAnimating());
        EXPECT_TRUE(detail->refreshBut()->isVisible());
        EXPECT_EQ(services().status().parsingState(), ParsingState::Idle);
    }
    QString statusShown() {
        return ui::viewWithTag<ui::Label>(detail->strip(),
                                          QZDetailStatusViewController::kStatusTextTag)
            ->text();
    }
    static QByteArray landed(const char* id = "501", const char* number = "100",
                             const char* to = "LAX") {
        return flightXml(QByteArray("FlightHistoryId=\"") + id +
                             "\" StatusCode=\"L\" Status=\"Landed\" "
                             "ScheduledGateDepartureDate=\"2011-06-15T06:00:00\" "
                             "ScheduledGateArrivalDate=\"2011-06-15T09:10:00\"",
                         "JFK", to, number);
    }
};

}  // namespace

TEST_F(Refresh, TheAnswerReplacesTheFlightAndTheLastUpdateTime) {
    auto shown = parseOne(answerXml(todaysFlight()));
    auto tf = tripFlightFor(shown);
    state.selectedTripFlight = tf;
    open(shown, true);
    const QString before = detail->lastUpdatedTime()->text();
    EXPECT_EQ(statusShown(), "Scheduled");

    // A list answer: the shown flight is picked by its history id.
    serviceAnswers(landed("400") + landed("501") + landed("600"));
    Clock::advance(200);  // past the history cache
    refresh();
    EXPECT_TRUE(alertMessages().isEmpty());
    ASSERT_NE(detail->qzObj(), shown);
    EXPECT_EQ(detail->qzObj()->FlightHistoryId, "501");
    EXPECT_EQ(detail->qzObj()->StatusCode, "L");
    EXPECT_EQ(statusShown(), "Arrived");
    // The card rows show the new record too.
    ui::TableViewCell* arr = detail->tableView()->cellForRowAtIndexPath({1, 0});
    ASSERT_NE(arr, nullptr);
    QStringList images;
    for (auto* iv : arr->findChildren<ui::ImageView*>())
        if (iv->isVisibleTo(arr)) images << iv->imageName();
    EXPECT_TRUE(images.contains("arrivedstamp.png")) << images.join(",").toStdString();
    EXPECT_EQ(tf->qzobj, detail->qzObj());  // the trip flight keeps the new record
    EXPECT_NE(detail->lastUpdatedTime()->text(), before);
    EXPECT_EQ(detail->lastUpdatedTime()->text(), state.LUTime);
    EXPECT_EQ(flightRequests(), 1);
}

// A refresh the history cache answers (the same query within its freshness)
// shows when that answer was fetched, not the time of the press.
TEST_F(Refresh, ACachedAnswerKeepsTheTimeItWasFetched) {
    auto shown = parseOne(answerXml(todaysFlight()));
    open(shown);
    serviceAnswers(landed());
    Clock::advance(200);  // past the history cache
    const QDateTime fetched = Clock::now();
    refresh();
    ASSERT_EQ(flightRequests(), 1);
    const QString first = detail->lastUpdatedTime()->text();
    EXPECT_EQ(first, details::lastUpdatedText(fetched));

    Clock::advance(90);  // within the cache's freshness
    refresh();
    EXPECT_EQ(flightRequests(), 1) << "served from the cache";
    EXPECT_EQ(detail->lastUpdatedTime()->text(), first);
    EXPECT_NE(detail->lastUpdatedTime()->text(), details::lastUpdatedText(Clock::now()));
}

TEST_F(Refresh, NoServiceGivesNetworkUnavailableAndTheButtonBack) {
    auto shown = parseOne(answerXml(todaysFlight()));
    open(shown);
    const QString before = state.LUTime;
    server->stop();
    Clock::advance(200);  // past the history cache
    refresh();
    EXPECT_EQ(alertMessages(), QStringList{"NetworkUnavailable"});
    EXPECT_EQ(detail->qzObj(), shown);
    EXPECT_EQ(state.LUTime, before);

    // The user leaves the screen before answering the alert: OK still just closes it.
    QPointer<QZDetailStatusViewController> gone(detail);
    nav->setViewControllers({new ui::ViewController}, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete gone.data();
    detail = nullptr;
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
    ui::AlertView::visibleAlerts().first()->press(0);
    EXPECT_TRUE(alertMessages().isEmpty());
}

TEST_F(Refresh, AnAnswerWithoutTheFlightKeepsItAndItsLastUpdateTime) {
    auto shown = parseOne(answerXml(todaysFlight()));
    open(shown);
    const QString before = detail->lastUpdatedTime()->text();
    serviceAnswers(landed("999", "100", "SFO"));
    Clock::advance(200);  // past the history cache
    refresh();
    EXPECT_TRUE(alertMessages().isEmpty());
    EXPECT_EQ(detail->qzObj(), shown);
    // Nothing new about the flight arrived: the time says when it last did.
    EXPECT_EQ(detail->lastUpdatedTime()->text(), before);
    EXPECT_EQ(state.LUTime, before);
}

TEST_F(Refresh, AFlightWithoutHistoryIdIsFoundByNumberAirlineAndAirports) {
    auto shown = parseOne(
        answerXml(flightXml("StatusCode=\"S\" ScheduledGateDepartureDate=\"2011-06-15T16:00:00\" "
                            "ScheduledGateArrivalDate=\"2011-06-15T19:10:00\"")));
    ASSERT_TRUE(shown->FlightHistoryId.isNull());
    open(shown);
    serviceAnswers(landed("1", "100", "SFO") + landed("2", "101") + landed("3"));
    Clock::advance(200);  // past the history cache
    refresh();
    EXPECT_EQ(detail->qzObj()->FlightHistoryId, "3");
}

// A query that finished without anyone taking its answer leaves the service
// Ready; the refresh still runs its query instead of reporting a failure.
TEST_F(Refresh, RunsAlsoWhenTheLastAnswerWasNotCollected) {
    auto shown = parseOne(answerXml(todaysFlight()));
    open(shown);
    ASSERT_EQ(services().status().parsingState(), ParsingState::Ready);
    serviceAnswers(landed());
    Clock::advance(200);  // past the history cache
    refresh();
    EXPECT_TRUE(alertMessages().isEmpty());
    EXPECT_EQ(flightRequests(), 1);
    EXPECT_EQ(detail->qzObj()->StatusCode, "L");
}

TEST_F(Refresh, TheFlightLeavingItsTripBringsBackAddToTrip) {
    auto shown = parseOne(answerXml(todaysFlight()));
    tripFlightFor(shown);
    open(shown);
    EXPECT_TRUE(detail->isExists());
    EXPECT_FALSE(detail->navigationItem().rightItem);
    tripStore().tripList().clear();
    serviceAnswers(landed());
    Clock::advance(200);  // past the history cache
    refresh();
    EXPECT_FALSE(detail->isExists());
    ASSERT_TRUE(detail->navigationItem().rightItem);
    EXPECT_EQ(detail->navigationItem().rightItem->title(), "AddtoTrip");
}

// A refresh pressed while another screen's query runs says no failure: it waits
// for that query to end and then sends the last query of the application.
TEST_F(Refresh, PressedWhileAnotherScreensQueryRunsItWaitsThenRefreshes) {
    StatusService& status = services().status();
    auto shown = parseOne(answerXml(todaysFlight()));
    open(shown);
    // Another screen asks for the same flight, which the service answers slowly.
    serviceAnswers(landed());
    flightData().setDelaySeconds(1.0);
    flightData().setMode(standin::FlightDataService::Mode::Slow);
    Clock::advance(200);  // past the history cache
    int heard = 0;
    StatusQueryClient other(status, [&](const StatusReply&) { ++heard; });
    ASSERT_NE(other.send({queryURL, false, state.StatusQuery, state.history}), nullptr);
    const quint64 before = status.queriesRun();
    jltest::clickInWindow(detail->refreshBut());
    EXPECT_TRUE(detail->isRefreshing());
    ASSERT_TRUE(runMainLoopUntil([&] { return heard == 1; }, 10));
    EXPECT_EQ(alertMessages(), QStringList());

    ASSERT_TRUE(runMainLoopUntil([&] { return !detail->isRefreshing(); }, 10));
    EXPECT_EQ(alertMessages(), QStringList());
    EXPECT_EQ(status.queriesRun(), before + 1) << "the refresh's query, once the other ended";
    EXPECT_EQ(detail->qzObj()->StatusCode, "L");
    EXPECT_TRUE(detail->refreshBut()->isVisible());
}

// Only the query client drives the query state: a query another screen starts
// between the refresh's answer and the poll that shows it keeps its state.
TEST_F(Refresh, ThePollLeavesTheQueryStateToTheClient) {
    StatusService& status = services().status();
    auto shown = parseOne(answerXml(todaysFlight()));
    open(shown);
    serviceAnswers(landed());
    Clock::advance(200);  // past the history cache
    const quint64 before = status.queriesRun();
    QTest::mouseClick(detail->refreshBut(), Qt::LeftButton);
    ASSERT_TRUE(runMainLoopUntil(
        [&] {
            return status.queriesRun() > before && !status.isFetching() &&
                   status.parsingState() == ParsingState::Idle;
        },
        10));
    ASSERT_TRUE(detail->isRefreshing()) << "the poll has not shown the answer yet";
    jltest::HeldQuery other(status);  // another screen's query
    ASSERT_TRUE(other.send());
    ASSERT_EQ(status.parsingState(), ParsingState::Started);
    ASSERT_TRUE(runMainLoopUntil([&] { return !detail->isRefreshing(); }, 10));
    EXPECT_EQ(detail->qzObj()->StatusCode, "L");
    EXPECT_TRUE(other.isWaiting());
    EXPECT_EQ(status.parsingState(), ParsingState::Started);
    ASSERT_TRUE(other.release());
    EXPECT_EQ(other.replies(), 1);
    EXPECT_EQ(status.parsingState(), ParsingState::Idle);
}
