/*
 * Drives the tablet's flight list as a user would and checks it together with the right pane's
 * map. A test first calls openList, which stores an answer, opens the shell and leaves the list in
 * a member that the other helpers use. From there it clicks rows and the filter button, or calls
 * the list directly, and reads back geometry, flight numbers and the stacks of both panes. The
 * query kind given to openList decides the map: 2 brings the airport map, 1 the route map.
 */
#include "support/tabletfixture.h"

using namespace jl;
using ui::InterfaceOrientation;

namespace {

// The tablet list opened by the search pane on an answer the test puts in the
// status service, with the right pane's map as the pane puts it there.
class TabletList : public TabletTest {
protected:
    // Returns null when the left pane's top screen is not the flight list, so callers assert on
    // the result before they use a helper that dereferences it. The kind goes into both state
    // fields before the shell opens and the form shows the results.
    QZListFlightsIPad* openList(const FlightList& flights, const AirlineList& airlines, int kind,
                                bool portrait = false) {
        StatusReply answer;
        answer.outcome = QueryOutcome::SeveralFlights;
        *answer.JetloreObjects = flights;
        *answer.AirlineDetailObjects = airlines;
        services().status().setAnswer(answer);
        state.StatusQuery = kind;
        state.listViewType = kind;
        openShell(portrait);
        form()->showResults(services().status().answer());
        settle();
        list = qobject_cast<QZListFlightsIPad*>(left()->topViewController());
        return list;
    }
    ui::TableViewCell* row(int r) const {
        list->myTableView()->scrollToRowAtIndexPath({0, r}, ui::TableView::ScrollPosition::Middle,
                                                    false);
        return list->myTableView()->cellForRowAtIndexPath({0, r});
    }
    QStringList shown() const {
        QStringList out;
        for (const auto& f : list->flightObjects()) out << f->FlightNumber;
        return out;
    }
    // A toggle: the same click opens a closed panel and closes an open one, so a test has to know
    // which state it is in. A failed assertion here leaves only this helper, not the test that
    // called it.
    void pressFilter() {
        QWidget* b = list->toolbar()->viewForItem(list->filterItem());
        ASSERT_NE(b, nullptr);
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
    }
    // Sets the wheel without animation, then makes the delegate call by hand. Row 0 stands for all
    // airlines, so the first airline is row 1.
    void pickAirline(int row) {
        ui::PickerView* p = list->myPickerView();
        p->selectRow(row, 0, false);
        list->didSelectRow(p, row, 0);
    }

    // Borrowed from the left pane's stack and null until openList runs. Each openList replaces it,
    // and nothing here deletes it.
    QZListFlightsIPad* list = nullptr;
};

// Picking American must match two of these: flight 1 by its own airline and flight 2 by its
// codeshare. Flight 3 has the status "U", which the list refuses to open.
FlightList threeFlights() {
    return {makeFlight({.airlineName = "American", .number = "1"}),
            makeFlight({.airlineName = "Delta", .number = "2", .codeshareAirlines = {"American"}}),
            makeFlight({.airlineName = "United", .number = "3", .statusCode = "U"})};
}
AirlineList threeAirlines() {
    return {makeAirline("American"), makeAirline("Delta"), makeAirline("United")};
}

}  // namespace

