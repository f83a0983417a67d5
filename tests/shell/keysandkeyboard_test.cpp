// The started application under a person's keys and the on-screen keyboard: what
// is typed into stays in view above the keyboard with the buttons that end it,
// Escape closes what is in front first, and the focus goes only where the person
// puts it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <algorithm>

#include "core/flightobject.h"
#include "core/recents.h"
#include "details/addtripspopover.h"
#include "details/sharing/wificontroller.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/runloop.h"
#include "platform/foundation/strings.h"
#include "platform/system/sharekit.h"
#include "platform/ui/actionsheet.h"
#include "platform/ui/keyboardpanel.h"
#include "platform/ui/popover.h"
#include "platform/ui/textfield.h"
#include "platform/ui/toolbar.h"
#include "screenkit/addtripspanel.h"
#include "search/airportsearchviewcontroller.h"
#include "search/codepicker.h"
#include "services/services.h"
#include "services/trips/tripsservice.h"
#include "services/wifi/wifiexchange.h"
#include "shell/mainviewcontroller.h"
#include "support/foundflight.h"
#include "trips/addtripviewcontroller.h"
#include "trips/jetloreviewcontroller.h"
#include "trips/rightviewcontroller.h"

using namespace jl;

namespace {

class KeysAndKeyboard : public jltest::FoundFlightTest {
protected:
    // `w`'s rectangle in the window.
    QRect inWindow(const QWidget* w) const {
        return QRect(w->mapTo(window.get(), QPoint(0, 0)), w->size());
    }
    // A key pressed as a person types it: to the window, where the focus decides.
    void press(int key) {
        QTest::keyClick(window->windowHandle(), Qt::Key(key));
        settle();
    }
    // Whether a person sees `w` whole above the on-screen keyboard and reaches it.
    ::testing::AssertionResult aboveKeyboard(QWidget* w) const {
        if (!w || !w->isVisible()) return ::testing::AssertionFailure() << "not shown";
        const QRect r = inWindow(w);
        const QRect keys = inWindow(window->keyboardPanel());
        if (r.bottom() >= keys.top())
            return ::testing::AssertionFailure() << "reaches down to y " << r.bottom()
                                                 << ", the keyboard starts at " << keys.top();
        if (!jltest::clickReaches(w)) return ::testing::AssertionFailure() << "covered";
        return ::testing::AssertionSuccess();
    }
    // Types `letters` on the on-screen keyboard, each key clicked through the window.
    void typeOnKeyboard(const QString& letters) {
        ui::KeyboardPanel* keys = window->keyboardPanel();
        ASSERT_TRUE(keys->isVisible());
        for (const QChar c : letters) {
            const QRect r = keys->keyRect(QString(c));
            ASSERT_FALSE(r.isEmpty()) << "no key " << QString(c).toStdString();
            ASSERT_NO_FATAL_FAILURE(jltest::clickInWindow(keys, r.center()));
        }
    }

    // The view of `bar`'s item titled `title` (none when it has none).
    static QWidget* itemView(ui::Toolbar* bar, const QString& title) {
        for (ui::BarButtonItem* item : bar->items())
            if (item->title() == title) return bar->viewForItem(item);
        return nullptr;
    }

    // The details on top: its add-to-trip panel opened by its "AddtoTrip" (the
    // phone's bar button, the tablet's toolbar item and popover).
    AddTripsPanel* openAddToTrip() {
        ui::ViewController* top = detailNav()->topViewController();
        if (auto* d = qobject_cast<JetloreDetails*>(top)) {
            QWidget* add = itemView(d->toolBar(), tr_("AddtoTrip"));
            if (!add) return nullptr;
            jltest::clickInWindow(add);
            settle();
            auto* popover =
                d->popview() ? qobject_cast<AddTripsPopOver*>(d->popview()->contentViewController())
                             : nullptr;
            return popover ? popover->panel() : nullptr;
        }
        auto* d = qobject_cast<QZDetailStatusViewController*>(top);
        if (!d) return nullptr;
        jltest::clickInWindow(detailNav()->navigationBar()->rightView());
        settle();
        return d->addTripsPanel();
    }
    // Opens the share choices of the details on top: the phone's sheet, the
    // tablet's popover.
    void openShareChoices() {
        ui::ViewController* top = detailNav()->topViewController();
        if (auto* d = qobject_cast<JetloreDetails*>(top))
            jltest::clickInWindow(d->moreOptionsButton());
        else if (auto* d = qobject_cast<QZDetailStatusViewController*>(top))
            jltest::clickInWindow(d->toolbarView(), QPoint(298, 24));
        settle();
    }

