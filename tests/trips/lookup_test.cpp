#include "search/qzlistflights.h"
#include "services/tripit/tripitclient.h"
#include "services/tripit/tripitimport.h"
#include "support/heldquery.h"
#include "tripitservice.h"
#include "trips/tripscreenfixture.h"

using namespace jl;
using Lookup = TripScreenTest;

namespace {

// A flight of the answer on the pinned day, with its status code and airports.
QByteArray leg(const char* number, const char* code, const char* from, const char* to,
               const char* dep, const char* arr, const char* id = "") {
    // The Status text stays "Scheduled" whatever the code, so the outcome of a case rests on
    // StatusCode and not on the wording.
    QByteArray attrs = QByteArray("StatusCode=\"") + code +
                       "\" Status=\"Scheduled\" ScheduledGateDepartureDate=\"" + dep +
                       "\" ScheduledGateArrivalDate=\"" + arr + "\"";
    // Without an id the attribute is absent, not empty.
    if (*id) attrs += QByteArray(" FlightHistoryId=\"") + id + "\"";
    return DetailTest::flightXml(attrs, from, to, number);
}

}  // namespace

// The distance from the pinned day picks the query. In these cases 364 days back to two days ahead
// ask for the flight within its day, 00:00 to 23:59; three to 364 days ahead use the schedule
// check; 365 days either way send nothing and raise an alert. The leap day of 2012 puts day 364
// ahead on 13 June 2012, while day 364 back is 16 June 2010.
TEST_F(Lookup, EachDepartureDayGoesOutInItsForm) {
    useFixture(answerXml(""));
    struct Case {
        const char* departs;
        const char* historyId;
        const char* expect;  // a part of the query text; nullptr: nothing is sent
        const char* alert;   // the alert when nothing is sent
    } cases[] = {
        {"2011-06-15 16:00:00", "",
         "info.specificationFlights[0].airline.airlineCode=A%26B&"
         "info.specificationFlights[0].flightNumber=100&"
         "info.specificationDateRange.departureDateTimeMin=2011-06-15T00:00&"
         "info.specificationDateRange.departureDateTimeMax=2011-06-15T23:59",
         nullptr},
        {"2011-06-15 16:00:00", "77 1", "&info.id=77%201", nullptr},
        {"2011-06-17 23:00:00", "", "departureDateTimeMin=2011-06-17T00:00",
         nullptr},  // two days ahead
        {"2011-06-18 08:00:00", "", "Service=EMSFlightMonitorVerifyService&", nullptr},
        {"2011-06-18 08:00:00", "",
         "verifyInfo.airline.airlineCode=A%26B&verifyInfo.flightNumber=100&"
         "verifyInfo.departureDate=2011-06-18T00:00",
         nullptr},
        {"2012-06-13 08:00:00", "", "verifyInfo.departureDate=2012-06-13T00:00",
         nullptr},  // 364 days ahead
        {"2012-06-14 08:00:00", "", nullptr, "Statusnotyet"},
        {"2010-06-16 08:00:00", "", "departureDateTimeMin=2010-06-16T00:00",
         nullptr},  // 364 days back
        {"2010-06-15 08:00:00", "", nullptr, "Statusolderflights"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.departs);
        auto f = tripFlight("100", c.departs, c.departs);
        // A bare ampersand would end the query parameter, so the airline has to arrive as A%26B;
        // the space in the history id "77 1" has to arrive as %20 for the same kind of reason.
        f->AirlineCode = "A&B";
        f->FlightHistoryId = c.historyId;
        tripStore().tripList().clear();
        auto trip = std::make_shared<TripObject>();
        trip->tripName = "T";
        trip->tripFlights << f;
        tripStore().tripList() << trip;
        // One screen serves all the cases. Later cases change the list under it and rely on
        // reloadTripsData to show the new flight at section 0, row 0.
        if (!trips) openTrips();
        if (trips->modalViewController()) trips->dismissModalViewControllerAnimated(false);
        tripStore().tripList() = {trip};  // the list as the screen shows it, history id included
        trips->reloadTripsData();
        ui::AlertView::dismissAll();
        // Two cases ask the same thing about 18 June 2011. An answer kept from the first would
        // leave the second without a request to look at.
        services().status().bypassCacheOnce();
        const int before = int(flightQueries().size());
        tapAndWait(0, 0);
        if (c.alert) {
            EXPECT_EQ(alertMessages(), QStringList{c.alert});
        }
        if (c.expect) {
            // An assert, because last() below must be this case's query and not one left by an
            // earlier case.
            ASSERT_EQ(flightQueries().size(), before + 1);
            EXPECT_NE(flightQueries().last().indexOf(QLatin1String(c.expect)), -1)
                << flightQueries().last().toStdString();
        } else {
            EXPECT_EQ(flightQueries().size(), before) << "no query";
        }
        // The lookup has to be over in both outcomes, as the screen is used again for the next
        // tap.
        EXPECT_FALSE(trips->isLookupRunning());
    }
}