TEST_F(TabletList, OpensInTheLeftPaneBesideItsMap) {
    ASSERT_NE(openList(threeFlights(), threeAirlines(), 2), nullptr);
    EXPECT_FALSE(list->isFromTrips());
    EXPECT_EQ(shown(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(stack(right()), (QStringList{"RightViewController", "byAirportMapView"}));
    // 99 + 597 = 696, the landscape page edge that the rotation test expects.
    EXPECT_EQ(ui::frame(list->myTableView()), QRect(0, 99, 320, 597));
    EXPECT_EQ(list->myTableView()->rowHeight(), 90);
    EXPECT_EQ(list->title(), "Flights");
    // Back returns to the form without a slide; the map stays.
    QTest::mouseClick(list->toolbar()->viewForItem(list->toolbar()->items().first()),
                      Qt::LeftButton);
    settle();
    EXPECT_EQ(stack(left()), QStringList{"LeftViewController"});
    EXPECT_EQ(stack(right()), (QStringList{"RightViewController", "byAirportMapView"}));
}

// The tablet's rows carry the disclosure arrow, their status word ends before
// it, and the section has its 25-point footer.
TEST_F(TabletList, RowsCarryTheArrowAndTheSectionItsFooter) {
    ASSERT_NE(openList(threeFlights(), threeAirlines(), 1), nullptr);
    ui::TableViewCell* cell = row(0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->accessoryType(), ui::TableViewCell::AccessoryType::DisclosureIndicator);
    auto* status = ui::viewWithTag<ui::Label>(cell->contentView(), 3);
    ASSERT_NE(status, nullptr);
    // QRect::right() is left + width - 1, so the label may touch the content view's last column
    // but not pass it.
    EXPECT_LE(status->geometry().right(), cell->contentView()->width() - 1);
    EXPECT_EQ(list->heightForFooterInSection(list->myTableView(), 0), 25);
}

TEST_F(TabletList, RowsOpenDetailsOnTheRightUnlessTheFlightCannotBeShown) {
    ASSERT_NE(openList(threeFlights(), threeAirlines(), 2), nullptr);
    // Set beforehand so that the null check after the click shows the click cleared it.
    state.selectedTripFlight = std::make_shared<TripFlight>();
    // "U": an alert, the right pane as it was.
    QTest::mouseClick(row(2), Qt::LeftButton, {}, QPoint(100, 40));
    settle();
    EXPECT_EQ(alertMessages(), QStringList{"Noavbflight"});
    EXPECT_EQ(stack(right()), (QStringList{"RightViewController", "byAirportMapView"}));
    // A refused flight is still recorded as the selected one; only the details are held back.
    ASSERT_NE(state.selectedFlightObject, nullptr);
    EXPECT_EQ(state.selectedFlightObject->FlightNumber, "3");
    EXPECT_EQ(state.selectedTripFlight, nullptr);
    // The second half expects no alert messages, so this one has to go first.
    ui::AlertView::dismissAll();

    // A flight that can be shown: details over the stored airport map; the row
    // stays selected beside them.
    state.isFromTrips = true;
    QTest::mouseClick(row(1), Qt::LeftButton, {}, QPoint(100, 40));
    settle();
    EXPECT_TRUE(alertMessages().isEmpty());
    EXPECT_EQ(stack(right()),
              (QStringList{"RightViewController", "byAirportMapView", "JetloreDetails"}));
    EXPECT_EQ(state.selectedFlightObject->FlightNumber, "2");
    // The flag was set to true just before the click, so false here can only come from opening the
    // row.
    EXPECT_FALSE(state.isFromTrips) << "the list's own flag";
    EXPECT_EQ(list->myTableView()->indexPathForSelectedRow(), (ui::IndexPath{0, 1}));
}

// In each case the table's height is the page edge less its top: 633 - 99 = 534 in portrait with
// the filter closed, and 696 - 353 = 343 in landscape with it open.
TEST_F(TabletList, RotationKeepsTheTableBelowAnOpenFilter) {
    struct Case {
        bool filterOpen;
        InterfaceOrientation o;
        QRect table;
        int edgeY;
    };
    const Case cases[] = {
        {false, InterfaceOrientation::Portrait, {0, 99, 320, 534}, 633},
        {false, InterfaceOrientation::LandscapeLeft, {0, 99, 320, 597}, 696},
        {true, InterfaceOrientation::Portrait, {0, 353, 320, 280}, 633},
        {true, InterfaceOrientation::LandscapeRight, {0, 353, 320, 343}, 696},
    };
    ASSERT_NE(openList(threeFlights(), threeAirlines(), 2), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.filterOpen << " " << int(c.o));
        // The cases share one list, so the panel is toggled only when its state differs from the
        // wanted one. That happens once, at the third case.
        if (list->isFilterOpen() != c.filterOpen) pressFilter();
        ASSERT_EQ(list->isFilterOpen(), c.filterOpen);
        turn(c.o);
        EXPECT_EQ(ui::frame(list->myTableView()), c.table);
        auto* edge = ui::viewWithTag(list->view(), QZListFlightsIPad::kPageEdgeTag);
        ASSERT_NE(edge, nullptr);
        EXPECT_EQ(edge->y(), c.edgeY);
        // A null filter view counts as closed.
        EXPECT_EQ(list->filterView() && !list->filterView()->isHidden(), c.filterOpen);
        // The table never reaches past the page edge, whoever set it last.
        pressFilter();
        // The second press undoes the first, so the panel ends as the case wants it, but the table
        // has now been placed by the filter as well as by the rotation.
        pressFilter();
        // QRect::bottom() is y + height - 1, hence the 1 added back: a table at 353 with height
        // 280 gives 633.
        EXPECT_LE(list->myTableView()->geometry().bottom() + 1, c.edgeY);
        EXPECT_EQ(list->myTableView()->y(), c.filterOpen ? 353 : 99);
    }
}

TEST_F(TabletList, FilterPanelHasTheTabletGeometry) {
    ASSERT_NE(openList(threeFlights(), threeAirlines(), 2), nullptr);
    pressFilter();
    EXPECT_EQ(list->filterItem()->title(), "Done");
    EXPECT_EQ(ui::frame(list->filterView()), QRect(0, 99, 320, 256));
    EXPECT_EQ(ui::frame(list->myPickerView()), QRect(0, 44, 320, 216));
    EXPECT_EQ(list->widthForComponent(list->myPickerView(), 0), 270);
    auto* marker = ui::viewWithTag(list->filterView(), QZListFlightsIPad::kTabletMarkerTag);
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->x(), 45);
    list->filterByStatus();
    EXPECT_EQ(marker->x(), 155);
    pressFilter();
    EXPECT_EQ(list->filterItem()->title(), "Filter");
    // Closing both moves the panel up and hides it.
    EXPECT_EQ(list->filterView()->y(), -156);
    EXPECT_FALSE(list->filterView()->isVisible());
}

