/*
 * Drives the flight result list through its widgets: rows, count strip, filter panel and map side.
 * A test hands flights and airlines to answer(), adjusts query() or the device version, opens the
 * list, and then reads labels by number, clicks cells or presses the right bar button. The list
 * works on the answer it was opened with, so the data has to be in place before openList().
 * Navigation stack, stored defaults and application state carry over within a test, which is why
 * loops that open the list pop back to the root after a case.
 */
#include <QCoreApplication>

#include "core/airportcompletion.h"
#include "core/codelookups.h"
#include "core/mapstyle.h"
#include "details/qzdetailstatusviewcontroller.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/imageview.h"
#include "search/listfixture.h"
#include "search/mapselectview.h"
#include "support/cuttext.h"

using namespace jl;

namespace {

// Adds nothing to ListTest. The separate name keeps these tests, which open the list themselves,
// apart from Filter, whose SetUp has already opened it.
class ResultList : public ListTest {};

// The words beside the two times follow the status code, not the status text: S gives Departs and
// Arrives, A gives Departed and Arrives, L gives Departed and Arrived. NO and X leave both labels
// empty but still show a status.
TEST_F(ResultList, RowsCarryTheWordsOfTheirStatusCode) {
    struct Case {
        // dep, arr and shownStatus are the texts expected in the row's labels 4, 7 and 3; code and
        // status go into the flight.
        const char *code, *status, *dep, *arr, *shownStatus;
    };
    // For A and L the shown word is not just the status text in capitals: Active becomes ENROUTE
    // and Landed becomes ARRIVED.
    const Case cases[] = {
        {"S", "Scheduled", "Departs", "Arrives", "SCHEDULED"},
        {"A", "Active", "Departed", "Arrives", "ENROUTE"},
        {"L", "Landed", "Departed", "Arrived", "ARRIVED"},
        {"C", "Cancelled", "Departs", "Arrives", "CANCELLED"},
        {"D", "Diverted", "Departs", "Arrives", "DIVERTED"},
        {"U", "Unknown", "Departs", "Arrives", "UNKNOWN"},
        {"R", "Redirected", "Departed", "Arrives", "REDIRECTED"},
        {"NO", "Unknown", "", "", "UNKNOWN"},
        {"X", "Scheduled", "", "", "SCHEDULED"},
    };
    FlightList flights;
    // The nine cases get the numbers 100 to 108, so no two rows are the same flight.
    int n = 100;
    for (const Case& c : cases) {
        const QByteArray number = QByteArray::number(n++);
        flights << makeFlight(
            {.number = number.constData(), .statusCode = c.code, .status = c.status});
    }
    answer(flights, {}, 1);
    openList();
    // Row r is compared with case r below, so a dropped row would shift the later expectations.
    // The assertion stops the test before that, and before a row that does not exist is read.
    ASSERT_EQ(table()->numberOfRowsInSection(0), int(std::size(cases)));
    for (int r = 0; r < int(std::size(cases)); ++r) {
        SCOPED_TRACE(cases[r].code);
        EXPECT_EQ(text(r, 4), cases[r].dep);
        EXPECT_EQ(text(r, 7), cases[r].arr);
        EXPECT_EQ(text(r, 3), cases[r].shownStatus);
    }
}

// By flight (0) and by route (1) share one kind of cell but swap what strip and row say: by flight
// the strip names the airline and the row the route, by route it is the other way round. The
// airport list (2) has its own, taller cell with both.
TEST_F(ResultList, StripAndRowsFollowTheKindOfQuery) {
    struct Case {
        int kind;
        // title is looked for among the strip's labels, route in the row's label 2. A null
        // filterLine means that the list has no filter line at all, not an empty one.
        const char *ident, *title, *filterLine, *route;
        int rowHeight;
    };
    // The airport list's filter line comes from the DepartureType of 0 and the QueryTimePeriod of
    // 6 set in the loop; the period shows up at the end of listTime6.
    const Case cases[] = {
        {0, "CellByRoute", "American AA", nullptr, "New York To Los Angeles", 75},
        {1, "CellByRoute", "New York To Los Angeles", "AllAirlines", "American 100", 75},
        {2, "CellByAirport", "Kennedy Intl", "Departing Flights\t listTime6",
         "New York To Los Angeles", 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        auto a = makeFlight({}), b = makeFlight({.number = "200"});
        // The braces copy the pointers, not the flights, so writing through f changes the records
        // that a and b hold.
        for (auto& f : {a, b}) {
            f->City = "New York";
            f->DCity = "Los Angeles";
        }
        answer({a, b}, {}, c.kind);
        // Kinds 0 and 1 get the same three values, although their expected texts use none of them.
        query().DepartureCodeDesc = "Kennedy Intl";
        query().DepartureType = 0;
        query().QueryTimePeriod = 6;
        openList();
        ASSERT_NE(row(0), nullptr);
        EXPECT_EQ(row(0)->reuseIdentifier(), c.ident);
        EXPECT_EQ(table()->rectForRowAtIndexPath({0, 0}).height(), c.rowHeight);
        QStringList stripTexts;
        // Rows have labels too, and by flight they show the route that the strip shows by route.
        // Leaving out whatever lies inside the table keeps a row's text from passing for the
        // title.
        for (auto* l : list->mview()->findChildren<ui::Label*>())
            if (!l->text().isEmpty() && !table()->isAncestorOf(l)) stripTexts << l->text();
        EXPECT_TRUE(stripTexts.contains(c.title)) << stripTexts.join("|").toStdString();
        EXPECT_EQ(countText(), "2 Flights");
        // Before any choice in the panel, the lists with a filter line stand at AllAirlines, also
        // where the line itself shows the airport query instead.
        if (c.filterLine) {
            ASSERT_NE(list->flightName(), nullptr);
            EXPECT_EQ(list->flightName()->text(), c.filterLine);
            EXPECT_EQ(list->selectedFilterName(), "AllAirlines");
        } else {
            EXPECT_EQ(list->flightName(), nullptr);
        }
        const QString route = text(0, 2);
        EXPECT_EQ(route, c.route);
        // An airport row has to tell both route and flight, so the airline with its number moves
        // to label 10.
        if (c.kind == 2) {
            EXPECT_EQ(text(0, 10), "American 100");
        }
        // Takes this list off the stack, so that the next case opens its own above the root.
        nav->popToRootViewControllerAnimated(false);
    }
}

// The count in the strip's badge reads clear: nothing is drawn across its letters,
// whatever the kind of list (by flight it stands in the middle of the badge).
TEST_F(ResultList, NothingCrossesTheCountInTheStrip) {
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        answer({makeFlight({}), makeFlight({.number = "200"})}, {}, kind);
        query().DepartureCodeDesc = "Kennedy Intl";
        openList();
        ui::Label* count = nullptr;
        // The label is found by its text and by being visible, since its place in the strip
        // differs between the kinds. Two flights in the answer make the text "2 Flights".
        for (auto* l : list->mview()->findChildren<ui::Label*>())
            if (l->isVisible() && l->text() == "2 Flights") count = l;
        ASSERT_NE(count, nullptr);
        EXPECT_LT(jltest::stepBehind(count), 12);
        nav->popToRootViewControllerAnimated(false);
    }
}

// The overnight mark depends on the calendar day, not on the length of the flight. 23:30 to 01:10
// takes 1 h 40 min and gets the mark, while 00:05 to 23:55 takes 23 h 50 min within one day and
// does not.
TEST_F(ResultList, OvernightMarkAndTimesOfALateFlight) {
    struct Case {
        const char *dep, *arr;
        bool overnight;
        double version;
        const char *depText, *arrText;
    };
    // The times also cover the edges of the twelve-hour clock: 00:05 reads 12:05 AM, 23:55 reads
    // 11:55 PM, and 01:10 loses its leading zero.
    const Case cases[] = {
        {"2011-06-15 23:30:00", "2011-06-16 01:10:00", true, 3.1, "11:30 PM", "1:10 AM"},
        {"2011-06-15 10:30:00", "2011-06-15 13:45:00", false, 3.1, "10:30 AM", "1:45 PM"},
        {"2011-06-15 00:05:00", "2011-06-15 23:55:00", false, 3.1, "12:05 AM", "11:55 PM"},
    };
    // The days are those of the airports' clocks, whatever the device's zone.
    for (const char* tz : {"UTC", "Asia/Tokyo", "America/Los_Angeles"}) {
        // A conversion to the device's zone would show here. Read as UTC and shown in Tokyo, 23:30
        // and 01:10 would become 08:30 and 10:10, both on 16 June, and the mark would be gone.
        jltest::ScopedTimeZone zone(tz);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << tz << " " << c.dep << " " << c.arr);
            DeviceProfile::current().systemVersion = c.version;
            auto late = makeFlight({.dep = c.dep, .arr = c.arr});
            answer({late, makeFlight({.number = "200"})}, {}, 1);
            // The rule is checked on the record first and on the drawn row after it, so a failure
            // tells which of the two went wrong.
            EXPECT_EQ(QZListFlights::isOvernight(*late), c.overnight);
            openList(false);
            // The mark's view is expected in rows without an overnight flight as well: the row
            // hides it instead of leaving it out, so a missing view is an error in both cases.
            auto* mark = ui::viewWithTag<ui::ImageView>(row(0)->contentView(), 10);
            ASSERT_NE(mark, nullptr);
            EXPECT_EQ(mark->isHidden(), !c.overnight);
            EXPECT_EQ(text(0, 5), c.depText);
            EXPECT_EQ(text(0, 8), c.arrText);
            nav->popToRootViewControllerAnimated(false);
        }
    }
    // Airport rows carry the mark under their own tag (10 is the airline line).
    answer({makeFlight({.dep = cases[0].dep, .arr = cases[0].arr}), makeFlight({})}, {}, 2);
    openList();
    auto* mark = ui::viewWithTag<ui::ImageView>(row(0)->contentView(), 11);
    ASSERT_NE(mark, nullptr);
    EXPECT_FALSE(mark->isHidden());
    // The second flight keeps makeFlight's default times and must not show the mark, which proves
    // that airport rows decide it flight by flight.
    EXPECT_TRUE(ui::viewWithTag<ui::ImageView>(row(1)->contentView(), 11)->isHidden());
}

