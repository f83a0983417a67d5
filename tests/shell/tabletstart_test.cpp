// The tablet started as `main` starts it: what its trips pane, its maps and its
// TripIt start show when nothing is set by hand.
#include <QAnimationDriver>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "details/jetloredetails.h"
#include "flightmaps/showfullmapview.h"
#include "flightmaps/tabletmapscreens.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/strings.h"
#include "platform/mapview/mapview.h"
#include "platform/system/openurl.h"
#include "platform/ui/actionsheet.h"
#include "platform/ui/activityindicator.h"
#include "platform/ui/transitions.h"
#include "screenkit/markers.h"
#include "screenkit/screenstate.h"
#include "search/leftviewcontroller.h"
#include "search/qzlistflightsipad.h"
#include "services/services.h"
#include "services/status/statusservice.h"
#include "services/trips/tripfiling.h"
#include "services/trips/tripsservice.h"
#include "shell/mainviewcontroller.h"
#include "support/startedapp.h"
#include "trips/rightviewcontroller.h"
#include "trips/tripsmapview.h"
#include "trips/tripsneighbour.h"

using namespace jl;
using Status = Reachability::Status;

namespace {

class TabletStart : public jltest::StartedAppTest {
protected:
    RightViewController* pane() const { return shell() ? shell()->rview() : nullptr; }
};

// The clock of Qt's animations, moved on by the test a frame at a time: an
// animation's frames come the same way on every run.
class SteppedAnimations : public QAnimationDriver {
public:
    SteppedAnimations() { install(); }
    ~SteppedAnimations() override { uninstall(); }
    qint64 elapsed() const override { return now_; }
    // Moves the clock `ms` on in frames of `frame` ms, the window's events handled
    // after each.
    void play(int ms, int frame = 25) {
        for (int t = 0; t < ms; t += frame) {
            now_ += frame;
            advance();
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        }
    }

private:
    qint64 now_ = 0;
};

}  // namespace

// The trips pane loads before the shell's watch looks at the local network (it
// starts once the first frame is painted): the watch's first answer decides the
// map and its handle, for the rest of the run.
TEST_F(TabletStart, TheWatchsFirstAnswerGivesTheTripsPaneItsMap) {
    struct Case {
        bool portrait;
        Status atStart;
        bool map;
        QRect table;
    };
    const Case cases[] = {
        {false, Status::ReachableViaWiFi, true, QRect(25, 380, 604, 316)},
        {true, Status::ReachableViaWWAN, true, QRect(25, 508, 676, 444)},
        {false, Status::NotReachable, false, QRect(25, 44, 604, 651)},
        {true, Status::NotReachable, false, QRect(25, 44, 676, 907)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "portrait " << c.portrait << " status " << int(c.atStart));
        *networkStatus = c.atStart;
        startApp(DeviceFamily::Tablet, 4.2, c.portrait);
        ASSERT_NE(pane(), nullptr);
        EXPECT_EQ(pane()->tripsMap() != nullptr, c.map);
        EXPECT_EQ(pane()->handle() != nullptr && pane()->handle()->isVisible(), c.map);
        EXPECT_EQ(pane()->TableBg()->geometry(), c.table);
        if (c.map) {
            EXPECT_TRUE(pane()->tripsMap()->isVisible());
            // The map lies under the table and the toolbar, the handle on the map.
            QWidget* bg = pane()->BgView();
            const QPoint inTable = pane()->TableBg()->geometry().center();
            EXPECT_TRUE(pane()->TableBg()->isAncestorOf(bg->childAt(inTable)) ||
                        bg->childAt(inTable) == pane()->TableBg());
            const QPoint onHandle = pane()->handle()->mapTo(bg, QPoint(20, 20));
            EXPECT_TRUE(pane()->handle()->isAncestorOf(bg->childAt(onHandle)));
        }

        // A network that comes or goes later changes nothing on the pane.
        *networkStatus = c.map ? Status::NotReachable : Status::ReachableViaWiFi;
        delegate().wifiMonitor()->poll();
        settle();
        EXPECT_EQ(pane()->tripsMap() != nullptr, c.map);
        EXPECT_EQ(pane()->TableBg()->geometry(), c.table);
        endApp();
    }
}