    // Types `text` as a person does: each key to the window.
    void typeKeys(const char* text) {
        for (const char* c = text; *c; ++c) QTest::keyClick(window->windowHandle(), *c);
        settle();
    }
    // The screen on top of the form's trip editor ("AddtoTrip" on the search
    // form: the phone's presented screen, the tablet's popover).
    ui::NavigationController* editorNav() const {
        if (tablet()) {
            const QList<ui::PopoverController*> shown = ui::PopoverController::visiblePopovers();
            return shown.isEmpty() ? nullptr
                                   : qobject_cast<ui::NavigationController*>(
                                         shown.last()->contentViewController());
        }
        return qobject_cast<ui::NavigationController*>(form()->modalViewController());
    }
    // Taps row 0 of `section` of the trip editor and waits for what it opens.
    void tapEditorRow(int section) {
        auto* editor =
            qobject_cast<AddTripViewController*>(editorNav()->viewControllers().value(0));
        ASSERT_NE(editor, nullptr);
        ASSERT_NO_FATAL_FAILURE(jltest::clickRowInWindow(editor->myTableView(), {section, 0}));
        settle();
        ASSERT_TRUE(jltest::transitionsEnded(window.get()));
    }

    // The panel's field and the buttons that end its editing are in view above
    // the keyboard, whose keys type into the field.
    void expectNameTypedAboveKeyboard(AddTripsPanel* panel, const QString& name) {
        ASSERT_TRUE(window->isKeyboardShown());
        EXPECT_TRUE(aboveKeyboard(panel->tripName())) << "the name field";
        for (ui::BarButtonItem* item : panel->toolbar()->items()) {
            if (item->title().isEmpty()) continue;
            EXPECT_TRUE(aboveKeyboard(panel->toolbar()->viewForItem(item)))
                << item->title().toStdString();
        }
        ASSERT_NO_FATAL_FAILURE(typeOnKeyboard(name));
        EXPECT_EQ(panel->tripName()->text(), name);
    }
};

// The tests that run on both families, each on its own documents folder.
class KeysOnBothFamilies : public KeysAndKeyboard,
                           public ::testing::WithParamInterface<DeviceFamily> {};
INSTANTIATE_TEST_SUITE_P(, KeysOnBothFamilies,
                         ::testing::Values(DeviceFamily::Phone, DeviceFamily::Tablet),
                         [](const ::testing::TestParamInfo<DeviceFamily>& info) {
                             return info.param == DeviceFamily::Tablet ? "Tablet" : "Phone";
                         });

// A new trip's name, on both families: the first filing opens on New, a later one
// on the trips to pick from, where "New" brings the field up: the field, Close
// and Save (Done) stay above the keyboard, and its keys type into the field
// (the keys right of the popover's middle too).
TEST_P(KeysOnBothFamilies, ANewTripsNameIsTypedAboveTheKeyboard) {
    startApp(GetParam());
    ASSERT_NO_FATAL_FAILURE(search("100", "A"));
    AddTripsPanel* panel = openAddToTrip();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->tripType(), 1) << "no trips yet: a new one";
    ASSERT_TRUE(jltest::transitionsEnded(window.get()));
    ASSERT_NO_FATAL_FAILURE(expectNameTypedAboveKeyboard(panel, "iopjkl"));
    ASSERT_EQ(delegate().services().trips().fileIntoNewTrip(
                  "Holiday", delegate().services().trips().tripFlightFromFlight(shownFlight())),
              trips::FileResult::Saved);
    ASSERT_NO_FATAL_FAILURE(jltest::clickInWindow(itemView(panel->toolbar(), tr_("Close"))));
    settle();
    ASSERT_TRUE(jltest::transitionsEnded(window.get()));