// A tap on a flight with code NO, DN or U raises an alert and stays on the list; S and L push the
// detail screen. Both ways run with and without the trips flag, which has to reach the detail
// screen unchanged.
TEST_F(ResultList, RowTapOpensTheDetailScreenOrSaysWhyNot) {
    struct Case {
        const char* code;
        // The expected message key, or null when the detail screen should open.
        const char* alert;
    };
    const Case cases[] = {{"NO", "notoperational"},
                          {"DN", "Noavbflight"},
                          {"U", "Noavbflight"},
                          {"S", nullptr},
                          {"L", nullptr}};
    for (bool fromTrips : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.code << " fromTrips " << fromTrips);
            // An alert stays up until it is dismissed, and alertMessages() returns the visible
            // ones, so a box left from the previous case would be counted in this one.
            ui::AlertView::dismissAll();
            // The tapped flight stands in row 1 behind another one, so code that took the first
            // flight instead of the tapped row would fail.
            auto other = makeFlight({.number = "1"});
            auto tapped = makeFlight({.number = "2", .statusCode = c.code});
            answer({other, tapped});
            // Emptied first, so that the check after the tap sees the tap itself write the
            // selection.
            state.selectedFlightObject.reset();
            openList();
            // Set after the list has opened: the flag has to be honoured at the time of the tap.
            list->setIsFromTrips(fromTrips);
            clickCell(table(), {0, 1});
            // The selection is recorded even when the tap ends in an alert and no detail screen
            // follows.
            EXPECT_EQ(state.selectedFlightObject, tapped);
            if (c.alert) {
                EXPECT_EQ(alertMessages(), QStringList{c.alert});
                EXPECT_EQ(nav->topViewController(), list);
                // No screen covers the list in this case, so there is no return that would
                // deselect the row.
                EXPECT_EQ(table()->indexPathForSelectedRow(), (ui::IndexPath{0, 1}));
            } else {
                EXPECT_TRUE(alertMessages().isEmpty());
                auto* detail =
                    qobject_cast<QZDetailStatusViewController*>(nav->topViewController());
                ASSERT_NE(detail, nullptr);
                EXPECT_EQ(detail->qzObj(), tapped);
                EXPECT_EQ(detail->isFromTripIt(), fromTrips);
                // Back on the list, the row is deselected and the selection flag cleared.
                state.isFlightSelected = true;
                // The flag was raised by hand just before, so finding it false afterwards proves
                // that the list cleared it on coming back.
                nav->popViewControllerAnimated(false);
                EXPECT_FALSE(table()->indexPathForSelectedRow().isValid());
                EXPECT_FALSE(state.isFlightSelected);
            }
            nav->popToRootViewControllerAnimated(false);
        }
    }
}