// A trip flight whose lookup answers legs none of which joins its airports opens
// their list and the map of the legs on the right pane; a leg's aircraft there
// opens that leg's status card, in both drawing generations.
TEST_F(TabletStart, ALegOnTheMapOfATripFlightsLegsOpensItsStatusCard) {
    const struct {
        double version;
        const char* map;
        QSize card;
    } cases[] = {{3.2, "ByFlightMapView", QSize(320, 410)},
                 {4.2, "ByFlightMapView_4", QSize(320, 376)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.map);
        startApp(DeviceFamily::Tablet, c.version);
        ASSERT_NE(pane(), nullptr);
        // A flight filed into a trip (as the add-to-trip panel files it).
        StatusService& status = delegate().services().status();
        status.runOnAnswer(answerXml(airborneLeg("AA", "100", "JFK", "LAX")));
        const FlightList answered = *status.answer().JetloreObjects;
        ASSERT_EQ(answered.size(), 1);
        TripsService& trips = delegate().services().trips();
        ASSERT_EQ(trips.fileIntoNewTrip(c.map, trips.tripFlightFromFlight(answered.first()),
                                        nullptr, false),
                  trips::FileResult::Saved);
        trips.reload();
        settle();
        ASSERT_EQ(pane()->myTableView()->numberOfRowsInSection(0), 1);

        // Two legs that together fly the trip flight's route, neither of them alone.
        serviceAnswers(answerXml(
            airborneLeg("AA", "100", "JFK", "ORD") +
            airborneLeg("AA", "100", "ORD", "LAX", "2011-06-15T11:00:00", "2011-06-15T15:30:00")));
        jltest::clickRowInWindow(pane()->myTableView(), {0, 0});
        ASSERT_TRUE(runMainLoopUntil([&] { return !pane()->isCheckingStatus(); }, 10));
        settle();
        ASSERT_TRUE(jltest::transitionsEnded(window.get()));
        EXPECT_EQ(alertMessages(), QStringList());
        EXPECT_EQ(stack(shell()->leftNavbar()).last(), "QZListFlightsIPad");
        ASSERT_EQ(stack(shell()->rightNavbar()), (QStringList{"RightViewController", c.map}));
        auto* legs = qobject_cast<TabletMapScreen*>(shell()->rightNavbar()->topViewController());
        ASSERT_NE(legs, nullptr);

        ASSERT_TRUE(jltest::clickAircraft(legs->FMap(), [](const FlightAnotation& a) {
            return a.flightObj && a.flightObj->AirportCode == "ORD";
        }));
        ASSERT_NE(legs->airLinePop(), nullptr) << "the leg's status card did not open";
        EXPECT_TRUE(legs->airLinePop()->isPopoverVisible());
        EXPECT_EQ(legs->airLinePop()->popoverContentSize(), c.card);

        endApp();
    }
}

// A tablet opened by a push or by a URL while signed out of TripIt: its trips
// pane turns its spinner while the launch's import is awaited; when that import
// is due nothing is imported, no sign-in opens by itself and the spinner stops.
TEST_F(TabletStart, ALaunchWithOptionsWhileSignedOutOpensNoSignInAndStopsTheSpinner) {
    const struct {
        const char* url;
        const char* push;
    } cases[] = {
        {nullptr, R"({"aps":{"alert":"Gate changed"}})"},
        {"jetlore://TripItSync?oauth_token=nobodys", nullptr},
    };
    QList<QUrl> opened;
    setOpenURLHandler([&](const QUrl& url) {
        opened << url;
        return true;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url ? c.url : c.push);
        LaunchOptions options;
        QString error;
        ASSERT_TRUE(LaunchOptions::fromArguments(c.url ? QString::fromLatin1(c.url) : QString(),
                                                 c.push ? QString::fromLatin1(c.push) : QString(),
                                                 &options, &error))
            << error.toStdString();
        startApp(DeviceFamily::Tablet, 4.2, false, options);
        ASSERT_NE(pane(), nullptr);
        EXPECT_TRUE(screenState().isTripitSyncing);
        ASSERT_NE(pane()->loadingView(), nullptr);
        EXPECT_TRUE(pane()->loadingView()->isAnimating());

        // The launch's import is due.
        EXPECT_GE(firePerforms(&delegate()), 1);
        settle();
        EXPECT_FALSE(screenState().isTripitSyncing);
        EXPECT_EQ(pane()->loadingView(), nullptr) << "the spinner stopped";
        ASSERT_NE(start->tripsNeighbour().oauthAPI(), nullptr);
        EXPECT_EQ(start->tripsNeighbour().oauthAPI()->authenticationState(), 0)
            << "a sign-in started";
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_TRUE(alertMessages().isEmpty());

        endApp();
    }
    setOpenURLHandler({});
}

