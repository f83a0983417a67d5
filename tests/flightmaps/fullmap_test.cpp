// The tablet's one-flight map: the variant by system, the airport it opens on,
// the toolbar, favourites, popovers, and its category bar with the place search.
#include <QUrlQuery>
#include <map>

#include "airport/tweetlistviewcontroller.h"
#include "airport/weatherscreens.h"
#include "core/recents.h"
#include "flightmaps/flightmapsfixture.h"
#include "flightmaps/showfullmapview.h"
#include "placesservice.h"
#include "platform/foundation/device.h"
#include "platform/foundation/strings.h"
#include "platform/ui/popover.h"
#include "platform/ui/segmentedcontrol.h"
#include "screenkit/categorybar.h"
#include "screenkit/placemark.h"
#include "services/airports/favouriteairports.h"
#include "support/cuttext.h"
#include "support/widgetclicks.h"
#include "weatherfeed.h"

using namespace jl;

namespace {

using O = ui::InterfaceOrientation;

class FullMap : public FlightMapsTest {
protected:
    // New York (US) to London (GB), in the air.
    static std::shared_ptr<FlightObject> usToGb() {
        // The coordinates are strings, and their digits matter: the search tests compare the text
        // sent to the server with them, for example "40.63980103,-73.77890015" for the departure
        // airport.
        auto f = flight(airborne("100"));
        f->AirportCode = "JFK";
        f->AirportName = "John F Kennedy International";
        f->City = "New York";
        f->CountryCode = "US";
        f->Latitude = "40.63980103";
        f->Longitude = "-73.77890015";
        f->DAirportCode = "LHR";
        f->DAirportName = "London Heathrow";
        f->DCity = "London";
        f->DCountryCode = "GB";
        f->DLatitude = "51.4706";
        f->DLongitude = "-0.461941";
        return f;
    }
    // The ticket picks the segment the screen opens on: 0 gives the flight path (segment 1), 1 the
    // departure airport (segment 0) and 2 the arrival airport (segment 2). Ticket and segment
    // agree only for 2.
    ShowFullMapView* open(int ticket, bool portrait = false,
                          std::shared_ptr<FlightObject> f = usToGb()) {
        // The shell is built once per test, so portrait shapes it only at the first call. A test
        // that opens again in another orientation calls turn first; otherwise the screen is told
        // one orientation while the shell stands in another.
        if (!shell) openShell(portrait);
        screen = openFullMapView(right(), services(), std::move(f), ticket);
        // The screen takes its final frame from this report. Until it comes, it has the landscape
        // frame of 680 by 686 even in portrait.
        screen->shouldAutorotateToInterfaceOrientation(portrait ? O::Portrait : O::LandscapeLeft);
        settle();
        return screen;
    }
    // A tap on a segment of the toolbar's control.
    void choose(int index) {
        ui::SegmentedControl* c = screen->segment();
        // The control has three equal segments, so the middle of segment i lies at (2i + 1) / 6 of
        // its width: 1/6, 3/6 and 5/6 for 0, 1 and 2. An index outside 0 to 2 would click beside
        // the control.
        QTest::mouseClick(c, Qt::LeftButton, {},
                          QPoint(c->width() * (2 * index + 1) / 6, c->height() / 2));
        settle();
    }
    // The star is recognised by its type: it is the first toolbar item whose custom view is a
    // ui::Button. Null means that no star is shown, as on the flight path. The button may be
    // replaced when its kind changes, so call this again after a click instead of keeping the old
    // pointer.
    QWidget* star() const {
        for (auto* item : screen->bar()->items())
            if (auto* b = qobject_cast<ui::Button*>(item->customView())) return b;
        return nullptr;
    }
    // Only items of kind Title count, in toolbar order. Items with a custom view, such as the
    // segmented control, are left out, so the tests can look for "List" here.
    QStringList titles() const {
        QStringList out;
        for (auto* item : screen->bar()->items())
            if (item->kind() == ui::BarButtonItem::Kind::Title) out << item->title();
        return out;
    }
    // The count runs over everything the server has logged since it started, not since the last
    // open. Tests therefore compare it with an earlier count or with a known total.
    int placeRequests() const {
        int n = 0;
        for (const auto& r : server->requests())
            if (r.path == "/uds/GlocalSearch") ++n;
        return n;
    }
    // Buttons are found by their category's query text, not by their label: "hotel" finds the
    // button whose badge reads "Hotels". The result is null when the current airport's row has no
    // such category.
    ActionView* button(const char* query) const {
        for (ActionView* b : screen->fullMap()->sView()->buttons())
            if (b->catgryObj().query == QLatin1String(query)) return b;
        return nullptr;
    }
    // A person's tap on the category's button: the row scrolled to show it whole
    // (as a drag of the row does), then a click at the button through the window.
    void clickButton(const char* query) {
        ActionView* b = button(query);
        ASSERT_NE(b, nullptr) << query;
        // A popover on show takes the clicks outside it: the person closes it first.
        if (!ui::PopoverController::visiblePopovers().isEmpty()) {
            // The key goes to the native window, not to a widget, so it takes the same way as a
            // real key press and the popover on show gets to handle it.
            QTest::keyClick(screen->view()->window()->windowHandle(), Qt::Key_Escape);
            settle();
        }
        CategoryScrollView* row = screen->fullMap()->sView();
        // The button's geometry is in the row's content, so the scrolling is subtracted to get its
        // place on show. With an offset of 115, a button at 125 appears at 10.
        const int left = b->geometry().left() - int(std::lround(row->contentOffset()));
        // The row is moved only when the button is cut off at either side, so a scroll position
        // set by a test survives if the button is already whole. The clamp keeps the offset
        // between 0 and the last full page, and needs content at least as wide as the row, since
        // std::clamp is undefined when its upper bound is below its lower one.
        if (left < 0 || left + b->width() > row->width())
            row->setContentOffset(
                std::clamp(b->geometry().left(), 0, row->contentSize().width() - row->width()));
        settle();
        // The click goes to the inner push button of the category view. It is looked up after the
        // scrolling has settled, so that the click lands where the button now is.
        auto* face = b->findChild<QAbstractButton*>();
        ASSERT_NE(face, nullptr);
        ASSERT_NO_FATAL_FAILURE(jltest::clickInWindow(face));
        settle();
    }
    // Clicks the button and then waits up to ten seconds until the map is neither parsing nor
    // searching. For a category that searches nothing the wait ends at once. Use clickButton
    // instead when a test must look at the screen while the answer is still on its way.
    void tap(const char* query) {
        ASSERT_NO_FATAL_FAILURE(clickButton(query));
        FullMapView* m = screen->fullMap();
        ASSERT_TRUE(runMainLoopUntil([&] { return !m->isParse() && !m->runningSearches(); }, 10));
    }
    // Where the last place search was centred ("lat,lon" as sent).
    QString lastSearchCentre() const {
        // Each matching request overwrites the one before, so the last one wins; the text stays
        // empty if there was no search. Full decoding turns an escaped comma back into a plain
        // one, so the result can be compared with "lat,lon".
        QString centre;
        for (const auto& r : server->requests())
            if (r.path == "/uds/GlocalSearch")
                centre = QUrlQuery(QString::fromStdString(r.query))
                             .queryItemValue("sll", QUrl::FullyDecoded);
        return centre;
    }
    // Formats a coordinate with the places code's own number formatting, so a comparison with the
    // sent text does not fail over a different number of digits.
    static QString centreText(const map::Coordinate& c) {
        return places::coordinateText(c.latitude) + "," + places::coordinateText(c.longitude);
    }
    // Counts the place pins only. The map's annotations also include others, such as the aircraft,
    // which the cast filters out.
    int pins() const {
        int n = 0;
        for (const auto& a : screen->fullMap()->map()->annotations())
            if (std::dynamic_pointer_cast<PlaceMark>(a)) ++n;
        return n;
    }