// The note is the section's header and the credit is the table's footer. They take turns: with
// rows there is a footer and no header, without rows a header and a hidden footer.
TEST_F(ResultList, EmptyListShowsItsNoteInsteadOfTheCredit) {
    // The first flight is Delta's and the second keeps the default airline, American. Nobody is
    // offered in the picker without a flight of its own, which is the way to an empty list here.
    answer({makeFlight({.airlineName = "Delta"}), makeFlight({.number = "200"})},
           {makeAirline("American"), makeAirline("Delta"), makeAirline("Nobody")});
    openList();
    ASSERT_NE(table()->tableFooterView(), nullptr);
    EXPECT_FALSE(table()->tableFooterView()->isHidden());
    EXPECT_EQ(table()->headerViewForSection(0), nullptr);
    pressRight();
    pick(3);  // "Nobody" flies nothing here
    EXPECT_EQ(countText(), "No Flights");
    EXPECT_EQ(table()->numberOfRowsInSection(0), 0);
    // The header is expected to be null while there are rows, so its mere presence already marks
    // the empty state.
    QWidget* note = table()->headerViewForSection(0);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->findChild<ui::Label*>()->text(), "NoFlightsFound");
    EXPECT_GT(table()->rectForHeaderInSection(0).height(), 0) << "the note is visible";
    EXPECT_TRUE(table()->tableFooterView()->isHidden());
    // Picker row 0 is AllAirlines, so row 1 is American, which leaves flight 200 as the single
    // row.
    pick(1);
    EXPECT_EQ(table()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(table()->headerViewForSection(0), nullptr);
    EXPECT_FALSE(table()->tableFooterView()->isHidden()) << "the credit is back under the rows";
}