// The departure and arrival cards of the detail screen open the map of their
// airport wherever a person clicks them: the card, its airport's row, the arrow
// at the row's end; for a flight of the user's trips and for one the search found.
TEST_F(TabletStart, ADetailCardOpensTheMapOfItsAirportWhereverItIsClicked) {
    // The screens change at once (what is clicked comes after the change either way).
    ui::animations::ScopedZeroDuration instant;
    startApp(DeviceFamily::Tablet);
    ASSERT_NE(pane(), nullptr);
    ui::NavigationController* right = shell()->rightNavbar();
    const auto details = [right] {
        return qobject_cast<JetloreDetails*>(right->topViewController());
    };
    const auto clickTheCards = [&] {
        const struct {
            const char* card;
            int ticket;  // the airport the map opens on
        } cards[] = {{"departureTicket", 1}, {"arrivalTicket", 2}};
        const struct {
            const char* part;
            std::optional<QPoint> at;  // in the card; its middle unless told
        } parts[] = {
            {"card", std::nullopt}, {"airport row", QPoint(200, 54)}, {"arrow", QPoint(498, 54)}};
        for (const auto& c : cards)
            for (const auto& p : parts) {
                SCOPED_TRACE(std::string(c.card) + ", " + p.part);
                ASSERT_TRUE(jltest::transitionsEnded(window.get()));
                ASSERT_NE(details(), nullptr) << stack(right).join(",").toStdString();
                QWidget* card = details()->card(QLatin1String(c.card));
                ASSERT_NE(card, nullptr);
                jltest::clickInWindow(card, p.at);
                settle();
                auto* map = qobject_cast<ShowFullMapView*>(right->topViewController());
                ASSERT_NE(map, nullptr) << stack(right).join(",").toStdString();
                EXPECT_EQ(map->isTickectSelected(), c.ticket);
                ASSERT_TRUE(jltest::transitionsEnded(window.get()));
                QAbstractButton* back = jltest::reachableButton(window.get(), tr_("Back"));
                ASSERT_NE(back, nullptr);
                jltest::clickInWindow(back);
                settle();
            }
    };

    // A flight filed into a trip, opened from its row.
    serviceAnswers(answerXml(airborneLeg("AA", "100", "JFK", "LAX")));
    StatusService& status = delegate().services().status();
    status.runOnAnswer(answerXml(airborneLeg("AA", "100", "JFK", "LAX")));
    ASSERT_EQ(status.answer().JetloreObjects->size(), 1);
    TripsService& trips = delegate().services().trips();
    ASSERT_EQ(trips.fileIntoNewTrip(
                  "West", trips.tripFlightFromFlight(status.answer().JetloreObjects->first()),
                  nullptr, false),
              trips::FileResult::Saved);
    trips.reload();
    settle();
    jltest::clickRowInWindow(pane()->myTableView(), {0, 0});
    ASSERT_TRUE(runMainLoopUntil([&] { return !pane()->isCheckingStatus(); }, 10));
    settle();
    ASSERT_NE(details(), nullptr) << stack(right).join(",").toStdString();
    EXPECT_TRUE(details()->isFromTrips());
    clickTheCards();

    // A flight the search by flight number found.
    LeftViewController* form = shell()->lview();
    ASSERT_NE(form, nullptr);
    AppDelegateState& app = appDelegate();
    app.history->AirlineCode = "AA";
    app.history->AirlineCodeDesc = "American Airlines";
    form->flightTable()->reloadData();
    ASSERT_NE(form->flightNumber(), nullptr);
    jltest::clickInWindow(form->flightNumber());
    QTest::keyClicks(form->flightNumber(), "100");
    // The keyboard the field brought up covers Status: Escape puts it away.
    ASSERT_TRUE(window->isKeyboardShown());
    QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
    settle();
    form->flightTable()->scrollToRowAtIndexPath({form->flightTable()->numberOfSections() - 1, 0},
                                                ui::TableView::ScrollPosition::Middle, false);
    QAbstractButton* statusButton = jltest::reachableButton(window.get(), tr_("Status"));
    ASSERT_NE(statusButton, nullptr);
    jltest::clickInWindow(statusButton);
    ASSERT_TRUE(runMainLoopUntil([&] { return !form->isCheckingStatus(); }, 10));
    settle();
    ASSERT_NE(details(), nullptr) << stack(right).join(",").toStdString();
    EXPECT_FALSE(details()->isFromTrips());
    clickTheCards();
}