    // Null until the first open, and replaced by each later one. After donebutAction it still
    // points at the closed screen until open sets it again, so nothing should be read through it
    // in between.
    ShowFullMapView* screen = nullptr;
};

TEST_F(FullMap, TheVariantFollowsTheSystemVersionStrictlyAboveFour) {
    const std::pair<double, const char*> cases[] = {
        {3.2, "ShowFullMapView"}, {4.0, "ShowFullMapView"}, {4.1, "ShowFullMapView_4"}};
    for (const auto& [version, name] : cases) {
        // The version has to be set before open, because the variant is chosen while the screen is
        // being opened. 4.0 is the boundary case: it still gets the older screen, and 4.1 gets the
        // newer one.
        DeviceProfile::current().systemVersion = version;
        open(0);
        EXPECT_EQ(screenClassName(screen), name) << version;
        screen->donebutAction();
    }
}

TEST_F(FullMap, OpenedOnTheArrivalAirportShowsItCloseUpWithItsStarAndTheBar) {
    RecentAirports lhr;
    lhr.AirportCode = "LHR";
    // LHR is saved as a favourite before the screen opens, so the star has to come up as
    // "removeAction" from the stored favourites and not from a click.
    services().favouriteAirports().saveFavesAirport(lhr, 1);
    open(2);
    EXPECT_EQ(screen->segment()->selectedSegmentIndex(), 2);
    EXPECT_EQ(screen->segment()->titleForSegmentAtIndex(2), "LHR Airport");
    const map::CoordinateRegion r = screen->fullMap()->map()->region();
    EXPECT_NEAR(r.center.latitude, 51.4706, 1e-3);
    // The smaller of the two spans is compared, because the map is not square and the other
    // direction shows more than the 0.04 degrees.
    EXPECT_NEAR(std::min(r.span.latitudeDelta, r.span.longitudeDelta), 0.04, 1e-3);
    ASSERT_NE(star(), nullptr);
    EXPECT_EQ(star()->objectName(), "removeAction") << "LHR is a favourite";
    QWidget* bar = screen->fullMap()->bottomBar();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->geometry(), QRect(0, 548, 680, 116));
    EXPECT_EQ(screen->bar()->width(), 655);

    // The whole flight: "Flight Path", no star, the bar parked and hidden.
    screen->donebutAction();
    open(0);
    EXPECT_EQ(screen->segment()->selectedSegmentIndex(), 1);
    EXPECT_EQ(star(), nullptr);
    EXPECT_FALSE(screen->fullMap()->bottomBar()->isVisible());
    // Here the bar's top lies at 724, below the lower end of the landscape map container (706 in
    // the pane), where on an airport it lies at 548. Both the place and the hidden state belong to
    // a parked bar.
    EXPECT_EQ(screen->fullMap()->bottomBar()->y(), 724);
    turn(O::Portrait);
    EXPECT_EQ(screen->bar()->width(), 728);
    EXPECT_EQ(screen->fullMap()->map()->size(), QSize(728, 918));
}

// Rows at the pane's lower edge that show the pane's own white instead of the screen.
int whiteRowsAtTheBottom(QWidget* pane) {
    // Grabs the pane and walks up from its last row until a row holds a pixel that is not pure
    // white. An image that is white throughout gives its full height, and 0 means the screen
    // paints right down to the edge.
    const QImage image = pane->grab().toImage();
    int rows = 0;
    for (int y = image.height() - 1; y >= 0; --y, ++rows) {
        bool white = true;
        for (int x = 0; x < image.width() && white; ++x)
            white = image.pixel(x, y) == qRgb(255, 255, 255);
        if (!white) break;
    }
    return rows;
}

TEST_F(FullMap, TheScreenHasItsFrameAndItsMapReachesThePanesLowerEdge) {
    struct Case {
        bool portrait;
        int ticket;
        QRect frame, container;
    };
    // The container ends lower than the screen's frame: 44 + 918 = 962 against 953 in portrait,
    // and 44 + 662 = 706 against 697 in landscape. The map thus goes 9 points past the frame to
    // meet the pane's lower edge.
    const Case cases[] = {{true, 0, {0, 0, 728, 953}, {0, 44, 728, 918}},
                          {true, 2, {0, 0, 728, 953}, {0, 44, 728, 918}},
                          {false, 0, {0, 0, 680, 697}, {0, 44, 680, 662}},
                          {false, 1, {0, 0, 680, 697}, {0, 44, 680, 662}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "portrait " << c.portrait << " ticket " << c.ticket);
        if (!shell) openShell(c.portrait);
        turn(c.portrait ? O::Portrait : O::LandscapeLeft);
        // The screen is opened directly and not through open, because open reports the orientation
        // at once and the frame before that report could then not be checked.
        screen = openFullMapView(right(), services(), usToGb(), c.ticket);
        // Loaded, before the first orientation report: the frame for landscape.
        EXPECT_EQ(screen->viewFrame(), QRect(0, 0, 680, 686));
        screen->shouldAutorotateToInterfaceOrientation(c.portrait ? O::Portrait : O::LandscapeLeft);
        settle();
        EXPECT_EQ(screen->viewFrame(), c.frame);
        EXPECT_EQ(screen->mapContainer()->geometry(), c.container);
        QWidget* pane = screen->view()->parentWidget();
        // QRect::bottom() is top + height - 1, so 1 is added to get the edge: 44 + 918 - 1 + 1 =
        // 962, which has to be the pane's height.
        EXPECT_EQ(c.container.bottom() + 1, pane->height());
        EXPECT_EQ(whiteRowsAtTheBottom(pane), 0);
        screen->donebutAction();
        settle();
    }
}