// ---- filter --------------------------------------------------------------------------------

class Filter : public ListTest {
protected:
    // Opens the list and then presses the right button, so the tests start with the filter panel
    // up, in airline mode and with nothing chosen. By status, flights 1 and 4 are en route, 3 has
    // landed, and 2 keeps the default status, which the filter counts as scheduled.
    void SetUp() override {
        ListTest::SetUp();
        // American operates 1 and 3 and sells 2 as a codeshare; Delta operates 2.
        answer({makeFlight({.number = "1", .statusCode = "A", .status = "Active"}),
                makeFlight({.airlineCode = "DL",
                            .airlineName = "Delta",
                            .number = "2",
                            .codeshareAirlines = {"KLM", "American"}}),
                makeFlight({.number = "3", .statusCode = "L", .status = "Landed"}),
                makeFlight({.airlineCode = "KL",
                            .airlineName = "KLM",
                            .number = "4",
                            .statusCode = "A",
                            .status = "Active"})},
               {makeAirline("American"), makeAirline("Delta"), makeAirline("KLM")});
        openList();
        pressRight();
    }
};

TEST_F(Filter, AirlinesWithTheirCodesharesAndBackToAll) {
    ASSERT_NE(list->myPickerView(), nullptr);
    // Three airlines plus AllAirlines in row 0, so picker row r stands for airline r - 1 of the
    // answer.
    EXPECT_EQ(list->myPickerView()->numberOfRowsInComponent(0), 4);
    EXPECT_EQ(list->myPickerView()->titleForRow(0, 0), "AllAirlines");
    struct Step {
        int row;
        QStringList shown;
        const char* name;
    };
    // A flight is listed under its operator and under its codeshare partners. Flight 2 is Delta's
    // but is sold by KLM and American, so it turns up in three of these steps.
    const Step steps[] = {
        {1, {"1", "2", "3"}, "American"},
        {2, {"2"}, "Delta"},
        {3, {"2", "4"}, "KLM"},
        {0, {"1", "2", "3", "4"}, "AllAirlines"},
    };
    // The steps follow one another without a reset. KLM gives 2 and 4 right after Delta has cut
    // the list to 2, so a choice must start from the full answer and not from the rows on screen.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        pick(s.row);
        EXPECT_EQ(shownNumbers(), s.shown);
        EXPECT_EQ(list->selectedFilterName(), s.name);
        EXPECT_EQ(list->flightName()->text(), s.name);
        EXPECT_EQ(countText(), QString::number(s.shown.size()) + " Flights");
        EXPECT_TRUE(list->isPickerSelected());
    }
}