// The trips table's handle changes the table's size with an animation: the rows
// in view read top to bottom in the list's order, each where its row lies, in
// both orientations, enlarged and back to the usual size, the table first
// scrolled to its end (a size change then hands rows to other cells).
// (Each orientation on its own documents folder.)
class TripsTableSizes : public TabletStart, public ::testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(, TripsTableSizes, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Portrait" : "Landscape";
                         });

TEST_P(TripsTableSizes, TheRowsKeepTheirOrderInEverySize) {
    startApp(DeviceFamily::Tablet, 4.2, GetParam());
    ASSERT_NE(pane(), nullptr);
    ASSERT_NE(pane()->upButton(), nullptr) << "the table has its handle with the map";
    // Six trips of one flight, then a trip of two flights on one day and one a
    // week later.
    TripsService& trips = delegate().services().trips();
    const auto file = [&](const QString& trip, const QString& number, const QDateTime& at,
                          const trips::TripPtr& into) {
        auto f = std::make_shared<TripFlight>();
        f->AirlineCode = "UA";
        f->AirlineName = "United Airlines";
        f->FlightNumber = number;
        f->AirportCode = "LGA";
        f->City = "New York";
        f->DAirportCode = "DEN";
        f->DCity = "Denver";
        f->DepartureDate = at;
        f->ArrivalDate = at.addSecs(4 * 3600);
        f->isDepartureTime = f->isArrivalTime = true;
        trips::TripPtr made;
        const trips::FileResult r = into ? trips.fileIntoExistingTrip(into, f, false)
                                         : trips.fileIntoNewTrip(trip, f, &made, false);
        EXPECT_EQ(r, trips::FileResult::Saved) << number.toStdString();
        return made;
    };
    for (int i = 0; i < 6; ++i)
        file(QStringLiteral("Trip %1").arg(i), QString::number(100 + i),
             QDateTime(QDate(2011, 7, 1 + i), QTime(9, 0), Qt::UTC), nullptr);
    const trips::TripPtr family = file(
        "Family in Denver", "611", QDateTime(QDate(2011, 8, 6), QTime(9, 10), Qt::UTC), nullptr);
    ASSERT_NE(family, nullptr);
    file({}, "1022", QDateTime(QDate(2011, 8, 6), QTime(13, 0), Qt::UTC), family);
    file({}, "1790", QDateTime(QDate(2011, 8, 13), QTime(16, 0), Qt::UTC), family);
    trips.reload();
    settle();
    ui::TableView* table = pane()->myTableView();
    ASSERT_EQ(table->numberOfSections(), 7);
    table->scrollToRowAtIndexPath({6, 2}, ui::TableView::ScrollPosition::Bottom, false);
    settle();

    // The flights of the rows in view as a person reads them, top to bottom,
    // and as the list has them; each row where it lies.
    const auto expectRowsInOrder = [&] {
        QList<QPair<int, QString>> seen;
        QStringList listed;
        for (ui::TableViewCell* cell : table->visibleCells()) {
            const ui::IndexPath p = table->indexPathForCell(cell);
            const QRect at =
                table->rectForRowAtIndexPath(p).translated(0, -table->contentOffset().y());
            EXPECT_EQ(cell->y(), at.y()) << "row " << p.section << "/" << p.row;
            seen.append({cell->y(), ui::viewWithTag<ui::Label>(cell->contentView(),
                                                               RightViewController::kAirlineTag)
                                        ->text()});
        }
        for (const ui::IndexPath& p : table->indexPathsForVisibleRows())
            listed << "United Airlines " + trips.shownFlight(p.section, p.row)->FlightNumber;
        std::sort(seen.begin(), seen.end());
        QStringList read;
        for (const auto& [y, text] : seen) read << text;
        EXPECT_EQ(read, listed);
    };
    expectRowsInOrder();
    {
        SCOPED_TRACE("enlarged");
        SteppedAnimations clock;
        jltest::clickInWindow(pane()->upButton());
        clock.play(1500);
        ASSERT_EQ(pane()->sizeMode(), RightViewController::SizeMode::TableEnlarged);
        expectRowsInOrder();
    }
    {
        SCOPED_TRACE("back to the usual size");
        SteppedAnimations clock;
        jltest::clickInWindow(pane()->downButton());
        clock.play(1500);
        ASSERT_EQ(pane()->sizeMode(), RightViewController::SizeMode::Normal);
        expectRowsInOrder();
    }
}