TEST_F(FullMap, TheStarAddsAndRemovesTheShownAirport) {
    open(1);
    auto& favourites = services().favouriteAirports();
    // Ticket 1 shows JFK, which is not a favourite yet, so the star offers to save. star() is
    // asked again before each click because the click changes the star's kind, and flag() has to
    // follow the stored favourites.
    ASSERT_EQ(star()->objectName(), "saveAction");
    QTest::mouseClick(star(), Qt::LeftButton);
    EXPECT_TRUE(favourites.checkFavsAirport("JFK"));
    EXPECT_EQ(screen->flag(), 1);
    ASSERT_EQ(star()->objectName(), "removeAction");
    QTest::mouseClick(star(), Qt::LeftButton);
    EXPECT_FALSE(favourites.checkFavsAirport("JFK"));
    EXPECT_EQ(screen->flag(), 0);
}

TEST_F(FullMap, TheSegmentsSwitchBetweenAirportsAndThePath) {
    open(0);
    choose(0);
    EXPECT_EQ(screen->selectedSegment(), 0);
    EXPECT_TRUE(screen->isAirportSelected());
    EXPECT_NE(star(), nullptr);
    EXPECT_NEAR(screen->fullMap()->map()->region().center.latitude, 40.6398, 1e-3);
    choose(1);
    EXPECT_FALSE(screen->isAirportSelected());
    EXPECT_EQ(star(), nullptr);
    // The overlays hold the drawn flight path, so finding any here proves that the way back from
    // an airport draws it again.
    EXPECT_FALSE(screen->fullMap()->map()->overlays().isEmpty()) << "the path is back";
}

// A segment change gives the toolbar's control its segment and keeps the views
// that stay (the control, "Back", "Map Style", a star of the same kind): none is
// made again, and the toolbar shows what a screen opened on that segment shows.
TEST_F(FullMap, ASegmentChangeKeepsTheToolbarsViewsAndShowsWhatANewToolbarShows) {
    std::map<int, QImage> opened;  // by segment: the toolbar of a screen opened on it
    for (int ticket : {0, 1, 2}) {
        open(ticket);
        // The picture is filed under the segment and not the ticket, since the two differ: ticket
        // 0 is stored under 1 and ticket 1 under 0. The three tickets together fill all three
        // segments that the loop below looks up.
        opened[screen->selectedSegment()] = screen->bar()->grab().toImage();
        screen->donebutAction();
        settle();
    }
    open(0);
    // Finds the view the toolbar made for a titled item. The pointers are kept and compared later,
    // which shows that the same widget is still in use and not just an equal one.
    auto viewFor = [&](const QString& title) -> QWidget* {
        for (auto* item : screen->bar()->items())
            if (item->title() == title) return screen->bar()->viewForItem(item);
        return nullptr;
    };
    ui::SegmentedControl* control = screen->segment();
    QWidget* back = viewFor("Back");
    QWidget* style = viewFor("Map Style");
    ASSERT_NE(back, nullptr);
    ASSERT_NE(style, nullptr);
    QWidget* shownStar = nullptr;
    // Starting on segment 1, this order covers path to airport, airport to airport and airport to
    // path. The star has to be the same widget even after the path, where it was not shown.
    for (int segment : {0, 2, 1, 0, 1, 2}) {
        SCOPED_TRACE(segment);
        choose(segment);
        EXPECT_EQ(screen->segment(), control);
        EXPECT_EQ(viewFor("Back"), back);
        EXPECT_EQ(viewFor("Map Style"), style);
        if (segment != 1) {
            ASSERT_NE(star(), nullptr);
            if (!shownStar) shownStar = star();
            EXPECT_EQ(star(), shownStar) << "a star of the same kind";
        }
        // The pictures are compared pixel by pixel, so a toolbar updated in place has to look
        // exactly like one built fresh for that segment, including the spacing and the selected
        // title.
        EXPECT_EQ(screen->bar()->grab().toImage(), opened[segment]);
    }
    // LHR starred: a star of the other kind is made, and kept for LHR; JFK's is
    // of the first kind again.
    QTest::mouseClick(star(), Qt::LeftButton);
    settle();
    QWidget* favourite = star();
    EXPECT_NE(favourite, shownStar);
    EXPECT_EQ(favourite->objectName(), "removeAction");
    // The loop ended on segment 2, so it was LHR that the click starred. Going over the path and
    // back has to bring back the same "remove" star.
    choose(1);
    choose(2);
    EXPECT_EQ(star(), favourite);
    choose(0);
    EXPECT_EQ(star()->objectName(), "saveAction");
}

TEST_F(FullMap, BeforeFourOneARouteTouchOpensTheAirlineAtTwentyPointsNotTwentyOne) {
    DeviceProfile::current().systemVersion = 4.0;
    open(0);
    auto plane = std::make_shared<FlightAnotation>();
    plane->setCoordinate({45, -40});
    // The aircraft is put in as the selected one by hand, and the touch is passed straight to
    // returnToRootView, so the distance from the aircraft is known to the point.
    screens.selectedFlightAnotation = plane;
    map::MapView* map = screen->fullMap()->map();
    const QPointF at = map->convertCoordinate(plane->coordinate());
    screen->fullMap()->returnToRootView(at + QPointF(21, 0));
    EXPECT_EQ(screen->airLinePop(), nullptr);
    // The limit applies to each axis on its own and includes 20: an offset of (20, 20) opens the
    // airline although it is about 28 points away in a straight line, while (21, 0) does not.
    screen->fullMap()->returnToRootView(at + QPointF(20, 20));
    ASSERT_NE(screen->airLinePop(), nullptr);
    EXPECT_EQ(screen->airLinePop()->popoverContentSize(), QSize(320, 416));
}