TEST_F(Filter, StatusesKeepTheirFlightsAndATabAloneChangesNothing) {
    pick(2);  // Delta
    QTest::mouseClick(tab(false), Qt::LeftButton);
    EXPECT_FALSE(list->isFilterByAirline());
    // One row for all flights and four for statuses: scheduled, en route, arrived and cancelled.
    EXPECT_EQ(list->myPickerView()->numberOfRowsInComponent(0), 5);
    EXPECT_EQ(shownNumbers(), QStringList{"2"})
        << "the airline filter holds until a status is chosen";
    auto* airlinesLabel =
        ui::viewWithTag<ui::Label>(list->filterView(), QZListFlights::kAirlinesTabTag);
    auto* statusLabel =
        ui::viewWithTag<ui::Label>(list->filterView(), QZListFlights::kStatusTabTag);
    // The chosen tab is white and the other grey, and the marker has moved to x 170, under the
    // status tab.
    EXPECT_EQ(statusLabel->textColor(), QColor(Qt::white));
    EXPECT_EQ(airlinesLabel->textColor(), QColor(92, 94, 101));
    EXPECT_EQ(ui::viewWithTag(list->filterView(), QZListFlights::kMarkerTag)->x(), 170);

    struct Step {
        int row;
        QStringList shown;
        const char* line;
    };
    // Arrived comes first on purpose. Delta is still chosen at that moment, yet flight 3 of
    // American appears: a status replaces the airline filter and is not combined with it.
    const Step steps[] = {
        {3, {"3"}, "Arrived Flights"},
        {2, {"1", "4"}, "EnRoute Flights"},
        {1, {"2"}, "Scheduled Flights"},
        {4, {}, "Cancelled Flights"},
        {0, {"1", "2", "3", "4"}, "All Flights"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.line);
        pick(s.row);
        EXPECT_EQ(shownNumbers(), s.shown);
        EXPECT_EQ(list->flightName()->text(), s.line);
        // An empty result has its own wording, "No Flights" in place of "0 Flights".
        EXPECT_EQ(countText(), s.shown.isEmpty() ? QString("No Flights")
                                                 : QString::number(s.shown.size()) + " Flights");
    }
}