TEST_F(TabletList, AirportMapIsRedrawnOncePerNewPick) {
    for (double version : {4.2, 3.1}) {
        SCOPED_TRACE(version);
        // Must be set before the list opens, because the class of the right pane's map depends on
        // it.
        DeviceProfile::current().systemVersion = version;
        ASSERT_NE(openList(threeFlights(), threeAirlines(), 2), nullptr);
        auto* map = qobject_cast<TabletMapScreen*>(right()->topViewController());
        ASSERT_NE(map, nullptr);
        EXPECT_STREQ(map->metaObject()->className(),
                     version >= 4.0 ? "jl::byAirportMapView" : "jl::FlightMapDirectionIPad");
        pressFilter();
        pickAirline(1);  // American: its own flight and Delta's codeshare
        // A pick only marks the picker as used; the map waits for the panel to close.
        EXPECT_EQ(map->filterRedraws(), 0) << "not while the panel is open";
        pressFilter();
        EXPECT_EQ(map->filterRedraws(), 1);
        EXPECT_EQ(map->flightObjects().size(), 2);
        // Closing clears the mark, which is why the next open and close without a pick leaves the
        // count at 1.
        EXPECT_FALSE(list->isPickerSelected());
        // Closing again without a new pick draws nothing.
        pressFilter();
        pressFilter();
        EXPECT_EQ(map->filterRedraws(), 1);
        pressFilter();
        pickAirline(0);
        pressFilter();
        EXPECT_EQ(map->filterRedraws(), 2);
        EXPECT_EQ(map->flightObjects().size(), 3);
        // Drops the shell of this round, so the next version starts with a new one. The list and
        // map pointers must not be used again until openList has run.
        window.reset();
        settle();
    }
}

TEST_F(TabletList, FilterWorksOnTheAnswerTheListLoaded) {
    ASSERT_NE(openList(threeFlights(), threeAirlines(), 1), nullptr);
    // A lookup of the trips pane replaces the application's answer meanwhile.
    StatusReply lookup;
    *lookup.JetloreObjects = {makeFlight({.airlineName = "Lufthansa", .number = "400"}),
                              makeFlight({.airlineName = "Lufthansa", .number = "401"})};
    *lookup.AirlineDetailObjects = {makeAirline("Lufthansa")};
    // From here the service holds one airline and two flights. A picker fed from it would have 2
    // rows; the list's own three airlines plus the row for all make 4.
    services().status().setAnswer(lookup);
    pressFilter();
    EXPECT_EQ(list->myPickerView()->numberOfRowsInComponent(0), 4);
    pickAirline(1);
    // The rows follow the pick at once, while the panel is still open, unlike the airport map.
    EXPECT_EQ(shown(), (QStringList{"1", "2"}));
    pickAirline(0);
    EXPECT_EQ(shown(), (QStringList{"1", "2", "3"}));
    // By route: no airport map is redrawn, whatever was picked.
    pressFilter();
    EXPECT_EQ(stack(right()), (QStringList{"RightViewController", "ByRouteMapView_4"}));
    EXPECT_EQ(qobject_cast<TabletMapScreen*>(right()->topViewController())->filterRedraws(), 0);
}