    ASSERT_NO_FATAL_FAILURE(search("300", "A"));
    panel = openAddToTrip();
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->tripType(), 0) << "a trip to pick";
    ASSERT_NO_FATAL_FAILURE(jltest::clickSegmentInWindow(panel->segment(), 1));
    settle();
    ASSERT_TRUE(jltest::transitionsEnded(window.get()));
    ASSERT_NO_FATAL_FAILURE(expectNameTypedAboveKeyboard(panel, "lkjpoi"));
}

// The Post Flight Info sheet over the details, on both families: Escape closes
// the keyboard first (the tablet's), then the sheet; the details behind it stay.
TEST_P(KeysOnBothFamilies, EscapeClosesThePostSheetAndNotTheDetailsBehindIt) {
    startApp(GetParam());
    ASSERT_NO_FATAL_FAILURE(search("100", "A"));
    const QStringList details = stack(detailNav());
    ASSERT_NO_FATAL_FAILURE(openShareChoices());
    ui::ViewController* presenter = share::SharingServices::presenter();
    ASSERT_NE(presenter, nullptr);
    QAbstractButton* post = jltest::reachableButton(window.get(), tr_("Tweet Flight Info"));
    ASSERT_NE(post, nullptr);
    jltest::clickInWindow(post);
    settle();
    ASSERT_NE(presenter->modalViewController(), nullptr) << "the sheet is up";
    ASSERT_TRUE(jltest::transitionsEnded(window.get()));

    if (tablet() && window->isKeyboardShown()) {
        press(Qt::Key_Escape);
        EXPECT_FALSE(window->isKeyboardShown());
        EXPECT_NE(presenter->modalViewController(), nullptr) << "the sheet stays";
    }
    press(Qt::Key_Escape);
    ASSERT_TRUE(jltest::transitionsEnded(window.get()));
    EXPECT_EQ(presenter->modalViewController(), nullptr) << "the sheet is closed";
    EXPECT_EQ(stack(detailNav()), details) << "the details behind it stay";
}

// A flight offered over Wi-Fi while the phone's share sheet is open: "Accept"
// brings the received flight's screen over the sheet. Escape closes that screen,
// the next one the sheet; the details stay behind both.
TEST_F(KeysAndKeyboard, EscapeClosesWhatIsInFrontOneAtATimeAfterAWifiPrompt) {
    startApp(DeviceFamily::Phone);
    ASSERT_NO_FATAL_FAILURE(search("100", "A"));
    const QStringList details = stack(detailNav());
    ASSERT_NO_FATAL_FAILURE(openShareChoices());
    ASSERT_EQ(ui::ActionSheet::visibleSheets().size(), 1);

    wifi::WifiExchange& receiver = delegate().services().wifi();
    ASSERT_TRUE(receiver.listen(QStringLiteral("127.0.0.1"), 0));
    wifi::WifiExchange sender;
    auto offered = std::make_shared<FlightObject>();
    offered->AirlineCode = QStringLiteral("AA");
    offered->FlightNumber = QStringLiteral("500");
    sender.setWifiOwnName(QStringLiteral("Kim's phone"));
    sender.sendFlight(offered, QStringLiteral("127.0.0.1"), receiver.port());
    ASSERT_TRUE(runMainLoopUntil([&] { return receiver.receivedBytes() == 10; }, 5));
    Clock::advance(1);  // the sender's pause after the frame's header
    sender.checkStalls();
    ASSERT_TRUE(runMainLoopUntil([] { return !ui::AlertView::visibleAlerts().isEmpty(); }, 5));
    jltest::clickAlertButton(ui::AlertView::visibleAlerts().first(), tr_("Accept"));
    ui::ViewController* root = window->rootViewController();
    ASSERT_TRUE(runMainLoopUntil([&] { return root->modalViewController() != nullptr; }, 5));
    ASSERT_TRUE(jltest::transitionsEnded(window.get()));

    press(Qt::Key_Escape);
    ASSERT_TRUE(jltest::transitionsEnded(window.get()));
    EXPECT_EQ(root->modalViewController(), nullptr) << "the received flight's screen is closed";
    EXPECT_EQ(ui::ActionSheet::visibleSheets().size(), 1) << "the sheet stays";
    EXPECT_EQ(stack(detailNav()), details);

    press(Qt::Key_Escape);
    ASSERT_TRUE(jltest::transitionsEnded(window.get()));
    EXPECT_TRUE(ui::ActionSheet::visibleSheets().isEmpty()) << "the sheet is closed";
    EXPECT_EQ(stack(detailNav()), details) << "the details stay";
}