// 1 May 2010 lies 410 days before the pinned day, beyond the reach of a query. The alert still
// comes, but the answer the flight already carries is opened as well.
TEST_F(Lookup, AnOldFlightWithAStoredAnswerOpensItWithoutAQuery) {
    useFixture(answerXml(""));
    auto answer = parseOne(
        answerXml(leg("100", "L", "JFK", "LAX", "2010-05-01T08:00:00", "2010-05-01T11:00:00")));
    auto f = tripFlight("100", "2010-05-01 08:00:00", "2010-05-01 11:00:00");
    storeTrip("Old", {f});
    openTrips();
    trips->dismissModalViewControllerAnimated(false);
    // Set on the flight the list holds now, not on f, because storeTrip read the list again from
    // the store.
    tripStore().tripList().first()->tripFlights.first()->qzobj = answer;
    tapAndWait(0, 0);
    EXPECT_EQ(alertMessages(), QStringList{"Statusolderflights"});
    auto* detail = qobject_cast<QZDetailStatusViewController*>(nav->topViewController());
    ASSERT_NE(detail, nullptr);
    // Compares pointers: the detail screen shows the stored answer object itself, not a copy or a
    // fresh one.
    EXPECT_EQ(detail->qzObj(), answer);
    EXPECT_TRUE(flightQueries().isEmpty());
}

// The answers, and where each leads.
TEST_F(Lookup, AnswersAreRoutedByWhatTheyHold) {
    const QByteArray jfkLax =
        leg("100", "S", "JFK", "LAX", "2011-06-15T16:00:00", "2011-06-15T19:10:00");
    // Each case is one answer to the same trip flight, AA 100 from JFK to LAX at 16:00. The route
    // decides before the status code does: a cancelled ORD-EWR flight gives NoFlightsFound, a
    // cancelled JFK-LAX one gives notoperational.
    struct Case {
        const char* name;
        QByteArray answer;
        const char* alert;  // nullptr: no alert
        bool detail, list;
        const char* recordedTo;  // the trip flight's arrival airport afterwards
    } cases[] = {
        {"one", answerXml(jfkLax), nullptr, true, false, "LAX"},
        {"none", answerXml(""), "NoFlightsFound", false, false, "LAX"},
        {"no number",
         answerXml(leg("", "S", "JFK", "SFO", "2011-06-15T09:00:00", "2011-06-15T12:00:00")),
         "NoFlightsFound", false, false, "LAX"},
        {"NO",
         answerXml(leg("100", "NO", "JFK", "LAX", "2011-06-15T09:00:00", "2011-06-15T12:00:00")),
         "notoperational", false, false, "LAX"},
        {"DN",
         answerXml(leg("100", "DN", "JFK", "LAX", "2011-06-15T09:00:00", "2011-06-15T12:00:00")),
         "Noavbflight", false, false, "LAX"},
        {"U",
         answerXml(leg("100", "U", "JFK", "LAX", "2011-06-15T09:00:00", "2011-06-15T12:00:00")),
         "Noavbflight", false, false, "LAX"},
        // The same number on another route is another flight: nothing of it is taken.
        {"one of another route",
         answerXml(leg("100", "S", "JFK", "SFO", "2011-06-15T09:00:00", "2011-06-15T12:00:00")),
         "NoFlightsFound", false, false, "LAX"},
        {"one of another route, not operating",
         answerXml(leg("100", "NO", "ORD", "EWR", "2011-06-15T09:00:00", "2011-06-15T12:00:00")),
         "NoFlightsFound", false, false, "LAX"},
        {"legs, one ours",
         answerXml(leg("100", "S", "BOS", "JFK", "2011-06-15T10:00:00", "2011-06-15T11:30:00") +
                   jfkLax),
         nullptr, true, false, "LAX"},
        {"legs, ours cancelled",
         answerXml(leg("100", "S", "BOS", "JFK", "2011-06-15T10:00:00", "2011-06-15T11:30:00") +
                   leg("100", "NO", "JFK", "LAX", "2011-06-15T16:00:00", "2011-06-15T19:10:00")),
         "notoperational", false, false, "LAX"},
        {"legs, none ours",
         answerXml(leg("100", "S", "BOS", "JFK", "2011-06-15T10:00:00", "2011-06-15T11:30:00") +
                   leg("100", "S", "JFK", "SFO", "2011-06-15T13:00:00", "2011-06-15T16:30:00")),
         "NoFlightsFound", false, false, "LAX"},
        {"legs flying ours together",
         answerXml(leg("100", "S", "JFK", "DEN", "2011-06-15T10:00:00", "2011-06-15T11:30:00") +
                   leg("100", "S", "DEN", "LAX", "2011-06-15T13:00:00", "2011-06-15T16:30:00")),
         nullptr, false, true, "LAX"},
    };
    bool first = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The test framework has already run SetUp for the first case. The later ones rebuild the
        // environment by hand, so that no stored trip, alert or pushed screen carries over. The
        // server goes too, since useFixture starts one only when there is none, and the screen
        // pointer is cleared because it belonged to the old window.
        if (!first) {
            TearDown();
            server.reset();
            SetUp();
            trips = nullptr;
        }
        first = false;
        useFixture(c.answer);
        storeTrip(c.name, {tripFlight("100", "2011-06-15 16:00:00", "2011-06-15 19:10:00")});
        openTrips();
        trips->dismissModalViewControllerAnimated(false);
        // Held across the tap, so the checks below see what the lookup wrote into this very
        // object.
        auto listed = tripStore().tripList().first()->tripFlights.first();
        tapAndWait(0, 0);
        EXPECT_EQ(alertMessages(), c.alert ? QStringList{c.alert} : QStringList{});
        EXPECT_EQ(qobject_cast<QZDetailStatusViewController*>(nav->topViewController()) != nullptr,
                  c.detail);
        EXPECT_EQ(qobject_cast<QZListFlights*>(nav->topViewController()) != nullptr, c.list);
        // LAX in each case: an answer for JFK-SFO, or a first leg that ends in DEN, must not
        // replace the trip flight's own destination.
        EXPECT_EQ(listed->DAirportCode, c.recordedTo);
        EXPECT_EQ(listed->AirportCode, "JFK");
        // With legs JFK-DEN and DEN-LAX the trip flight takes the departure of the first, 10:00,
        // and the arrival of the last, 16:30, in place of its own 16:00 and 19:10.
        if (c.list) {
            EXPECT_EQ(listed->DepartureDate, service::wallClock("2011-06-15 10:00:00"));
            EXPECT_EQ(listed->ArrivalDate, service::wallClock("2011-06-15 16:30:00"));
        }
        EXPECT_EQ(services().status().parsingState(), ParsingState::Idle);
        EXPECT_FALSE(trips->isLookupRunning());
    }
}

