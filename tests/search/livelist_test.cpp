#include <QCoreApplication>

#include "core/queryformat.h"
#include "details/qzdetailstatusviewcontroller.h"
#include "screenkit/searchsupport.h"
#include "search/listfixture.h"
#include "search/searchflightviewcontroller.h"

using namespace jl;

namespace {

// The road a user takes: an airport search on the stand-in's live scenario lists
// its flights; the filter narrows them to one airline and back; a row opens its
// detail screen.
class LiveList : public ListTest {
protected:
    QZListFlights* searchAirport(const QString& code, int window) {
        state.StatusQuery = 2;
        form = new SearchFlightViewController(services());
        show(form);
        query().DepartureCode = code;
        query().DepartureCodeDesc = code;
        query().QueryTimePeriod = window;
        form->getJetlore();
        runMainLoopUntil([&] { return nav->topViewController() != form; }, 10);
        list = qobject_cast<QZListFlights*>(nav->topViewController());
        return list;
    }
    // Runs another status query through the application, as another screen would.
    void runOtherQuery(const QString& url, std::shared_ptr<HistoryObj> record) {
        StatusQueryClient other(services().status(), {});
        ASSERT_TRUE(other.send({url, false, 0, std::move(record)}));
        ASSERT_TRUE(runMainLoopUntil([&] { return !other.isWaiting(); }, 10));
    }

    SearchFlightViewController* form = nullptr;
};

TEST_F(LiveList, AirportSearchListsFiltersAndOpensAFlight) {
    startStandin();
    const QString airport = flightData().scenario()->busiestAirport();
    ASSERT_NE(searchAirport(airport, 6), nullptr) << alertMessages().join(",").toStdString();
    ASSERT_TRUE(alertMessages().isEmpty());
    const FlightList all = list->flightObjects();
    ASSERT_GT(all.size(), 2);
    EXPECT_EQ(table()->numberOfRowsInSection(0), all.size());
    EXPECT_EQ(countText(), QString::number(all.size()) + " Flights");
    for (const auto& f : all) EXPECT_EQ(f->AirportCode, airport);

    // One airline: every row is that airline's, as operator or codeshare.
    pressRight();
    const int airlines = list->myPickerView()->numberOfRowsInComponent(0) - 1;
    ASSERT_GE(airlines, 2);
    pick(1);
    const QString name = list->myPickerView()->titleForRow(1, 0);
    const FlightList shown = list->flightObjects();
    ASSERT_FALSE(shown.isEmpty());
    ASSERT_LT(shown.size(), all.size());
    for (const auto& f : shown) {
        bool sells = f->AirlineName == name;
        if (f->FlightHistoryCodeshare)
            for (const auto& c : *f->FlightHistoryCodeshare) sells |= c->AirlineName == name;
        EXPECT_TRUE(sells) << f->AirlineName.toStdString() << " " << f->FlightNumber.toStdString();
    }
    EXPECT_EQ(list->flightName()->text(), name);
    // And back to all of them, in the answer's order.
    pick(0);
    EXPECT_EQ(list->flightObjects(), all);
    pressRight();

    // A row opens the detail screen of that flight.
    int target = -1;
    for (int r = 0; r < all.size() && target < 0; ++r) {
        const QString& code = all.at(r)->StatusCode;
        if (code != "NO" && code != "DN" && code != "U") target = r;
    }
    ASSERT_GE(target, 0);
    clickCell(table(), {0, target});
    auto* detail = qobject_cast<QZDetailStatusViewController*>(nav->topViewController());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->qzObj(), all.at(target));
    EXPECT_EQ(state.selectedFlightObject, all.at(target));
    window->grab().save(QCoreApplication::applicationDirPath() + "/lists-live-detail.png");
}

// Another query answered while the list is on screen refills the application's
// answer; the list, its picker and its rows stay those of its own answer.
TEST_F(LiveList, AnotherQueryWhileTheListIsShown) {
    startStandin();
    const QString airport = flightData().scenario()->busiestAirport();
    ASSERT_NE(searchAirport(airport, 6), nullptr);
    const FlightList mine = list->flightObjects();
    const int pickerRows = int(list->answerAirlines().size()) + 1;
    pressRight();
    const int lastRow = pickerRows - 1;
    pick(lastRow);
    const FlightList narrowed = list->flightObjects();

    // A by-flight question for one flight: the shared answer now holds one
    // flight and one or two airlines.
    const auto& f = *mine.first();
    auto other = std::make_shared<HistoryObj>();
    other->AirlineCode = f.AirlineCode;
    other->FlightNumber = f.FlightNumber;
    other->DepartureDate = search::today();
    runOtherQuery(query::urlForQuery(*other, 0, search::dayOf(search::today())), other);
    const StatusReply& shared = services().status().answer();
    ASSERT_GE(shared.JetloreObjects->size(), 1);
    ASSERT_LT(shared.AirlineDetailObjects->size(), list->answerAirlines().size());

    EXPECT_EQ(list->myPickerView()->numberOfRowsInComponent(0), pickerRows);
    EXPECT_EQ(list->flightObjects(), narrowed);
    pick(lastRow - 1);
    pick(lastRow);  // a row beyond the new answer's airline count
    EXPECT_EQ(list->flightObjects(), narrowed);
    pick(0);
    EXPECT_EQ(list->flightObjects(), mine);
    EXPECT_EQ(table()->numberOfRowsInSection(0), mine.size());
}

}  // namespace