TEST_F(FullMap, TheStylePopoverStaysAndMovesWithTheRotation) {
    open(0);
    screen->settingAction();
    ASSERT_NE(screen->settingPop(), nullptr);
    EXPECT_EQ(screen->settingPop()->popoverContentSize(), QSize(320, 210));
    EXPECT_EQ(screen->settingPopRect(), QRect(565, 0, 100, 40));
    // The style is stored first and then backToRoot is called, because the screen reads the choice
    // from the user defaults. Here 3 stands for Hybrid, and the popover has to stay open after the
    // change.
    UserDefaults::standard().setInteger(kSelectMapStyleKey, 3);
    // The method is called by its name through Qt's meta-object system. If it were renamed, this
    // would still compile and fail only at run time, through the map type checked next.
    QMetaObject::invokeMethod(screen, "backToRoot");
    EXPECT_EQ(screen->fullMap()->map()->mapType(), map::MapType::Hybrid);
    ASSERT_NE(screen->settingPop(), nullptr);
    turn(O::Portrait);
    // The popover is moved after the rotation, so the main loop runs for a while before its new
    // anchor is read. The anchor goes from x 565 in landscape to 640 in portrait.
    runMainLoopFor(0.3);
    EXPECT_EQ(screen->settingPopRect(), QRect(640, 0, 100, 40));
    EXPECT_TRUE(screen->settingPop()->isPopoverVisible());
}

TEST_F(FullMap, TheBarHoldsTwelveButtonsAtAUsAirportElevenElsewhereAndSnapsByWholeButtons) {
    open(1);
    CategoryScrollView* row = screen->fullMap()->sView();
    EXPECT_EQ(row->buttons().size(), 12);
    EXPECT_EQ(row->buttons()[1]->geometry(), QRect(125, 20, 115, 50));
    choose(2);
    EXPECT_EQ(row->buttons().size(), 11);
    EXPECT_EQ(row->contentSize().width(), 115 * 11);
    // Buttons are 115 wide, so the row snaps to the nearest multiple of 115 and the turning point
    // is at 172.5: 170 / 115 is about 1.48 and goes back to 115, while 173 / 115 is about 1.50 and
    // goes on to 230.
    const std::pair<double, double> cases[] = {{170, 115}, {173, 230}};
    for (const auto& [from, to] : cases) {
        row->setContentOffset(from);
        row->decisionMake();
        // The row slides to its place, so the offset is read only after 0.6 s; read at once it
        // could still be on its way.
        runMainLoopFor(0.6);
        EXPECT_DOUBLE_EQ(row->contentOffset(), to) << from;
    }
}

TEST_F(FullMap, PlacesAddUpWeatherAsksNothingAndAPanSearchesAfterOneSecond) {
    startStandin();
    open(1);
    tap("hotel");
    EXPECT_EQ(placeRequests(), 1);
    const int first = int(screen->fullMap()->ListOfPlaces()->size());
    ASSERT_GT(first, 0);
    EXPECT_EQ(pins(), first);
    EXPECT_TRUE(titles().contains("List"));
    EXPECT_TRUE(screen->badge()->isVisible());
    // The same category again: only new places join.
    tap("hotel");
    EXPECT_EQ(placeRequests(), 2);
    EXPECT_EQ(int(screen->fullMap()->ListOfPlaces()->size()), first);

    // A pan: 0.02 degrees from the last place searches nothing, 0.04 once, 1.0 s later.
    map::MapView* map = screen->fullMap()->map();
    // The distance of a pan is measured from the last place in the list, so the test moves the map
    // relative to that place's latitude and leaves the longitude as it was.
    const double lat = places::placeLatitude(screen->fullMap()->ListOfPlaces()->last());
    map->setCenterCoordinate({lat + 0.02, map->centerCoordinate().longitude});
    // Waiting 1.2 s goes past the 1.0 s delay, so a search started by the small pan would have
    // been counted by now.
    runMainLoopFor(1.2);
    EXPECT_EQ(placeRequests(), 2);
    map->setCenterCoordinate({lat + 0.04, map->centerCoordinate().longitude});
    runMainLoopFor(0.5);
    EXPECT_EQ(placeRequests(), 2) << "not before 1.0 s";
    // The half second above shows that the search waits; this shows that it does come, and that
    // the count reaches exactly 3.
    ASSERT_TRUE(runMainLoopUntil([&] { return placeRequests() == 3; }, 5));

    // Weather opens its popover and asks the places search nothing.
    tap("weather");
    EXPECT_EQ(placeRequests(), 3);
    ASSERT_NE(screen->arrivalPop(), nullptr);
    EXPECT_EQ(screen->arrivalPop()->arrowDirection(), ui::PopoverArrowDirectionDown);
    EXPECT_EQ(screen->cursorPos(), QRect(62, 620, 10, 10));  // the weather button's middle
    EXPECT_FALSE(titles().contains("List"));
    EXPECT_FALSE(screen->badge()->isVisible());
}