// An alert box or an action sheet open while the tablet turns dims the whole
// turned window: the box stays in its middle, the sheet along its bottom.
TEST_F(TabletStart, AnOpenAlertOrSheetCoversTheWindowAfterEveryTurn) {
    startApp(DeviceFamily::Tablet);
    QAction* rotate = nullptr;
    for (QAction* a : window->actions())
        if (a->text() == QLatin1String("Rotate")) rotate = a;
    ASSERT_NE(rotate, nullptr) << "the start installs the window's Rotate command";
    auto* box = new ui::AlertView(QStringLiteral("Jetlore"), QStringLiteral("A message"),
                                  QStringLiteral("OK"));
    box->show();
    ui::ActionSheet sheet(QStringLiteral("Share"));
    sheet.addButtonWithTitle(QStringLiteral("Email"));
    sheet.setCancelButtonIndex(sheet.addButtonWithTitle(QStringLiteral("Cancel")));
    sheet.showInView(window.get());
    settle();
    ASSERT_TRUE(box->isVisible());
    ASSERT_TRUE(sheet.isVisible());
    const struct {
        const char* turn;
        bool portrait;
    } turns[] = {{"to portrait, upside down", true},
                 {"to landscape, the other way", false},
                 {"to portrait", true}};
    for (const auto& t : turns) {
        SCOPED_TRACE(t.turn);
        rotate->trigger();
        settle();
        ASSERT_EQ(window->isPortrait(), t.portrait);
        const QRect screen = window->screenRect();
        for (QWidget* overlay : {box->overlay(), sheet.overlay()}) {
            ASSERT_NE(overlay, nullptr);
            EXPECT_EQ(QRect(overlay->mapTo(window.get(), QPoint(0, 0)), overlay->size()), screen);
        }
        auto* boxView = box->overlay()->findChild<QWidget*>(QStringLiteral("AlertView"));
        ASSERT_NE(boxView, nullptr);
        const QPoint centre = boxView->mapTo(window.get(), boxView->rect().center());
        EXPECT_LE((centre - screen.center()).manhattanLength(), 2)
            << centre.x() << "," << centre.y();
        auto* panel = sheet.overlay()->findChild<QWidget*>(QStringLiteral("ActionSheet"));
        ASSERT_NE(panel, nullptr);
        const QRect along(panel->mapTo(window.get(), QPoint(0, 0)), panel->size());
        EXPECT_EQ(along.left(), screen.left());
        EXPECT_EQ(along.width(), screen.width());
        EXPECT_EQ(along.bottom(), screen.bottom());
    }
    sheet.dismissWithClickedButtonIndex(sheet.cancelButtonIndex(), false);
}

// The search pane's title sits in the middle of its bar, whether the bar's
// spinner shows or not: in the portrait popover the "Jetlore" button opens, and
// in the landscape pane.
TEST_F(TabletStart, TheSearchPanesTitleIsInTheMiddleOfItsBar) {
    for (bool portrait : {true, false}) {
        SCOPED_TRACE(portrait ? "portrait popover" : "landscape pane");
        startApp(DeviceFamily::Tablet, 4.2, portrait);
        if (portrait) {
            ASSERT_NE(pane()->leftPaneItem(), nullptr);
            ASSERT_NO_FATAL_FAILURE(
                jltest::clickInWindow(pane()->toolbar()->viewForItem(pane()->leftPaneItem())));
            settle();
            ASSERT_NE(pane()->leftPopover(), nullptr);
            ASSERT_TRUE(pane()->leftPopover()->isPopoverVisible());
        }
        LeftViewController* form = shell()->lview();
        ui::Toolbar* bar = form->toolbar();
        ASSERT_TRUE(bar->isVisible());
        ui::Label* title = nullptr;
        for (auto* l : bar->findChildren<ui::Label*>())
            if (l->text() == QLatin1String("Jetlore")) title = l;
        ASSERT_NE(title, nullptr);
        for (bool spinning : {false, true}) {
            SCOPED_TRACE(spinning ? "spinner shown" : "spinner hidden");
            if (spinning)
                form->activityView()->startAnimating();
            else
                form->activityView()->stopAnimating();
            settle();
            const QRect shown(title->mapTo(bar, QPoint(0, 0)), title->size());
            EXPECT_LE(std::abs(shown.center().x() - bar->rect().center().x()), 1)
                << "title centred at " << shown.center().x() << " in a bar " << bar->width()
                << " wide";
            QWidget* spinner = form->activityView();
            EXPECT_EQ(spinner->isVisible(), spinning);
            EXPECT_TRUE(
                bar->rect().contains(QRect(spinner->mapTo(bar, QPoint(0, 0)), spinner->size())));
        }
        form->activityView()->stopAnimating();
        jl::ui::AlertView::dismissAll();
        endApp();
    }
}