// Add Flight's airport picker, opened the first time (no recent airports) after
// an airline was picked, on both families: the search bar has the keyboard, so
// the letters typed search airports; the bar and several rows of results stay
// above the keyboard.
TEST_P(KeysOnBothFamilies, TheFirstAirportPickerTakesTheTypedLettersAboveTheKeyboard) {
    startApp(GetParam());
    SearchFlightViewController* f = form();
    ASSERT_NE(f, nullptr);
    f->flightTable()->scrollToRowAtIndexPath({3, 0}, ui::TableView::ScrollPosition::Middle, false);
    QAbstractButton* add = jltest::reachableButton(window.get(), tr_("AddtoTrip"));
    ASSERT_NE(add, nullptr);
    jltest::clickInWindow(add);
    settle();
    ASSERT_TRUE(jltest::transitionsEnded(window.get()));
    ASSERT_NE(editorNav(), nullptr);

    ASSERT_NO_FATAL_FAILURE(tapEditorRow(AddTripViewController::kAirlineSection));
    auto* airlines = qobject_cast<CodePickerViewController*>(editorNav()->topViewController());
    ASSERT_NE(airlines, nullptr) << stack(editorNav()).join(",").toStdString();
    typeKeys("american");
    ASSERT_EQ(airlines->mySearchBar()->text(), "american");
    press(Qt::Key_Return);  // the search: the keyboard goes, the rows stay
    ASSERT_NO_FATAL_FAILURE(jltest::clickRowInWindow(airlines->myTableView(), {0, 0}));
    settle();
    ASSERT_TRUE(jltest::transitionsEnded(window.get()));

    ASSERT_NO_FATAL_FAILURE(tapEditorRow(AddTripViewController::kDepAirportSection));
    auto* airports = qobject_cast<CodePickerViewController*>(editorNav()->topViewController());
    ASSERT_NE(airports, nullptr) << stack(editorNav()).join(",").toStdString();
    ASSERT_FALSE(airports->recentView()) << "no recent airports: every airport";
    typeKeys("bos");
    EXPECT_EQ(airports->mySearchBar()->text(), "bos");

    ASSERT_TRUE(window->isKeyboardShown());
    EXPECT_TRUE(aboveKeyboard(airports->mySearchBar())) << "the search bar";
    int rowsAbove = 0;
    for (ui::TableViewCell* cell : airports->myTableView()->visibleCells())
        if (aboveKeyboard(cell)) ++rowsAbove;
    EXPECT_GE(rowsAbove, 3) << "results in view above the keyboard";
}

// The search form's airport lookups, each opened first on a fresh profile (no
// recent airports, no recent airlines), on both families, with the slides and
// page curls playing as on a display: the picker opens on every airport with its
// search bar editing, so the letters a person types search airports.
struct FormAirportLookup {
    const char* name;
    DeviceFamily family;
    int kind;     // the form's Flight/Route/Airport segment
    int section;  // the form's row that opens the picker
};
void PrintTo(const FormAirportLookup& lookup, std::ostream* os) { *os << lookup.name; }
class FirstAirportLookup : public KeysAndKeyboard,
                           public ::testing::WithParamInterface<FormAirportLookup> {};
INSTANTIATE_TEST_SUITE_P(
    , FirstAirportLookup,
    ::testing::Values(FormAirportLookup{"PhoneRouteDeparture", DeviceFamily::Phone, 1, 0},
                      FormAirportLookup{"PhoneRouteArrival", DeviceFamily::Phone, 1, 1},
                      FormAirportLookup{"PhoneAirport", DeviceFamily::Phone, 2, 0},
                      FormAirportLookup{"TabletRouteDeparture", DeviceFamily::Tablet, 1, 0},
                      FormAirportLookup{"TabletRouteArrival", DeviceFamily::Tablet, 1, 1},
                      FormAirportLookup{"TabletAirport", DeviceFamily::Tablet, 2, 0}),
    [](const ::testing::TestParamInfo<FormAirportLookup>& info) { return info.param.name; });