// The open panel takes the top 256 points. The list's container moves down by that much and the
// table shrinks by the same amount, from 366 to 110, so that its last rows can still be scrolled
// into view.
TEST_F(Filter, PanelOpensAndClosesOverTheList) {
    QWidget* container = ui::viewWithTag(list->view(), QZListFlights::kListContainerTag);
    ASSERT_EQ(container, list->mview());
    EXPECT_EQ(list->filterView()->geometry(), QRect(0, 0, 320, 256));
    EXPECT_EQ(container->y(), 256);
    EXPECT_EQ(table()->height(), 110);
    EXPECT_EQ(rightButton()->text(), "Done");
    EXPECT_FALSE(list->isFilterFinished());

    // The map and back while the panel is open: the button still reads Done.
    list->titleSegment()->setSelectedSegmentIndex(1);
    // The test sets the segment's index and then calls the action itself; the short run of the
    // main loop after it lets the flip finish.
    list->mysegmentAction();
    runMainLoopFor(0.01);
    list->titleSegment()->setSelectedSegmentIndex(0);
    list->mysegmentAction();
    runMainLoopFor(0.01);
    EXPECT_EQ(rightButton()->text(), "Done");

    pressRight();
    // Closed, the panel is moved up by its own height, out of sight, and not destroyed.
    EXPECT_EQ(list->filterView()->y(), -256);
    EXPECT_EQ(container->y(), 0);
    EXPECT_EQ(table()->height(), 366);
    EXPECT_EQ(rightButton()->text(), "Filter");
    EXPECT_TRUE(list->isFilterFinished());

    // Chosen value and mode survive closing and opening again.
    pressRight();
    pick(2);
    QTest::mouseClick(tab(false), Qt::LeftButton);
    // The first press closes the panel and the second opens it again. The status tab was tapped
    // but no status picked, so Delta is still the filter that counts.
    pressRight();
    pressRight();
    EXPECT_FALSE(list->isFilterByAirline());
    EXPECT_EQ(list->selectedFilterName(), "Delta");
    EXPECT_EQ(list->myPickerView()->selectedRowInComponent(0), 2);
}

// The filter works on the answer the list was opened with: a later query that
// refills the application's answer (fewer airlines, other flights) reaches
// neither the rows nor the picker.
TEST_F(Filter, ALaterAnswerDoesNotReachTheList) {
    pick(3);  // KLM
    ASSERT_EQ(shownNumbers(), (QStringList{"2", "4"}));
    // Another query's answer becomes the status service's answer.
    StatusReply later;
    *later.JetloreObjects = {makeFlight({.airlineName = "Other", .number = "77"})};
    *later.AirlineDetailObjects = {makeAirline("Other")};
    services().status().setAnswer(later);
    // The new answer has one airline and would give a picker of two rows; four proves that the
    // list still uses its own.
    EXPECT_EQ(list->myPickerView()->numberOfRowsInComponent(0), 4);
    pick(2);
    EXPECT_EQ(shownNumbers(), QStringList{"2"});
    pick(3);  // beyond the new answer's airline count
    EXPECT_EQ(list->myPickerView()->titleForRow(3, 0), "KLM");
    EXPECT_EQ(shownNumbers(), (QStringList{"2", "4"}));
    pick(0);
    EXPECT_EQ(shownNumbers(), (QStringList{"1", "2", "3", "4"}));
    // The empty answer of a failed query changes nothing either.
    services().status().setAnswer(StatusReply());
    QTest::mouseClick(tab(false), Qt::LeftButton);
    // On the status tab row 1 means scheduled, no longer American, and flight 2 is the one that
    // matches.
    pick(1);
    EXPECT_EQ(shownNumbers(), QStringList{"2"});
    EXPECT_EQ(text(0, 2), "New York To Los Angeles");
}

// ---- airport completion --------------------------------------------------------------------

