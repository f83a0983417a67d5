/*
 * Tests of the trips screen, run against a fixed day, 2011-06-15. Most tests store trips, open the
 * screen through the fixture and then read the table's rows, header, footer and toolbar by view
 * tag, or drive the screen as a user would with swipes, clicks and alert buttons. Trips stored
 * before opening are listed at once; trips added afterwards need reloadTripsData. The fixture's
 * lists link the tests to the alert and TripIt sides: a test fills tracked to say which flights
 * have alerts, and reads deRegistered and tripItDeleted to see what the screen asked for. Whether
 * a flight counts as current decides its colours, the opening scroll position and whether the
 * search form comes up.
 */
#include <QApplication>
#include "platform/ui/activityindicator.h"
#include "platform/ui/toolbar.h"
#include "search/searchflightviewcontroller.h"
#include "services/alerts/apnstracking.h"
#include "trips/tripscreenfixture.h"
#include "trips/tripsneighbour.h"

#include <optional>

using namespace jl;
using Trips = TripScreenTest;

namespace {
// Reads the text colour of the label with this tag. The result of the lookup is used at once, so
// the tag must belong to a label inside the row's content view.
QColor colour(ui::TableViewCell* cell, int tag) {
    return ui::viewWithTag<ui::Label>(cell->contentView(), tag)->textColor();
}
}  // namespace

// Rows are made in the colours of the flight they are first made for and handed
// out again as the table scrolls: a row shows its own flight's colours, whatever
// the flight it was made or last filled for.
TEST_F(Trips, ReusedRowsShowTheirOwnFlightsColours) {
    // Today is 2011-06-15: twelve flights of the past, then twelve ahead.
    QList<std::shared_ptr<TripFlight>> flights;
    // Offsets run from -30 to -19 for the first twelve flights and from 12 to 23 for the rest: i =
    // 0 gives 16 May, i = 11 gives 27 May, i = 12 gives 27 June and i = 23 gives 8 July. The gap
    // around today keeps every flight clear of the day where grey begins.
    for (int i = 0; i < 24; ++i) {
        const QDate day = QDate(2011, 6, 15).addDays(i < 12 ? i - 30 : i);
        flights << tripFlight(QString::number(100 + i), day.toString("yyyy-MM-dd") + " 16:00:00",
                              day.toString("yyyy-MM-dd") + " 19:10:00");
    }
    storeTrip("Long", flights);
    openTrips();
    auto* table = trips->tripsTableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 24);
    const QColor grey(140, 140, 140), blue(9, 68, 165), black(Qt::black);
    // Down to the last row and back up to the first: every row is filled in a row
    // made or filled before for a flight of the other kind.
    QList<int> order;
    // The list holds 48 visits. Going up again, rows 11 to 0 are asked for after the blue rows
    // below them, which is when a stale blue would show; going down tests the opposite change.
    for (int r = 0; r < 24; ++r) order << r;
    for (int r = 23; r >= 0; --r) order << r;
    for (int r : order) {
        SCOPED_TRACE(r);
        // The cell is fetched anew on each visit, because a widget seen earlier may by now be
        // filled for another row.
        auto* cell = tripCell(0, r);
        ASSERT_NE(cell, nullptr);
        // Row numbers match the order in which the flights were made, so the first twelve rows are
        // the past ones.
        const bool older = r < 12;
        EXPECT_EQ(colour(cell, JetloreViewController::kRouteTag), older ? grey : blue);
        EXPECT_EQ(colour(cell, JetloreViewController::kAirlineTag), older ? grey : black);
        EXPECT_EQ(colour(cell, JetloreViewController::kDepTimeTag), older ? grey : black);
        EXPECT_EQ(colour(cell, JetloreViewController::kArrTimeTag), older ? grey : black);
    }
    // Without this check the colour tests could pass with one widget per row, where nothing is
    // reused and no stale colour can appear.
    EXPECT_LT(table->cellWidgetCount(), 24) << "rows are handed out again";
}