TEST_P(FirstAirportLookup, TakesTheTypedLetters) {
    const FormAirportLookup& lookup = GetParam();
    struct Played {
        Played() {
            ui::animations::setZeroDuration(false);
            ui::setAnimationsEnabled(true);
        }
        ~Played() {
            ui::setAnimationsEnabled(false);
            ui::animations::setZeroDuration(true);
        }
    } played;
    startApp(lookup.family);
    ASSERT_TRUE(jltest::transitionsEnded(window.get()));
    RecentLists& recents = delegate().services().recents();
    recents.loadRecentAirports();
    recents.loadRecentAirlines();
    ASSERT_TRUE(recents.recentAirports().isEmpty());
    ASSERT_TRUE(recents.recentAirlines().isEmpty());

    SearchFlightViewController* f = form();
    ASSERT_NE(f, nullptr);
    ASSERT_NO_FATAL_FAILURE(jltest::clickSegmentInWindow(f->segmentedControl(), lookup.kind));
    settle();
    ASSERT_TRUE(jltest::transitionsEnded(window.get()));
    ASSERT_NO_FATAL_FAILURE(jltest::clickRowInWindow(f->flightTable(), {lookup.section, 0}));
    settle();
    ASSERT_TRUE(jltest::transitionsEnded(window.get()));
    ui::NavigationController* nav = f->navigationController();
    auto* airports = qobject_cast<AirportSearchViewController*>(nav->topViewController());
    ASSERT_NE(airports, nullptr) << stack(nav).join(",").toStdString();
    ASSERT_FALSE(airports->recentView()) << "no recent airports: every airport";
    ASSERT_NE(airports->mySearchBar(), nullptr);

    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && airports->mySearchBar()->isAncestorOf(focus))
        << "the focus is on " << (focus ? focus->metaObject()->className() : "nothing");
    typeKeys("bos");
    EXPECT_EQ(airports->mySearchBar()->text(), "bos");
    EXPECT_TRUE(window->isKeyboardShown());
}

// The tablet's trips: a trip flight whose lookup finds nothing says so; once the
// box is closed, a tap on another trip row leaves the search form's flight
// number alone (no focus, no keyboard). The window stays the active one all
// along (the toolbar's spinner of a lookup opens no window of its own), so the
// focus is the one a person's window has.
TEST_F(KeysAndKeyboard, AClosedLookupAlertLeavesTheFlightNumberFieldAlone) {
    startApp(DeviceFamily::Tablet);
    TripsService& trips = delegate().services().trips();
    // Two trips of AA 700 and AA 800, flights the form never asked for (their
    // lookups go to the service).
    ASSERT_NO_FATAL_FAILURE(search("100", "A"));
    ASSERT_NE(shownFlight(), nullptr);
    for (const char* number : {"700", "800"}) {
        trips::TripFlightPtr flight = trips.tripFlightFromFlight(shownFlight(), false);
        flight->FlightNumber = flight->FlightHistoryId = QLatin1String(number);
        flight->trackingId.clear();
        ASSERT_EQ(trips.fileIntoNewTrip(QStringLiteral("Trip %1").arg(number), flight),
                  trips::FileResult::Saved);
    }
    auto* details = qobject_cast<JetloreDetails*>(detailNav()->topViewController());
    ASSERT_NE(details, nullptr);
    ASSERT_NO_FATAL_FAILURE(jltest::clickInWindow(itemView(details->toolBar(), tr_("Trips"))));
    settle();
    ASSERT_TRUE(jltest::transitionsEnded(window.get()));
    RightViewController* list = shell()->rview();
    ASSERT_EQ(detailNav()->topViewController(), list) << stack(detailNav()).join(",").toStdString();
    ASSERT_EQ(list->myTableView()->numberOfSections(), 2);

    // An answer for another route: not this trip flight.
    ASSERT_TRUE(runMainLoopUntil([&] { return QApplication::activeWindow() == window.get(); }, 5));
    serviceAnswers(answerXml(airborneLeg("AA", "100", "BOS", "ORD")));
    ASSERT_NO_FATAL_FAILURE(jltest::clickRowInWindow(list->myTableView(), {0, 0}));
    settle();
    EXPECT_EQ(QApplication::activeWindow(), window.get()) << "the lookup's spinner";
    ASSERT_TRUE(runMainLoopUntil([] { return !ui::AlertView::visibleAlerts().isEmpty(); }, 10));
    ASSERT_EQ(alertMessages(), QStringList{tr_("NoFlightsFound")});
    jltest::clickAlertButton(ui::AlertView::visibleAlerts().first(), tr_("OK"));
    settle();

    serviceAnswers(answerXml(airborneLeg("AA", "800", "JFK", "LAX")));
    ASSERT_NO_FATAL_FAILURE(jltest::clickRowInWindow(list->myTableView(), {1, 0}));
    ASSERT_TRUE(runMainLoopUntil([&] { return detailNav()->topViewController() != list; }, 10))
        << alertMessages().join(",").toStdString();
    settle();
    EXPECT_EQ(QApplication::activeWindow(), window.get());
    QWidget* focus = QApplication::focusWidget();
    EXPECT_EQ(qobject_cast<QLineEdit*>(focus), nullptr)
        << "the focus is on " << (focus ? focus->metaObject()->className() : "nothing");
    EXPECT_FALSE(window->isKeyboardShown());
}