// The answer differs from the trip flight in route and times, so anything taken from it would
// show: in the list's object, in its first-update mark or in the stored row.
TEST_F(Lookup, ANumberlessSingleAnswerChangesNothing) {
    useFixture(answerXml(leg("", "S", "EWR", "SFO", "2011-06-15T09:00:00", "2011-06-15T12:00:00")));
    auto f = tripFlight("100", "2011-06-15 16:00:00", "2011-06-15 19:10:00");
    storeTrip("T", {f});
    openTrips();
    trips->dismissModalViewControllerAnimated(false);
    auto listed = tripStore().tripList().first()->tripFlights.first();
    const QDateTime dep = listed->DepartureDate;
    tapAndWait(0, 0);
    EXPECT_EQ(alertMessages(), QStringList{"NoFlightsFound"});
    EXPECT_EQ(listed->AirportCode, "JFK");
    EXPECT_EQ(listed->DAirportCode, "LAX");
    EXPECT_EQ(listed->DepartureDate, dep);
    EXPECT_EQ(listed->qzobj, nullptr);
    EXPECT_TRUE(listed->isFirstTimeUpdated.isEmpty());
    // The flag may be absent or "yes" here; any other value fails.
    EXPECT_FALSE(UserDefaults::standard().hasKey("isDatabaseQuery") &&
                 UserDefaults::standard().stringForKey("isDatabaseQuery") != "yes");
    // Reads the list from the store again, which would bring up a changed row that the object in
    // memory did not show.
    tripStore().populateTripList();
    EXPECT_EQ(tripStore().tripList().first()->tripFlights.first()->DAirportCode, "LAX")
        << "nothing stored";
}