// Checks three flights around the grey limit. Flight 10 leaves on 13 June and lands on 14 June,
// yesterday, and is grey; flight 11 leaves and lands on 14 June and is not. The departure day
// therefore decides, not the arrival day.
TEST_F(Trips, RowsShowTheFlightAndTurnGreyFromTheDayBeforeYesterday) {
    // Today is 2011-06-15.
    storeTrip("Summer", {tripFlight("10", "2011-06-13 23:30:00", "2011-06-14 06:00:00"),
                         tripFlight("11", "2011-06-14 08:00:00", "2011-06-14 11:00:00"),
                         tripFlight("12", "2011-06-20 16:00:00", "2011-06-20 19:10:00")});
    openTrips();
    ASSERT_EQ(trips->tripsTableView()->numberOfSections(), 1);
    ASSERT_EQ(trips->tripsTableView()->numberOfRowsInSection(0), 3);
    EXPECT_EQ(trips->titleForHeaderInSection(trips->tripsTableView(), 0), "Summer");
    EXPECT_EQ(trips->heightForRowAtIndexPath(trips->tripsTableView(), {0, 0}), 94);

    // One line of expectations per table row, in the order the flights were stored.
    struct Row {
        int row;
        bool grey;
        const char *airline, *depTime, *arrTime, *day;
        bool overnight;
    } rows[] = {
        {0, true, "American Airlines 10", "11:30 PM", "6:00 AM", "Jun 13, 2011", true},
        {1, false, "American Airlines 11", "8:00 AM", "11:00 AM", "Yesterday", false},
        {2, false, "American Airlines 12", "4:00 PM", "7:10 PM", "Jun 20, 2011", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.row);
        auto* cell = tripCell(0, r.row);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cellText(0, r.row, JetloreViewController::kRouteTag), "New York To Los Angeles");
        EXPECT_EQ(cellText(0, r.row, JetloreViewController::kAirlineTag), r.airline);
        EXPECT_EQ(cellText(0, r.row, JetloreViewController::kDepartsTag), "Departs");
        EXPECT_EQ(cellText(0, r.row, JetloreViewController::kDepTimeTag), r.depTime);
        EXPECT_EQ(cellText(0, r.row, JetloreViewController::kArrTimeTag), r.arrTime);
        EXPECT_EQ(cellText(0, r.row, JetloreViewController::kDayTag), r.day);
        EXPECT_EQ(colour(cell, JetloreViewController::kRouteTag),
                  r.grey ? QColor(140, 140, 140) : QColor(9, 68, 165));
        EXPECT_EQ(colour(cell, JetloreViewController::kAirlineTag),
                  r.grey ? QColor(140, 140, 140) : QColor(Qt::black));
        EXPECT_EQ(colour(cell, JetloreViewController::kDepTimeTag),
                  r.grey ? QColor(140, 140, 140) : QColor(Qt::black));
        // isVisibleTo asks whether the mark would show if the cell did, so the answer does not
        // depend on the cell itself being on screen at that moment.
        auto* overnight =
            ui::viewWithTag(cell->contentView(), JetloreViewController::kOvernightTag);
        EXPECT_EQ(overnight->isVisibleTo(cell), r.overnight);
        // Nothing was added to tracked in this test, so no row may carry the alert mark.
        EXPECT_FALSE(ui::viewWithTag(cell->contentView(), JetloreViewController::kAlertMarkTag)
                         ->isVisibleTo(cell));
    }
    // The path is optional and is dereferenced on the next line, so its presence must be asserted
    // first. Row 1 is yesterday's flight: it still counts as current and comes before the flight
    // of 20 June.
    ASSERT_TRUE(trips->todaypath().has_value());
    EXPECT_EQ(*trips->todaypath(), (ui::IndexPath{0, 1}));
    // A current flight: the user stays on the trips screen.
    EXPECT_EQ(trips->modalViewController(), nullptr);
    auto* footer = trips->tripsTableView()->tableFooterView();
    ASSERT_NE(footer, nullptr);
    // The footer is tall while there are flights; the deletion tests expect 50 once the list has
    // become empty.
    EXPECT_EQ(footer->height(), 256);
}