TEST_F(FullMap, SearchesGoToTheRegionAtTheFirstTapThenTheAirportOrThePannedCentre) {
    startStandin();
    open(1);
    map::MapView* map = screen->fullMap()->map();
    // The first tap: the region's centre, wherever the user moved it.
    const map::Coordinate moved{40.65, -73.76};
    map->setCenterCoordinate(moved);
    tap("hotel");
    // The sent centre is compared with what the map reports and not with the coordinate passed to
    // it, as the map may settle on a slightly different centre.
    EXPECT_EQ(lastSearchCentre(), centreText(map->centerCoordinate()));
    const QString first = lastSearchCentre();

    // A small move searches nothing, and the next tap keeps the centre.
    const double lat = places::placeLatitude(screen->fullMap()->ListOfPlaces()->last());
    // The map has moved but not far enough for a search of its own, so "coffee" still searches
    // around the centre that "hotel" used and not around the one now on show.
    map->setCenterCoordinate({lat + 0.01, moved.longitude + 0.02});
    runMainLoopFor(1.2);
    EXPECT_EQ(placeRequests(), 1);
    tap("coffee");
    EXPECT_EQ(placeRequests(), 2);
    EXPECT_EQ(lastSearchCentre(), first);

    // After a segment change: the airport's own coordinates.
    choose(2);
    tap("hotel");
    // This is the flight's own text for LHR, digit for digit, so the centre comes from the airport
    // and not from the map's region.
    EXPECT_EQ(lastSearchCentre(), "51.4706,-0.461941");

    // A pan far enough searches 1.0 s later around the new centre.
    const double last = places::placeLatitude(screen->fullMap()->ListOfPlaces()->last());
    map->setCenterCoordinate({last + 0.04, -0.45});
    // Taking the count after the move is still in time: the search starts only when the main loop
    // runs, a second later.
    const int before = placeRequests();
    ASSERT_TRUE(runMainLoopUntil([&] { return placeRequests() == before + 1; }, 5));
    EXPECT_EQ(lastSearchCentre(), centreText(map->centerCoordinate()));

    // The departure pin's callout shows that airport with its star, and the next
    // search is near it.
    auto pin = std::make_shared<Circle>(map::Coordinate{40.63980103, -73.77890015});
    pin->airportName = "John F Kennedy International";
    // isSource marks the pin as the departure airport, so its callout has to lead to segment 0.
    // Until now the screen was on segment 2, which makes the change visible.
    pin->isSource = true;
    map->addAnnotation(pin);
    map->selectAnnotation(pin);
    settle();
    ASSERT_FALSE(map->calloutAccessoryFrame().isEmpty());
    // Clicks the middle of the callout's accessory through the window, as a person would. The
    // frame is checked to be non-empty first, since an empty one would give a meaningless point.
    ASSERT_NO_FATAL_FAILURE(
        jltest::clickInWindow(map, map->calloutAccessoryFrame().center().toPoint()));
    settle();
    EXPECT_EQ(screen->selectedSegment(), 0);
    EXPECT_EQ(screen->segment()->selectedSegmentIndex(), 0);
    EXPECT_NE(star(), nullptr);
    EXPECT_NEAR(map->centerCoordinate().latitude, 40.6398, 1e-3);
    tap("coffee");
    EXPECT_EQ(lastSearchCentre(), "40.63980103,-73.77890015");
}

TEST_F(FullMap, InformationPopoversPointDownAtTheirButtonsInBothOrientations) {
    startStandin();
    struct Case {
        const char* query;
        QRect portrait, landscape;
    };
    // "Tweets" has to stay last: after the loop its popover is the one still open, and the checks
    // on the posts read their controller from it.
    const Case cases[] = {{"weather", {50, 870, 10, 10}, {50, 620, 10, 10}},
                          {"delay", {150, 870, 10, 10}, {150, 620, 10, 10}},
                          {"info", {610, 870, 10, 10}, {630, 620, 10, 10}},
                          {"Tweets", {495, 870, 10, 10}, {495, 620, 10, 10}}};
    for (bool portrait : {true, false}) {
        // In the first round there is no shell yet, and open builds it in portrait. Only the
        // second round has something to turn.
        if (shell) turn(portrait ? O::Portrait : O::LandscapeLeft);
        open(1, portrait);
        // The map moved away first: posts are still those near the airport.
        map::MapView* map = screen->fullMap()->map();
        map->setCenterCoordinate({40.70, -73.70});
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.query << " portrait " << portrait);
            tap(c.query);
            ASSERT_NE(screen->arrivalPop(), nullptr);
            EXPECT_EQ(screen->arrivalPop()->arrowDirection(), ui::PopoverArrowDirectionDown);
            EXPECT_EQ(screen->arrivalPop()->popoverContentSize(), QSize(320, 416));
            // Down at the middle of the button.
            EXPECT_EQ(screen->cursorPos().y(), (portrait ? c.portrait : c.landscape).y());
            const ActionView* b = button(c.query);
            ASSERT_NE(b, nullptr);
            CategoryScrollView* row = screen->fullMap()->sView();
            // cursorPos is a 10 by 10 rectangle, so x + 5 is its middle. The button's middle is
            // worked out from where the row is now: its place in the view, plus the button's
            // centre, less the scrolling. A button centred at 67 with no scrolling gives x = 62
            // when the row starts at 0.
            EXPECT_EQ(screen->cursorPos().x() + 5, row->mapTo(screen->view(), QPoint(0, 0)).x() +
                                                       b->geometry().center().x() -
                                                       int(row->contentOffset()));
            // No place search may be sent, neither by these categories nor by the earlier move of
            // the map, since no place category has been chosen.
            EXPECT_EQ(placeRequests(), 0);
        }
        auto* nav =
            qobject_cast<ui::NavigationController*>(screen->arrivalPop()->contentViewController());
        ASSERT_NE(nav, nullptr);
        auto* posts = qobject_cast<TweetListViewController*>(nav->topViewController());
        ASSERT_NE(posts, nullptr);
        // The map was moved to 40.70, -73.70 before the taps, so these values can only come from
        // the airport.
        EXPECT_DOUBLE_EQ(posts->latitude(), 40.63980103);
        EXPECT_DOUBLE_EQ(posts->longitude(), -73.77890015);
        screen->donebutAction();
        settle();
    }
}