TEST_F(ResultList, ReferenceLookupsFillOnlyWhatTheAnswerLacks) {
    // QQX is not in the reference table; JFK and LAX are.
    struct Case {
        // A null city or lat stands for a field that the service did not send, "" for one that it
        // sent empty. Both count as missing.
        const char *from, *city, *lat;
        const char *wantCity, *wantLat;
    };
    const Case cases[] = {
        {"QQX", "Nowhere Town", "12.5", "Nowhere Town", "12.5"},    // kept
        {"QQX", nullptr, nullptr, "", ""},                          // stays absent
        {"JFK", "Service City", "1.0", "Service City", "1.0"},      // the service wins
        {"JFK", "Service City", nullptr, "Service City", "40.63"},  // only the gaps filled
        {"JFK", nullptr, nullptr, "New York", "40.63"},             // filled
        {"JFK", "", "", "New York", "40.63"},                       // an empty text too
    };
    AirportCodes lookup;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << (c.city ? c.city : "null"));
        FlightObject f;
        f.AirportCode = c.from;
        f.City = c.city ? QString(c.city) : QString();
        f.Latitude = c.lat ? QString(c.lat) : QString();
        // Longitude reuses the latitude's text, so that the two coordinates are present or absent
        // together.
        f.Longitude = c.lat ? QString(c.lat) : QString();
        // ZZ stands for the service's country. Were the lookup to overwrite a value that is
        // already there, the check below would see another code.
        f.CountryCode = c.city ? QStringLiteral("ZZ") : QString();
        completeDepartureAirport(f, lookup);
        EXPECT_EQ(f.City, c.wantCity);
        // Compares just the leading characters, because the table may hold more digits than the
        // five of 40.63.
        EXPECT_EQ(f.Latitude.left(int(strlen(c.wantLat))), c.wantLat);
        if (c.city && *c.city) {
            EXPECT_EQ(f.CountryCode, "ZZ");
        }
    }
    // Through the list: the shared records keep the service's values.
    auto first = makeFlight({.from = "QQX", .to = "QQY"});
    first->City = "Service From";
    first->DCity = "Service To";
    first->Latitude = "10.5";
    first->DLongitude = "-20.25";
    // The second flight lacks its arrival city, and LAX is in the reference table, so this one gap
    // can be filled while the departure city must stay.
    auto second = makeFlight({.number = "2", .from = "QQX", .to = "LAX"});
    second->City = "Service From";
    answer({first, second}, {}, 0);
    openList();
    EXPECT_EQ(text(0, 2), "Service From To Service To");
    // The test still holds the records given to answer(). Gaps are filled in those same records,
    // so a value of the service that was overwritten would show here.
    EXPECT_EQ(first->City, "Service From");
    EXPECT_EQ(first->DCity, "Service To");
    EXPECT_EQ(first->Latitude, "10.5");
    EXPECT_EQ(first->DLongitude, "-20.25");
    EXPECT_EQ(second->City, "Service From");
    EXPECT_EQ(second->DCity, "Los Angeles") << "the missing arrival city came from the table";
    EXPECT_FALSE(second->DLatitude.isEmpty());
}

// ---- map side and defaults -----------------------------------------------------------------

TEST_F(ResultList, MapSegmentBuildsTheMapOnceAndTheButtonFollows) {
    answer({makeFlight({}), makeFlight({.number = "2"})});
    // Without a stored style the list has to write the default itself; a value left in the
    // defaults would hide that.
    UserDefaults::standard().removeObject(kSelectMapStyleKey);
    openList();
    EXPECT_EQ(storedMapStyleValue(), 1) << "the list stores the street map when none was chosen";
    list->titleSegment()->setSelectedSegmentIndex(1);
    list->mysegmentAction();
    EXPECT_EQ(rightButton(), nullptr) << "a spinner until the flip is over";
    ASSERT_NE(list->mapView(), nullptr);
    runMainLoopFor(0.01);
    ASSERT_NE(rightButton(), nullptr);
    EXPECT_EQ(rightButton()->text(), "Map Style");
    QWidget* map = list->mapView();
    list->titleSegment()->setSelectedSegmentIndex(0);
    list->mysegmentAction();
    runMainLoopFor(0.01);
    EXPECT_EQ(rightButton()->text(), "Filter");
    list->titleSegment()->setSelectedSegmentIndex(1);
    list->mysegmentAction();
    // The same pointer as before: going back to the list keeps the map, so the second visit needs
    // no spinner and the button is there without a run of the main loop.
    EXPECT_EQ(list->mapView(), map) << "not built again";
    EXPECT_EQ(rightButton()->text(), "Map Style") << "at once, the map exists";

    // Map Style opens the phone picker over the list; a pick comes back to it.
    pressRight();
    auto* picker = qobject_cast<MapSelectView*>(nav->modalViewController());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->target(), list);
    clickCell(picker->table(), {0, 1});
    // The stored style is the row plus one: row 1 stores 2, just as row 2 stores 3 in the older
    // panel.
    EXPECT_EQ(storedMapStyleValue(), 2);
    EXPECT_EQ(nav->modalViewController(), nullptr);
}