// The row's labels stand where the trips screen's layout puts them; the table
// narrows those that reach past the disclosure arrow.
TEST_F(Trips, RowLabelsKeepTheirFramesAndStopAtTheArrow) {
    storeTrip("Summer", {tripFlight("12", "2011-06-20 16:00:00", "2011-06-20 19:10:00")});
    openTrips();
    auto* cell = tripCell(0, 0);
    ASSERT_NE(cell, nullptr);
    QWidget* c = cell->contentView();
    EXPECT_EQ(c->width(), 300);
    // The narrowed labels end exactly at the content width of 300: 77 + 223, 250 + 50 and 230 +
    // 70. At their full widths they would end at 302, 315 and 310. The other labels end before 300
    // and keep their size.
    struct Frame {
        int tag;
        QRect frame;
    } frames[] = {
        {JetloreViewController::kRouteTag, {77, 5, 173, 20}},
        {JetloreViewController::kAirlineTag, {77, 25, 223, 20}},  // 225, narrowed
        {JetloreViewController::kDayTag, {250, 8, 50, 15}},       // 65, narrowed
        {JetloreViewController::kArrivesTag, {230, 45, 60, 15}},
        {JetloreViewController::kArrTimeTag, {230, 60, 70, 25}},  // 80, narrowed
        {JetloreViewController::kOvernightTag, {204, 63, 20, 20}},
        {JetloreViewController::kAlertMarkTag, {170, 65, 24, 16}},
    };
    for (const auto& f : frames) {
        QWidget* v = ui::viewWithTag<QWidget>(c, f.tag);
        ASSERT_NE(v, nullptr) << f.tag;
        EXPECT_EQ(v->geometry(), f.frame) << f.tag;
    }
}

// The list opens on the current flight: its row whole in view, below its trip's
// header that stays at the top, with earlier trips and flights above it.
TEST_F(Trips, TheListOpensOnTheCurrentRowBelowItsHeader) {
    QList<std::shared_ptr<TripFlight>> spring, summer;
    // The date pattern supplies the leading zero itself, so d must stay a single digit here; the
    // summer loop below uses two-digit days and a pattern without the zero.
    for (int d = 1; d <= 6; ++d)
        spring << tripFlight(QString::number(d), QStringLiteral("2011-05-0%1 08:00:00").arg(d),
                             QStringLiteral("2011-05-0%1 11:00:00").arg(d));
    for (int d = 10; d <= 18; ++d)
        summer << tripFlight(QString::number(d), QStringLiteral("2011-06-%1 08:00:00").arg(d),
                             QStringLiteral("2011-06-%1 11:00:00").arg(d));
    storeTrip("Spring", spring);
    storeTrip("Summer", summer);
    openTrips();
    ASSERT_TRUE(trips->todaypath().has_value());
    const ui::IndexPath today = *trips->todaypath();
    // Spring is section 0 and Summer section 1. Summer's rows begin at 10 June, so row 4 is 14
    // June: yesterday's flight is the current one, although today's flight follows in row 5.
    EXPECT_EQ(today, (ui::IndexPath{1, 4}));
    auto* table = trips->tripsTableView();
    // The scroll to the current row may come after the screen has opened, so the test waits for
    // the offset to leave zero and then lets pending events run before it measures anything.
    runMainLoopUntil([&] { return table->contentOffset().y() > 0; }, 3);
    QCoreApplication::processEvents();
    // The row's rectangle is in content coordinates; taking away the scroll offset gives its place
    // in the viewport. A row at 600 with the list scrolled by 500 stands at 100.
    const QRect row = table->rectForRowAtIndexPath(today).translated(-table->contentOffset());
    QWidget* header = table->headerViewForSection(today.section);
    ASSERT_NE(header, nullptr);
    // QRect::bottom() is the last pixel inside the rectangle, hence the + 1: a header from 0 with
    // height 30 has bottom 29, and the row may start at 30. The same rule gives height - 1 as the
    // lowest pixel allowed for the row below.
    EXPECT_GE(row.top(), header->geometry().bottom() + 1) << "the row is under the header";
    EXPECT_LE(row.bottom(), table->viewport()->height() - 1);
}