// The weather popover's forecast, in both orientations, as the answer's forecast
// days show it and as the weather feed does: its table ends inside the popover,
// under its navigation bar, so the last row scrolls into view whole.
TEST_F(FullMap, TheWeatherPopoversLastRowScrollsIntoView) {
    startStandin();
    for (bool answerDays : {true, false}) {
        // The answer's departure airport, with a week of forecast days or none
        // (then the weather feed gives its forecast).
        auto jfk = std::make_shared<AggregatedAirport>();
        jfk->AirportCode = "JFK";
        jfk->Name = "John F Kennedy International";
        jfk->City = "New York";
        jfk->CountryCode = "US";
        jfk->Latitude = "40.63980103";
        jfk->Longitude = "-73.77890015";
        jfk->Temperature = "35.0";
        if (answerDays) {
            WeatherDayForecastList days;
            for (const char* name :
                 {"Today", "Saturday", "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday"}) {
                auto day = std::make_shared<WeatherDayForecast>();
                day->Day = name;
                day->Forecast = "Light rain. Highs around 41. South winds 8 to 19 mph.";
                days << day;
            }
            jfk->WeatherDayForecast = days;
        }
        StatusReply answer;
        *answer.AggregatedAirportObjects = {jfk};
        // The answer has to be in place before the screen opens and asks for the weather, so it is
        // set once for both orientations that follow.
        services().status().setAnswer(answer);
        for (bool portrait : {false, true}) {
            SCOPED_TRACE(testing::Message() << (answerDays ? "answer's days" : "feed") << ", "
                                            << (portrait ? "portrait" : "landscape"));
            if (shell) turn(portrait ? O::Portrait : O::LandscapeLeft);
            open(1, portrait);
            tap("weather");
            ASSERT_NE(screen->arrivalPop(), nullptr);
            auto* nav = qobject_cast<ui::NavigationController*>(
                screen->arrivalPop()->contentViewController());
            ASSERT_NE(nav, nullptr);
            ui::ViewController* weather = nav->topViewController();
            ui::TableView* table = nullptr;
            // The controller's type tells where the forecast comes from: WeatherInfo shows the
            // answer's own days and TWeatherInfo the feed. Each branch checks that it matches the
            // round; if neither fits, table stays null and the test stops below.
            if (auto* w = qobject_cast<WeatherInfo*>(weather)) {
                EXPECT_TRUE(answerDays);
                table = w->myTable();
            } else if (auto* t = qobject_cast<TWeatherInfo*>(weather)) {
                EXPECT_FALSE(answerDays);
                // The feed's table exists only after its answer has arrived, so the test waits for
                // it. On a timeout the alerts shown so far are printed, as they may tell why.
                ASSERT_TRUE(runMainLoopUntil([&] { return t->myTable() != nullptr; }, 10))
                    << alertMessages().join(",").toStdString();
                table = t->myTable();
            }
            ASSERT_NE(table, nullptr);
            settle();
            const int sections = table->numberOfSections();
            ASSERT_GT(sections, 0);
            // Index of the very last row: the last section and its last row, both counted from 0.
            // The check after it catches an empty last section, which would give row -1.
            const ui::IndexPath last{sections - 1, table->numberOfRowsInSection(sections - 1) - 1};
            ASSERT_GE(last.row, 0);
            // Scrolled as far down as it goes, as a person's wheel does.
            table->scrollToRowAtIndexPath(last, ui::TableView::ScrollPosition::Bottom, false);
            settle();
            // The cell is asked for after the scrolling has settled, so that its position is the
            // final one.
            ui::TableViewCell* cell = table->cellForRowAtIndexPath(last);
            ASSERT_NE(cell, nullptr);
            QWidget* top = screen->view()->window();
            QWidget* shown = weather->view();
            // Both rectangles are turned into coordinates of the top window, because the cell and
            // the popover's view have different parents and could not be compared otherwise.
            const QRect inside(shown->mapTo(top, QPoint(0, 0)), shown->size());
            const QRect row(cell->mapTo(top, QPoint(0, 0)), cell->size());
            EXPECT_TRUE(inside.contains(row))
                << "row " << row.y() << "-" << row.bottom() << ", the popover shows " << inside.y()
                << "-" << inside.bottom();
            // The point lies 3 above the cell's lower edge. This finds a last row that is inside
            // the popover by its geometry but whose lower part is covered by another widget.
            EXPECT_TRUE(jltest::clickReaches(cell, QPoint(cell->width() / 2, cell->height() - 3)));
            screen->donebutAction();
            settle();
        }
    }
}

// other items, whatever the airports' codes.
TEST_F(FullMap, TheAirportSegmentsShowTheirTitlesWhole) {
    // The second pair is there for its width: M and W are wide letters, so titles that fit for
    // "JFK" and "LHR" may still be too long for "MSP" and "MWM".
    const std::pair<const char*, const char*> codes[] = {{"JFK", "LHR"}, {"MSP", "MWM"}};
    for (const auto& [from, to] : codes) {
        SCOPED_TRACE(from);
        auto f = usToGb();
        f->AirportCode = QString::fromLatin1(from);
        f->DAirportCode = QString::fromLatin1(to);
        open(1, false, f);
        ui::SegmentedControl* c = screen->segment();
        ASSERT_NE(c, nullptr);
        const QFontMetrics metrics(c->font());
        // Each title has to fit its segment with 8 points to spare, measured with the control's
        // own font. A segment 100 wide may hold a title of up to 92.
        for (int i = 0; i < c->numberOfSegments(); ++i)
            EXPECT_LE(metrics.horizontalAdvance(c->titleForSegmentAtIndex(i)),
                      c->rectForSegment(i).width() - 8)
                << c->titleForSegmentAtIndex(i).toStdString();
        const QRect control(c->mapTo(screen->view(), QPoint(0, 0)), c->size());
        for (auto* item : screen->bar()->items()) {
            QWidget* v = item->customView();
            // Only visible custom views other than the control itself are compared with it; titled
            // items have no custom view and are passed over here.
            if (!v || v == c || !v->isVisible()) continue;
            EXPECT_FALSE(
                QRect(v->mapTo(screen->view(), QPoint(0, 0)), v->size()).intersects(control));
        }
        screen->donebutAction();
        settle();
    }
}

// Every view of the toolbar lies inside the bar and the pane, beside the others,
// in both orientations, with and without a chosen category (which adds "List"),
// for short and wide airport codes alike.
TEST_F(FullMap, TheToolbarsViewsFitTheBarWithAndWithoutACategory) {
    startStandin();
    const std::pair<const char*, const char*> codes[] = {{"JFK", "LHR"}, {"MSP", "MWM"}};
    for (bool portrait : {false, true})
        for (const auto& [from, to] : codes)
            for (const char* category : {"", "hotel"}) {
                SCOPED_TRACE(testing::Message()
                             << (portrait ? "portrait " : "landscape ") << from << " " << category);
                auto f = usToGb();
                f->AirportCode = QString::fromLatin1(from);
                f->DAirportCode = QString::fromLatin1(to);
                if (!shell) openShell(portrait);
                turn(portrait ? O::Portrait : O::LandscapeLeft);
                open(1, portrait, f);
                // An empty category stands for no tap at all, so the same body checks the toolbar
                // both without and with "List".
                if (*category) tap(category);
                ASSERT_EQ(titles().contains("List"), *category != 0);
                ui::Toolbar* bar = screen->bar();
                QWidget* pane = screen->view()->parentWidget();
                QList<QRect> seen;
                for (auto* item : bar->items()) {
                    // viewForItem gives the widget of titled items as well as custom ones, so
                    // "Back", "Map Style" and "List" are measured too. Items with no view or a
                    // hidden one take no part.
                    QWidget* v = bar->viewForItem(item);
                    if (!v || !v->isVisible()) continue;
                    const QRect r(v->mapTo(bar, QPoint(0, 0)), v->size());
                    EXPECT_TRUE(bar->rect().contains(r))
                        << item->title().toStdString() << " at " << r.x() << "+" << r.width()
                        << " in a bar " << bar->width() << " wide";
                    EXPECT_TRUE(
                        pane->rect().contains(QRect(v->mapTo(pane, QPoint(0, 0)), v->size())))
                        << item->title().toStdString() << " in a pane " << pane->width() << " wide";
                    // Each view is compared with those before it, so every pair is checked once.
                    // Both are in the bar's coordinates.
                    for (const QRect& other : seen) EXPECT_FALSE(other.intersects(r));
                    seen << r;
                }
                screen->donebutAction();
                settle();
            }
}