// The answer moves the departure by five minutes and the arrival by ten. The first lookup must
// mark both the object and its row as changed; the second, with the same answer, must leave the
// row alone.
TEST_F(Lookup, TheFirstAnswerIsStoredOnceAsAChange) {
    useFixture(answerXml(
        leg("100", "S", "JFK", "LAX", "2011-06-15T16:05:00", "2011-06-15T19:20:00", "4711")));
    auto f = tripFlight("100", "2011-06-15 16:00:00", "2011-06-15 19:10:00");
    auto trip = storeTrip("T", {f}, kTripStatusInStep);
    // As the trip-sync service left it: in step.
    {
        // tripFlight hands out flights marked as added, so the row is set to the in-step status
        // directly. The block ends the statement before the list is read again.
        sql::Statement s(state.database(), "update PLENKOOBJECTS set Status=0");
        s.step();
    }
    tripStore().populateTripList();
    openTrips();
    trips->dismissModalViewControllerAnimated(false);
    auto listed = tripStore().tripList().first()->tripFlights.first();
    ASSERT_EQ(listed->Status, kTripStatusInStep);
    // Removed before the tap, so that the "yes" found afterwards can come only from this lookup.
    UserDefaults::standard().removeObject("isDatabaseQuery");
    tapAndWait(0, 0);
    EXPECT_EQ(listed->Status, kTripStatusChanged);
    EXPECT_EQ(listed->isFirstTimeUpdated, "YES");
    EXPECT_EQ(listed->DepartureDate, service::wallClock("2011-06-15 16:05:00"));
    EXPECT_EQ(status("PLENKOOBJECTS", "Objectid", listed->rowId), kTripStatusChanged);
    EXPECT_EQ(UserDefaults::standard().stringForKey("isDatabaseQuery"), "yes");

    // The second lookup writes no flight row.
    {
        // The row is put back in step, which makes a second write visible: it would turn the
        // status to changed again.
        sql::Statement s(state.database(), "update PLENKOOBJECTS set Status=0");
        s.step();
    }
    nav->popToRootViewControllerAnimated(false);
    UserDefaults::standard().removeObject("isDatabaseQuery");
    // Makes the second tap go through a lookup of its own and not be served from the first answer.
    services().status().bypassCacheOnce();
    tapAndWait(0, 0);
    EXPECT_EQ(status("PLENKOOBJECTS", "Objectid", listed->rowId), kTripStatusInStep);
    EXPECT_FALSE(UserDefaults::standard().hasKey("isDatabaseQuery"));
    (void)trip;
}

// The status service is shared between screens. While a query of another one runs, a tap must
// start no lookup, raise no alert and leave that query waiting undisturbed.
TEST_F(Lookup, ATapWhileAQueryRunsDoesNothing) {
    useFixture(answerXml(""));
    storeTrip("T", {tripFlight("100", "2011-06-15 16:00:00", "2011-06-15 19:10:00")});
    openTrips();
    trips->dismissModalViewControllerAnimated(false);
    jltest::HeldQuery other(services().status());  // another screen's query
    ASSERT_TRUE(other.send());
    // Read after the held query was sent, so that one is already counted and the number must not
    // move.
    const quint64 queries = services().status().queriesRun();
    // Clicks without tapAndWait, as there should be no lookup to wait for; one turn of the event
    // loop gives a wrongly started one the chance to show.
    clickCell(trips->tripsTableView(), {0, 0});
    QCoreApplication::processEvents();
    EXPECT_FALSE(trips->isLookupRunning());
    EXPECT_TRUE(alertMessages().isEmpty());
    EXPECT_TRUE(flightQueries().isEmpty());
    EXPECT_EQ(services().status().queriesRun(), queries);
    EXPECT_TRUE(other.isWaiting());
    ASSERT_TRUE(other.release());
    EXPECT_TRUE(alertMessages().isEmpty());
}

// The counterpart of the in-step flight above: a flight still marked as added takes the answer but
// keeps that status, in memory and in its row, rather than becoming a changed one.
TEST_F(Lookup, AFlightNotYetSentStaysAdded) {
    useFixture(answerXml(
        leg("100", "S", "JFK", "LAX", "2011-06-15T16:05:00", "2011-06-15T19:20:00", "4711")));
    storeTrip("T", {tripFlight("100", "2011-06-15 16:00:00", "2011-06-15 19:10:00")});
    openTrips();
    trips->dismissModalViewControllerAnimated(false);
    auto listed = tripStore().tripList().first()->tripFlights.first();
    ASSERT_EQ(listed->Status, kTripStatusAdded);
    tapAndWait(0, 0);
    EXPECT_EQ(listed->isFirstTimeUpdated, "YES");
    EXPECT_EQ(listed->Status, kTripStatusAdded);
    EXPECT_EQ(status("PLENKOOBJECTS", "Objectid", listed->rowId), kTripStatusAdded);
}