TEST_F(Trips, MissingTextsLeaveTheirLabelsEmpty) {
    auto f = tripFlight("10", "2011-06-16 08:00:00", "2011-06-16 11:00:00");
    // One of the two cities is cleared, yet the whole route label is expected to be empty, not
    // half a route such as "To Los Angeles".
    f->DCity.clear();
    f->AirlineName.clear();
    // A null arrival must blank the arrival time and must also not be taken for an arrival on
    // another day, which would show the overnight mark.
    f->ArrivalDate = QDateTime();
    tracked << QString();  // nothing is tracked by an empty id
    storeTrip("Gaps", {f});
    openTrips();
    EXPECT_EQ(cellText(0, 0, JetloreViewController::kRouteTag), "");
    EXPECT_EQ(cellText(0, 0, JetloreViewController::kAirlineTag), "");
    EXPECT_EQ(cellText(0, 0, JetloreViewController::kArrTimeTag), "");
    auto* cell = tripCell(0, 0);
    EXPECT_FALSE(ui::viewWithTag(cell->contentView(), JetloreViewController::kOvernightTag)
                     ->isVisibleTo(cell));
}

TEST_F(Trips, TrackedFlightShowsTheAlertMarkAndTripItRowsTheirLogo) {
    auto f = tripFlight("10", "2011-06-16 08:00:00", "2011-06-16 11:00:00");
    // The tracking id is brought up to date before it is read, and is put in tracked before the
    // screen opens and fills its rows.
    f->updateTrackingId();
    tracked << f->trackingId;
    storeTrip("Mine", {f});
    openTrips();
    auto old = tripFlight("20", "2011-06-01 08:00:00", "2011-06-01 11:00:00");
    // The older flight is listed second although it leaves earlier, and is expected in row 1 with
    // the grey logo, so these rows follow the order of the list.
    tripItTrip("Imported", {tripFlight("21", "2011-06-16 08:00:00", "2011-06-16 11:00:00"), old});
    // The TripIt trip arrived after the screen was opened, so the table has to be told to load the
    // trips again.
    trips->reloadTripsData();
    auto* mine = tripCell(0, 0);
    EXPECT_TRUE(ui::viewWithTag(mine->contentView(), JetloreViewController::kAlertMarkTag)
                    ->isVisibleTo(mine));
    EXPECT_EQ(ui::viewWithTag<ui::ImageView>(mine->contentView(), JetloreViewController::kIconTag)
                  ->imageName(),
              "plane52.png");
    // A trip's position in the store's list is also its section in the table, which lets the test
    // find the imported trip without fixing its number.
    const int imported = tripStore().tripList().indexOf(tripStore().tripList().last());
    EXPECT_EQ(ui::viewWithTag<ui::ImageView>(tripCell(imported, 0)->contentView(),
                                             JetloreViewController::kIconTag)
                  ->imageName(),
              "tripit.png");
    EXPECT_EQ(ui::viewWithTag<ui::ImageView>(tripCell(imported, 1)->contentView(),
                                             JetloreViewController::kIconTag)
                  ->imageName(),
              "tripitgray.png");
}