TEST_F(ResultList, AChosenMapStyleIsKept) {
    // 7 is more than the three rows of the style panel can store, and it is kept as well: a style
    // is written on opening just when there is none.
    for (qint64 stored : {3, 7}) {
        UserDefaults::standard().setInteger(kSelectMapStyleKey, stored);
        answer({makeFlight({}), makeFlight({.number = "2"})});
        openList();
        EXPECT_EQ(storedMapStyleValue(), stored);
        nav->popToRootViewControllerAnimated(false);
    }
}

}  // namespace

namespace {

// Systems 3.0 and older choose the style in a panel that rises over the map and
// stays up until Done; later ones get the picker.
TEST_F(ResultList, OlderSystemsChooseTheStyleInThePanelOverTheMap) {
    // Has to be set before the list opens and the button is pressed, since the version decides
    // between panel and picker.
    DeviceProfile::current().systemVersion = 3.0;
    UserDefaults::standard().setInteger(kSelectMapStyleKey, 1);
    answer({makeFlight({}), makeFlight({.number = "2"})});
    openList(false);
    list->titleSegment()->setSelectedSegmentIndex(1);
    list->mysegmentAction();
    runMainLoopFor(0.01);
    pressRight();
    EXPECT_EQ(nav->modalViewController(), nullptr);
    ASSERT_NE(list->SelectView(), nullptr);
    QWidget* panel = ui::viewWithTag(list->SelectView(), 1);
    // Raised, the panel covers y 208 to 416. Lowered, it starts at 416, exactly its own height
    // further down.
    EXPECT_EQ(panel->geometry(), QRect(0, 208, 320, 208));
    EXPECT_EQ(rightButton()->text(), "Done");
    ui::TableView* styles = list->mapTable();
    ASSERT_NE(styles, nullptr);
    ASSERT_EQ(styles->numberOfRowsInSection(0), 3);
    // The stored style is 1, so the check mark starts in row 0; the pick below has to move it and
    // not add a second one.
    EXPECT_EQ(styles->cellForRowAtIndexPath({0, 0})->accessoryType(),
              ui::TableViewCell::AccessoryType::Checkmark);
    clickCell(styles, {0, 2});
    EXPECT_EQ(storedMapStyleValue(), 3);
    EXPECT_EQ(styles->cellForRowAtIndexPath({0, 0})->accessoryType(),
              ui::TableViewCell::AccessoryType::None);
    EXPECT_EQ(styles->cellForRowAtIndexPath({0, 2})->accessoryType(),
              ui::TableViewCell::AccessoryType::Checkmark);
    EXPECT_EQ(panel->y(), 208) << "stays up after a pick";
    EXPECT_EQ(rightButton(), nullptr) << "a spinner while the style is applied";
    // Applying the style ends on the main loop, so the test waits until the button is back. It
    // asserts because the next line reads the button.
    ASSERT_TRUE(runMainLoopUntil([&] { return rightButton() != nullptr; }, 3));
    EXPECT_EQ(rightButton()->text(), "Done");
    pressRight();
    EXPECT_EQ(panel->y(), 416);
    EXPECT_EQ(rightButton()->text(), "Map Style");
    runMainLoopFor(0.01);
    // Hidden is checked after the main loop has run, whereas the panel's position had already
    // changed right after the press.
    EXPECT_TRUE(list->SelectView()->isHidden()) << "down, it no longer covers the map";
    pressRight();
    EXPECT_EQ(panel->y(), 208) << "up again";
    EXPECT_FALSE(list->SelectView()->isHidden());
    // A segment change takes the panel away; the list's own rows are untouched.
    list->titleSegment()->setSelectedSegmentIndex(0);
    list->mysegmentAction();
    // Runs the deletions that Qt has put off until the event loop; before that the panel could
    // still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(list->SelectView(), nullptr);
    // The two rows are the list's flights. The style table had three, so a mix-up of the two
    // tables would show.
    EXPECT_EQ(table()->numberOfRowsInSection(0), 2);
}

}  // namespace