TEST_F(Lookup, ATripItFlightKeepsItsAnswerOutOfTheLocalStore) {
    useFixture(answerXml(
        leg("100", "S", "JFK", "LAX", "2011-06-15T16:05:00", "2011-06-15T19:20:00", "4711")));
    QStringList updated;
    auto saved = trips::TripItHooks::shared().updateAnswer;
    // The hook captures the local list by reference, so it is put back before the test returns.
    trips::TripItHooks::shared().updateAnswer = [&](const TripFlight& f) {
        updated << f.FlightNumber;
    };
    openTrips();
    trips->dismissModalViewControllerAnimated(false);
    auto flight = tripFlight("100", "2011-06-15 16:00:00", "2011-06-15 19:10:00");
    // Added after the screen opened and to the list alone, hence the reload before the tap.
    tripItTrip("Imported", {flight});
    trips->reloadTripsData();
    tapAndWait(0, 0);
    EXPECT_NE(qobject_cast<QZDetailStatusViewController*>(nav->topViewController()), nullptr);
    EXPECT_EQ(flight->DepartureDate, service::wallClock("2011-06-15 16:05:00"));
    EXPECT_EQ(updated, QStringList{"100"});
    EXPECT_EQ(objectRows(), 0) << "never filed among the local trips";
    EXPECT_EQ(flight->rowId, 0);
    trips::TripItHooks::shared().updateAnswer = saved;
}

// The demo TripIt account, stored as the import stores it, and each of its
// flights looked up from the trips screen against the stand-in's live timetable
// (the past one by flight, the ones days ahead by the schedule check): each opens
// as itself, its own route at the times TripIt gives.
TEST_F(Lookup, TheDemoTripItFlightsOpenAsThemselves) {
    startStandin();
    standin::TripItService demo("k", "s");
    demo.addDemoTrips("", "2011-06-15");  // the pinned day
    // The TripIt tables, as the start's migrations make them.
    store.migrationforAddingTrips();
    store.migrationforAddingPushNotifications();
    TripItImport run(services().tripIt().store());
    run.setWritesDefaults(false);
    run.begin(2);
    // The two answers have to come in this order: the first leaves the import waiting for more,
    // the second completes it with its sweep.
    ASSERT_EQ(run.answer(QByteArray::fromStdString(demo.listAnswer("", false))).outcome,
              TripItImport::Outcome::Continue);
    ASSERT_EQ(run.answer(QByteArray::fromStdString(demo.listAnswer("", true))).outcome,
              TripItImport::Outcome::Swept);
    tripStore().populateTripList();
    openTrips();
    if (trips->modalViewController()) trips->dismissModalViewControllerAnimated(false);
    QStringList opened;
    for (int section = 0; section < tripStore().tripList().size(); ++section) {
        const auto trip = tripStore().tripList().at(section);
        ASSERT_TRUE(trip->isTripit);
        for (int row = 0; row < trip->tripFlights.size(); ++row) {
            const auto f = trip->tripFlights.at(row);
            const QString name = f->AirlineCode + f->FlightNumber;
            SCOPED_TRACE(name.toStdString());
            // Copied before the tap, because the lookup writes its answer back into the same
            // object.
            const QDateTime departs = f->DepartureDate, arrives = f->ArrivalDate;
            tapAndWait(section, row);
            EXPECT_EQ(alertMessages(), QStringList());
            ui::AlertView::dismissAll();
            auto* detail = qobject_cast<QZDetailStatusViewController*>(nav->topViewController());
            ASSERT_NE(detail, nullptr);
            const auto& shown = detail->qzObj();
            EXPECT_EQ(shown->FlightNumber, f->FlightNumber);
            EXPECT_EQ(shown->AirportCode, f->AirportCode);
            EXPECT_EQ(shown->DAirportCode, f->DAirportCode);
            // The answer written back leaves TripIt's day and times as they were.
            EXPECT_EQ(f->DepartureDate, departs);
            EXPECT_EQ(f->ArrivalDate, arrives);
            opened << name + " " + f->AirportCode + "-" + f->DAirportCode;
            // Back to the trips screen, so that the detail screen found after the next tap is a
            // new one and not the one just checked.
            nav->popToRootViewControllerAnimated(false);
            QCoreApplication::processEvents();
        }
    }
    // The full list in screen order also proves that no flight was missing from the import, which
    // the loops alone would pass over.
    EXPECT_EQ(opened, (QStringList{"AA321 JFK-ORD", "DL1450 JFK-BOS", "DL1451 BOS-JFK",
                                   "UA611 LGA-ORD", "UA1022 ORD-DEN", "UA1790 DEN-LGA"}));
}