// With nothing stored the table still reports one section, with no rows and an empty title, and
// the search form is presented without any action by the user.
TEST_F(Trips, NoTripsShowsTheFooterAndOpensTheSearch) {
    openTrips();
    EXPECT_EQ(trips->tripsTableView()->numberOfSections(), 1);
    EXPECT_EQ(trips->tripsTableView()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(trips->titleForHeaderInSection(trips->tripsTableView(), 0), "");
    auto* footer = trips->tripsTableView()->tableFooterView();
    ASSERT_NE(footer, nullptr);
    QStringList texts;
    for (auto* l : footer->findChildren<ui::Label*>()) texts << l->text();
    // The lists are compared in order, so the footer's title label has to be found before its
    // hint.
    EXPECT_EQ(texts, (QStringList{"No Flights", "Use the + option to add a flight"}));
    // What is presented is a navigation controller with the search form on top, so both layers are
    // checked, and it must be the same one that addNavigationController returns.
    auto* search = qobject_cast<ui::NavigationController*>(trips->modalViewController());
    ASSERT_NE(search, nullptr);
    EXPECT_NE(qobject_cast<SearchFlightViewController*>(search->topViewController()), nullptr);
    EXPECT_EQ(search, trips->addNavigationController());
    // Opening the search also has side effects: the preference is stored as the text "yes", and
    // the shared object has a timer.
    EXPECT_EQ(UserDefaults::standard().stringForKey("isDatabaseQuery"), "yes");
    EXPECT_TRUE(PlenkoObject::sharedPlenkoObject().plenkoTimer != nullptr);
}

// The search form slides up over the trips screen: the first frame the user
// sees is the trips screen itself, never a half-presented form.
TEST_F(Trips, TheSearchFormComesUpAfterTheTripsScreensFirstFrame) {
    // An event filter on the application sees events before the widgets they are meant for, so the
    // callback runs before the first paint is carried out. Returning false lets that paint go
    // ahead as usual.
    struct FirstPaint : QObject {
        std::function<void()> at;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint && at && o->isWidgetType()) {
                at();
                // Cleared after one call, so that later paints, with the form already up, cannot
                // overwrite the sample.
                at = nullptr;
            }
            return false;
        }
    } firstPaint;
    // The screen is built here and not through openTrips, because the filter has to be in place
    // between construction and the first show.
    trips = new JetloreViewController(services());
    // Three outcomes are kept apart: empty means no paint was seen, false means the screen was
    // painted without the form, and true means the form was already there.
    std::optional<bool> formAtFirstPaint;
    firstPaint.at = [&] { formAtFirstPaint = trips->modalViewController() != nullptr; };
    qApp->installEventFilter(&firstPaint);
    show(trips);
    const bool opened = runMainLoopUntil([&] { return trips->modalViewController(); }, 5);
    // The filter goes before the first ASSERT, which leaves the function on failure, because its
    // callback refers to local variables. The result of the wait is kept in opened for that
    // reason.
    qApp->removeEventFilter(&firstPaint);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(formAtFirstPaint.has_value());
    EXPECT_FALSE(*formAtFirstPaint);
    auto* search = qobject_cast<ui::NavigationController*>(trips->modalViewController());
    ASSERT_NE(search, nullptr);
    EXPECT_NE(qobject_cast<SearchFlightViewController*>(search->topViewController()), nullptr);
}

// The toolbar's first item: the refresh button, or a spinner while trips load.
TEST_F(Trips, TheToolbarShowsASpinnerWhileTripsLoad) {
    storeTrip("Spring", {tripFlight("10", "2011-06-16 08:00:00", "2011-06-16 11:00:00")});
    openTrips();
    // The toolbar is asked again on every call, so an item replaced by updateToolBar is not read
    // through an old pointer. value(0) gives null on an empty list, so the ASSERT on the next line
    // must come before the first call.
    auto firstKind = [&] { return trips->toolbar()->items().value(0)->kind(); };
    ASSERT_FALSE(trips->toolbar()->items().isEmpty());
    EXPECT_EQ(firstKind(), ui::BarButtonItem::Kind::Title);
    // The test sets the flag and then calls updateToolBar, both when loading starts and when it
    // ends, so the toolbar is checked after an explicit refresh.
    screens.isTripsLoading = true;
    trips->updateToolBar();
    EXPECT_EQ(firstKind(), ui::BarButtonItem::Kind::Custom);
    EXPECT_TRUE(qobject_cast<ui::ActivityIndicator*>(trips->toolbar()->items()[0]->customView()));
    // Appearing again during a load must keep the spinner and not put the refresh button back.
    trips->viewWillAppear(false);
    EXPECT_EQ(firstKind(), ui::BarButtonItem::Kind::Custom);
    screens.isTripsLoading = false;
    trips->updateToolBar();
    EXPECT_EQ(firstKind(), ui::BarButtonItem::Kind::Title);
    EXPECT_EQ(trips->toolbar()->items().size(), 3);
}