// The phone's trips: with the pointer over a row, Delete deletes it right after
// the Trips/Map control was used, or after a click on the table's empty space,
// though the table never had the focus.
// (Each case on its own documents folder: true, after Trips/Map; false, after a
// click below the rows.)
class DeleteOverARow : public KeysAndKeyboard, public ::testing::WithParamInterface<bool> {};
INSTANTIATE_TEST_SUITE_P(, DeleteOverARow, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "AfterTripsMap" : "AfterAClickBelowTheRows";
                         });

TEST_P(DeleteOverARow, WorksWithoutTheTableHavingTheFocus) {
    const bool viaSegment = GetParam();
    startApp(DeviceFamily::Phone);
    TripsService& trips = delegate().services().trips();
    for (const char* number : {"100", "300"}) {
        ASSERT_NO_FATAL_FAILURE(search(number, "A"));
        ASSERT_NE(shownFlight(), nullptr);
        ASSERT_EQ(trips.fileIntoNewTrip(QStringLiteral("Trip %1").arg(number),
                                        trips.tripFlightFromFlight(shownFlight())),
                  trips::FileResult::Saved);
    }
    // Back to the form, and its "Trips": the trips list shows.
    ui::NavigationController* nav = form()->navigationController();
    while (nav->topViewController() != form()) {
        ASSERT_NO_FATAL_FAILURE(jltest::clickInWindow(nav->navigationBar()->backButton()));
        settle();
    }
    ASSERT_NO_FATAL_FAILURE(jltest::clickInWindow(nav->navigationBar()->leftView()));
    settle();
    ASSERT_TRUE(jltest::transitionsEnded(window.get()));
    auto* root = qobject_cast<ui::NavigationController*>(window->rootViewController());
    auto* list = qobject_cast<JetloreViewController*>(root->viewControllers().value(0));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->modalViewController(), nullptr);
    ui::TableView* table = list->tripsTableView();
    ASSERT_EQ(table->numberOfSections(), 2);

    if (viaSegment) {
        ASSERT_NO_FATAL_FAILURE(jltest::clickSegmentInWindow(list->titleSegment(), 1));
        settle();
        ASSERT_NO_FATAL_FAILURE(jltest::clickSegmentInWindow(list->titleSegment(), 0));
    } else {
        int rowsEnd = 0;
        for (ui::TableViewCell* cell : table->visibleCells())
            rowsEnd = std::max(rowsEnd, cell->geometry().bottom());
        ASSERT_LT(rowsEnd + 20, table->viewport()->height()) << "room below the rows";
        ASSERT_NO_FATAL_FAILURE(
            jltest::clickInWindow(table->viewport(), QPoint(160, rowsEnd + 20)));
    }
    settle();
    ASSERT_TRUE(jltest::transitionsEnded(window.get()));
    ASSERT_FALSE(table->hasFocus());

    ui::TableViewCell* cell = table->cellForRowAtIndexPath({0, 0});
    ASSERT_NE(cell, nullptr);
    QTest::mouseMove(window->windowHandle(), cell->mapTo(window.get(), cell->rect().center()));
    settle();
    press(Qt::Key_Delete);
    ASSERT_TRUE(runMainLoopUntil([&] { return table->numberOfSections() == 1; }, 5))
        << alertMessages().join(",").toStdString();
}

}  // namespace