// After the category bar has been scrolled an information popover still points
// at the button that opened it, in both orientations.
TEST_F(FullMap, InformationPopoversPointAtTheirButtonsAfterTheBarScrolled) {
    startStandin();
    const char* const cases[] = {"delay", "Tweets", "info"};
    for (bool portrait : {false, true}) {
        if (shell) turn(portrait ? O::Portrait : O::LandscapeLeft);
        open(1, portrait);
        CategoryScrollView* row = screen->fullMap()->sView();
        for (const char* query : cases) {
            SCOPED_TRACE(testing::Message() << query << " portrait " << portrait);
            // The popover of the round before is closed first, so that the row can be scrolled
            // with nothing on show and the popover checked later is a new one.
            if (screen->arrivalPop()) screen->arrivalPop()->dismissAsUser();
            settle();
            ActionView* b = button(query);
            ASSERT_NE(b, nullptr);
            // The row scrolled to show the button some 200 points from its left end.
            row->setContentOffset(std::max(0, b->geometry().left() - 200));
            settle();
            tap(query);
            settle();
            ASSERT_NE(screen->arrivalPop(), nullptr);
            // Where the row shows the button now: its place in the row, less the
            // row's scrolling.
            const int left = row->mapTo(screen->view(), QPoint(0, 0)).x() + b->geometry().left() -
                             int(row->contentOffset());
            const int x = screen->cursorPos().center().x();
            // The arrow may point anywhere on the button, not just at its middle. The last column
            // is left + width - 1, so a 115-wide button at 200 allows 200 to 314.
            EXPECT_GE(x, left);
            EXPECT_LE(x, left + b->width() - 1);
        }
        screen->donebutAction();
        settle();
    }
}

// The aircraft's callout opens its airline's popover beside it, not over it.
TEST_F(FullMap, TheAirlinePopoverOpensBesideTheAircraftsCallout) {
    for (bool portrait : {false, true}) {
        SCOPED_TRACE(portrait ? "portrait" : "landscape");
        if (shell) turn(portrait ? O::Portrait : O::LandscapeLeft);
        open(0, portrait);
        map::MapView* map = screen->fullMap()->map();
        // The aircraft is looked up among the map's own annotations, so the flight has to be in
        // the air, as usToGb makes it.
        std::shared_ptr<map::Annotation> plane;
        for (const auto& a : map->annotations())
            if (std::dynamic_pointer_cast<FlightAnotation>(a)) plane = a;
        ASSERT_NE(plane, nullptr);
        // A click on the aircraft shows its callout and opens its airline.
        map::AnnotationView* aircraft = map->viewForAnnotation(plane);
        ASSERT_NE(aircraft, nullptr);
        ASSERT_NO_FATAL_FAILURE(jltest::clickInWindow(map, aircraft->frame().center().toPoint()));
        settle();
        ASSERT_FALSE(map->calloutFrame().isEmpty());
        ASSERT_NE(screen->airLinePop(), nullptr);
        QWidget* panel = screen->airLinePop()->panel();
        ASSERT_NE(panel, nullptr);
        QWidget* top = map->window();
        // The callout's frame has fractions; toAlignedRect rounds it outwards, so even a partial
        // overlap with the popover counts. Both rectangles are in window coordinates.
        const QRect callout(map->mapTo(top, map->calloutFrame().toAlignedRect().topLeft()),
                            map->calloutFrame().toAlignedRect().size());
        const QRect popover(panel->mapTo(top, QPoint(0, 0)), panel->size());
        EXPECT_FALSE(popover.intersects(callout))
            << "popover " << popover.x() << "," << popover.y() << " " << popover.width() << "x"
            << popover.height() << "; callout " << callout.x() << "," << callout.y();
        screen->airLinePop()->dismissAsUser();
        screen->donebutAction();
        settle();
    }
}

TEST_F(FullMap, AnEmptyAnswerAlertsOnceAndKeepsThePlaces) {
    startStandin();
    open(1);
    tap("hotel");
    // A copy of the list, not the pointer, so that the comparison after the failed search is made
    // with the places as they were.
    const QList<QVariantMap> before = *screen->fullMap()->ListOfPlaces();
    ASSERT_FALSE(before.isEmpty());
    auto& places = standin::PlacesService::on(*server);
    places.setFixture(QByteArray());
    places.setMode(standin::PlacesService::Mode::Fixture);
    tap("hotel");
    // The alert is compared with the string table's key; the exact list also shows that it came up
    // just once.
    EXPECT_EQ(alertMessages(), QStringList({"Network Unavailable"}));
    EXPECT_EQ(*screen->fullMap()->ListOfPlaces(), before);
    EXPECT_EQ(pins(), before.size());
}

TEST_F(FullMap, TheListPopoverShowsTheFoundPlaces) {
    startStandin();
    open(1);
    tap("hotel");
    screen->displayPlaceList();
    ASSERT_NE(screen->listPop(), nullptr);
    EXPECT_EQ(screen->listPop()->popoverContentSize(), QSize(320, 416));
    // "Map Style" while the list shows closes the list only.
    screen->settingAction();
    EXPECT_EQ(screen->listPop(), nullptr);
    // The style popover has not opened: with the list on show, the first press of "Map Style" is
    // used up by closing the list.
    EXPECT_EQ(screen->settingPop(), nullptr);
}