// The 13th is before yesterday, so the trip has a flight but no current one. That is treated like
// an empty list: no today path, and the search form opens.
TEST_F(Trips, OnlyOlderFlightsAlsoOpenTheSearch) {
    storeTrip("Spring", {tripFlight("10", "2011-06-13 08:00:00", "2011-06-13 11:00:00")});
    openTrips();
    EXPECT_FALSE(trips->todaypath().has_value());
    EXPECT_NE(trips->modalViewController(), nullptr);
}

TEST_F(Trips, SwipingAnUntrackedLocalFlightDeletesItAtOnce) {
    auto a = tripFlight("10", "2011-06-16 08:00:00", "2011-06-16 11:00:00");
    auto b = tripFlight("11", "2011-06-17 08:00:00", "2011-06-17 11:00:00");
    auto trip = storeTrip("Two", {a, b});
    openTrips();
    // The count before the deletion gives the later counts their meaning: 2, then 1, then 0.
    ASSERT_EQ(objectRows(), 2);
    trips->commitEditingStyle(trips->tripsTableView(), ui::EditingStyle::Delete, {0, 0});
    EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
    EXPECT_EQ(trips->tripsTableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(objectRows(), 1);  // never synchronised: its row goes at once
    // The remaining flight moves up to row 0, which is why the second deletion uses the same path
    // again.
    EXPECT_EQ(cellText(0, 0, JetloreViewController::kAirlineTag), "American Airlines 11");

    // The last flight: the trip is marked deleted and the table shows the empty footer.
    trips->commitEditingStyle(trips->tripsTableView(), ui::EditingStyle::Delete, {0, 0});
    EXPECT_TRUE(tripStore().tripList().isEmpty());
    // The trip's own row stays in the database, marked as deleted, even though its flights' rows
    // are gone.
    EXPECT_EQ(status("PLENKOTRIPS", "TRIPID", trip->tripid), kTripStatusDeleted);
    EXPECT_EQ(objectRows(), 0);
    EXPECT_EQ(trips->tripsTableView()->tableFooterView()->height(), 50);
    // Reading the list again from the store would bring the trip back if the deletion had changed
    // the screen's copy and nothing else.
    tripStore().populateTripList();
    EXPECT_TRUE(tripStore().tripList().isEmpty()) << "the store agrees with the screen";
}

TEST_F(Trips, ASynchronisedFlightLeavesItsRowForTheNextSync) {
    auto a = tripFlight("10", "2011-06-16 08:00:00", "2011-06-16 11:00:00");
    auto b = tripFlight("11", "2011-06-17 08:00:00", "2011-06-17 11:00:00");
    storeTrip("Two", {a, b});
    openTrips();
    // The server id is set on the flight held in the store's list, the one the table shows and the
    // swipe deletes. The row id is copied beforehand, since the flight leaves the list.
    auto listed = tripStore().tripList().first()->tripFlights.first();
    listed->flightPlenkoid = "srv-1";
    const qint64 row = listed->rowId;
    trips->commitEditingStyle(trips->tripsTableView(), ui::EditingStyle::Delete, {0, 0});
    // Both rows are still there, unlike for a flight without a server id; the status of the
    // deleted one is what tells them apart.
    EXPECT_EQ(objectRows(), 2);
    EXPECT_EQ(status("PLENKOOBJECTS", "Objectid", row), kTripStatusDeleted);
}

// A current flight with alerts is deleted after a "Yes" and not before. The test answers "No"
// first, which must leave both the rows and the tracking alone, and then swipes again to get a
// fresh question.
TEST_F(Trips, ATrackedFlightAsksFirstAndDeRegistersOnYes) {
    auto a = tripFlight("10", "2011-06-16 08:00:00", "2011-06-16 11:00:00");
    a->updateTrackingId();
    tracked << a->trackingId;
    storeTrip("Tracked", {a, tripFlight("11", "2011-06-17 08:00:00", "2011-06-17 11:00:00")});
    openTrips();
    trips->commitEditingStyle(trips->tripsTableView(), ui::EditingStyle::Delete, {0, 0});
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
    ui::AlertView* ask = ui::AlertView::visibleAlerts().first();
    EXPECT_EQ(ask->title(), "DeleteConfirmation");
    EXPECT_EQ(ask->message(),
              "This will disable notifications for this flight. Do you want to continue?");
    EXPECT_EQ(ask->buttonTitles(), (QStringList{"Yes", "No"}));
    ask->press(QStringLiteral("No"));
    EXPECT_EQ(trips->tripsTableView()->numberOfRowsInSection(0), 2);
    EXPECT_TRUE(deRegistered.isEmpty());

    trips->commitEditingStyle(trips->tripsTableView(), ui::EditingStyle::Delete, {0, 0});
    ui::AlertView::visibleAlerts().first()->press(QStringLiteral("Yes"));
    EXPECT_EQ(trips->tripsTableView()->numberOfRowsInSection(0), 1);
    // The list must equal this one id, so a missing, repeated or foreign de-registration fails.
    EXPECT_EQ(deRegistered, QStringList{a->trackingId});
    EXPECT_EQ(objectRows(), 1);
}

namespace {
// Escape typed while the alert box shows (at its focused button, else the box).
void escapeOnAlert() {
    // An ASSERT here leaves this helper but not the test that called it, so the caller goes on
    // with its own checks.
    ASSERT_FALSE(ui::AlertView::visibleAlerts().isEmpty());
    QWidget* box = ui::AlertView::visibleAlerts().first()->overlay();
    QWidget* focused = QApplication::focusWidget();
    // The key goes to the focused widget if that lies inside the alert's overlay. Focus elsewhere,
    // or none at all, makes the overlay itself the target, so the key never goes to a widget
    // outside the alert.
    QTest::keyClick(focused && box->isAncestorOf(focused) ? focused : box, Qt::Key_Escape);
}
}  // namespace

// Escape declines the questions whose first button is "Yes": the delete
// confirmation keeps the flight, the sign-up offer stays unanswered ("Later").
TEST_F(Trips, EscapeDeclinesTheYesQuestions) {
    auto a = tripFlight("10", "2011-06-16 08:00:00", "2011-06-16 11:00:00");
    a->updateTrackingId();
    tracked << a->trackingId;
    storeTrip("Tracked", {a});
    openTrips();
    trips->commitEditingStyle(trips->tripsTableView(), ui::EditingStyle::Delete, {0, 0});
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
    escapeOnAlert();
    EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
    EXPECT_EQ(trips->tripsTableView()->numberOfRowsInSection(0), 1);
    EXPECT_TRUE(deRegistered.isEmpty());

    AppTripsNeighbour tripsNeighbour(services());
    // The offer's answer is routed to the trips screen, so this screen's handling of the alert is
    // what Escape is tested against.
    tripsNeighbour.setOfferAnswerer([this]() -> ui::AlertViewDelegate* { return trips; });
    tripsNeighbour.showPlenkoRegDialog();
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(ui::AlertView::visibleAlerts().first()->buttonTitles(),
              (QStringList{"Yes", "Later"}));
    escapeOnAlert();
    // The main loop runs briefly so that an account screen presented with a delay would have
    // appeared before the check. The stored flight is current, so no search form is up and null
    // really means that nothing was presented.
    runMainLoopFor(0.05);
    EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
    EXPECT_EQ(trips->modalViewController(), nullptr) << "no account screen";
}

// The flight of 10 June is tracked but past, so neither the question nor the de-registration is
// expected. The second flight keeps the trip in the list, leaving one row.
TEST_F(Trips, AnOlderTrackedFlightGoesWithoutAsking) {
    auto a = tripFlight("10", "2011-06-10 08:00:00", "2011-06-10 11:00:00");
    a->updateTrackingId();
    tracked << a->trackingId;
    storeTrip("Old", {a, tripFlight("11", "2011-06-17 08:00:00", "2011-06-17 11:00:00")});
    openTrips();
    trips->commitEditingStyle(trips->tripsTableView(), ui::EditingStyle::Delete, {0, 0});
    EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
    EXPECT_EQ(trips->tripsTableView()->numberOfRowsInSection(0), 1);
    EXPECT_TRUE(deRegistered.isEmpty());
}

TEST_F(Trips, ATripItFlightAlwaysAsksAndGoesToTripItOnYes) {
    openTrips();
    tripItTrip("Imported", {tripFlight("21", "2011-06-16 08:00:00", "2011-06-16 11:00:00")});
    trips->reloadTripsData();
    // This flight was never added to tracked, yet the swipe must ask: for TripIt flights the
    // question does not depend on alerts.
    trips->commitEditingStyle(trips->tripsTableView(), ui::EditingStyle::Delete, {0, 0});
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(ui::AlertView::visibleAlerts().first()->message(),
              "This will delete the flight from TripIt. Are you sure you want to continue?");
    ui::AlertView::visibleAlerts().first()->press(QStringLiteral("Yes"));
    EXPECT_EQ(tripItDeleted, QStringList{"21 last"});
    EXPECT_TRUE(tripStore().tripList().isEmpty());
    EXPECT_EQ(trips->tripsTableView()->tableFooterView()->height(), 50);
    // A plain "OK" alert of the screen deletes nothing.
    trips->alertMe(QStringLiteral("NoFlightsFound"))->press(0);
    EXPECT_EQ(tripItDeleted.size(), 1);
}

TEST_F(Trips, TheMapSegmentFlipsToTheMapAndBack) {
    storeTrip("Summer", {tripFlight("10", "2011-06-16 08:00:00", "2011-06-16 11:00:00")});
    openTrips();
    auto* seg = trips->titleSegment();
    ASSERT_NE(seg, nullptr);
    EXPECT_EQ(seg->titleForSegmentAtIndex(1), "Map");
    // The click goes to the middle of the segment's own rectangle, so the test passes through the
    // control's mouse handling and not straight to the screen's methods.
    QTest::mouseClick(seg, Qt::LeftButton, {}, seg->rectForSegment(1).center());
    EXPECT_TRUE(trips->isShowingMap());
    QTest::mouseClick(seg, Qt::LeftButton, {}, seg->rectForSegment(0).center());
    EXPECT_FALSE(trips->isShowingMap());
}

// Without test hooks the screen asks the alert server's own record of what it tracks.
TEST_F(Trips, TheAlertMarkFollowsTheAlertServersRecord) {
    // The migration runs before anything is written to the tracking record, and the tracking is
    // added before the screen opens and fills its rows.
    store.migrationforAddingPushNotifications();
    auto f = tripFlight("10", "2011-06-16 08:00:00", "2011-06-16 11:00:00");
    f->updateTrackingId();
    storeTrip("Mine", {f, tripFlight("11", "2011-06-17 08:00:00", "2011-06-17 11:00:00")});
    // From here the fixture's tracked list no longer answers for the alert server; the mark has to
    // come from the record written by addTracking.
    useDefaultAlertHooks();
    APNSTracking::sharedAPNSTracking().addTracking(f->trackingId);
    openTrips();
    auto* cell = tripCell(0, 0);
    EXPECT_TRUE(ui::viewWithTag(cell->contentView(), JetloreViewController::kAlertMarkTag)
                    ->isVisibleTo(cell));
    cell = tripCell(0, 1);
    // The second flight was never registered, which shows that the mark is decided for each flight
    // and not for the whole trip.
    EXPECT_FALSE(ui::viewWithTag(cell->contentView(), JetloreViewController::kAlertMarkTag)
                     ->isVisibleTo(cell));
}