// The toolbar's "List" and the category's badge follow the category: a tap shows
// them at once (before the places arrive), a segment change takes both away, and
// neither comes back with a rotation.
TEST_F(FullMap, ListAndBadgeFollowTheTapAndGoWithTheSegment) {
    startStandin();
    open(1);
    auto& places = standin::PlacesService::on(*server);
    // The half second of delay gives the test time to look at the toolbar before the places
    // arrive. clickButton is used because tap would wait for the answer.
    places.setDelaySeconds(0.5);
    places.setMode(standin::PlacesService::Mode::Slow);
    ASSERT_NO_FATAL_FAILURE(clickButton("hotel"));
    settle();
    // Proves that the search is still running, so the "List" and the badge checked next cannot
    // come from its result.
    ASSERT_TRUE(screen->fullMap()->isParse()) << "the answer is still to come";
    EXPECT_TRUE(titles().contains("List"));
    EXPECT_TRUE(screen->badge()->isVisible());
    EXPECT_EQ(ui::viewWithTag<ui::Label>(screen->badge(), ShowFullMapView::kBadgeLabelTag)->text(),
              "Hotels");
    FullMapView* m = screen->fullMap();
    // The first search has to end before the loop starts, or its late answer could mix with the
    // later taps.
    ASSERT_TRUE(runMainLoopUntil([&] { return !m->isParse() && !m->runningSearches(); }, 10));

    // (The flight path, which parks the bar, comes last: the bar's buttons are
    // tapped on an airport.)
    for (int segment : {2, 0, 1}) {
        SCOPED_TRACE(segment);
        tap("coffee");
        ASSERT_TRUE(titles().contains("List"));
        choose(segment);
        EXPECT_FALSE(titles().contains("List"));
        EXPECT_FALSE(screen->badge()->isVisible());
        // With the category gone, displayPlaceList has to do nothing, even though places were
        // found before the segment change.
        screen->displayPlaceList();
        EXPECT_EQ(screen->listPop(), nullptr) << "no list to show";
        // A rotation lays out the toolbar again, which is the moment when a category that was not
        // fully cleared would show up once more.
        turn(O::Portrait);
        EXPECT_FALSE(titles().contains("List"));
        EXPECT_FALSE(screen->badge()->isVisible());
        turn(O::LandscapeLeft);
    }
}

// A failed search says so in the string table's words.
TEST_F(FullMap, AFailedSearchAlertsWithTheStringTablesText) {
    startStandin();
    // With keys mode off, tr_ and the alerts give the table's text and no longer the bare key. The
    // check that the two differ keeps the test from passing on a missing entry.
    StringTable::shared().setKeysMode(false);
    const QString text = tr_(QStringLiteral("Network Unavailable"));
    ASSERT_NE(text, "Network Unavailable") << "the table has a text for the key";
    open(1);
    standin::PlacesService::on(*server).setMode(standin::PlacesService::Mode::Http500);
    tap("hotel");
    EXPECT_EQ(alertMessages(), QStringList({text}));
}

// Back to the flight path the 4.0 map parks its bar at once and the path is
// there; the older map slides the bar down and shows its route line again.
TEST_F(FullMap, BackToTheFlightPathParksTheBarAndShowsThePath) {
    struct Case {
        double version;
        bool atOnce;
    };
    for (const Case& c : {Case{4.2, true}, Case{4.0, false}}) {
        SCOPED_TRACE(c.version);
        DeviceProfile::current().systemVersion = c.version;
        open(2);
        // Animations are on for this step only, since without them the older map's slide could not
        // be told from parking at once. They go off again before the screen is closed.
        map::MapView::setAnimationsEnabled(true);
        choose(1);
        QWidget* bar = screen->fullMap()->bottomBar();
        // Read right after choose: the newer map's bar must already be at 724 and hidden, while
        // the older one's must not have got there yet. The wait that follows lets both reach the
        // same end.
        EXPECT_EQ(bar->y() == 724 && bar->isHidden(), c.atOnce) << "bar at " << bar->y();
        ASSERT_TRUE(runMainLoopUntil([&] { return bar->y() == 724 && bar->isHidden(); }, 5));
        map::MapView* map = screen->fullMap()->map();
        if (c.atOnce) {
            EXPECT_FALSE(map->overlays().isEmpty());
        } else {
            // The older map draws its path as a route layer instead of an overlay, and it comes a
            // little later, so the test waits for it to exist before checking that it is in the
            // map and shown.
            ASSERT_TRUE(runMainLoopUntil([&] { return bool(screen->fullMap()->route()); }, 5));
            EXPECT_TRUE(map->layers().contains(screen->fullMap()->route()));
            EXPECT_FALSE(screen->fullMap()->route()->isHidden());
        }
        map::MapView::setAnimationsEnabled(false);
        screen->donebutAction();
        settle();
    }
}

}  // namespace

namespace {

// In landscape the pane shows the map's left part only: a callout stays in what
// the pane shows, below the badge and above the category bar.
TEST_F(FullMap, ACalloutStaysInThePaneBetweenTheBadgeAndTheBar) {
    open(1);
    map::MapView* map = screen->fullMap()->map();
    QWidget* pane = screen->view()->parentWidget();
    // Turns the pane's right edge into the map's own x coordinate. Going through global
    // coordinates avoids any assumption about how the two are nested.
    const int shown = map->mapFromGlobal(pane->mapToGlobal(QPoint(pane->width(), 0))).x();
    ASSERT_LT(shown, map->width()) << "the pane cuts the map off";
    // The room for a callout: from 25 down to 548, where the category bar begins, and no wider
    // than the part of the map the pane shows.
    const QRectF free(0, 25, shown, 548 - 25);
    // Three awkward places: 5 points from the right edge, close to the top right corner, and 12
    // points below the bar's upper edge. In each the callout has to be shifted to stay inside.
    for (QPointF at : {QPointF(shown - 5, 300), QPointF(shown - 30, 30), QPointF(200, 560)}) {
        SCOPED_TRACE(testing::Message() << at.x() << "," << at.y());
        const map::Coordinate c = map->convertPoint(at);
        // The coordinates are written with 12 significant digits. Qt's default of 6 would turn
        // -73.77890015 into -73.7789 and could move the pin off the chosen point.
        auto pin =
            PlaceMark::initWithCoordinateValue({{"lat", QString::number(c.latitude, 'g', 12)},
                                                {"lng", QString::number(c.longitude, 'g', 12)},
                                                {"titleNoFormatting", "Harbour View Airport Hotel"},
                                                {"streetAddress", "1 Terminal Road"}});
        map->addAnnotation(pin);
        map->selectAnnotation(pin);
        const QRectF callout = map->calloutFrame();
        ASSERT_FALSE(callout.isEmpty());
        EXPECT_TRUE(free.contains(callout)) << callout.x() << "," << callout.y() << " "
                                            << callout.width() << "x" << callout.height();
        // The pin is removed so that the next point is tested with one pin and one callout only.
        map->removeAnnotation(pin);
    }
}

}  // namespace
