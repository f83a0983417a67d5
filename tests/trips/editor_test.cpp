/*
 * Tests the form on which a flight is entered by hand and filed into a trip. The tests open it
 * modally over a plain screen, fill its flight through tFlight or through the screens its rows
 * push, and name the trip with DisplaynameInTable, by a typed name or by a stored trip. Then save
 * returns the text of the refusal, or an empty string once the flight is filed. The outcome is
 * checked in the alerts, the stored rows, the navigation stack and the number of times the opener
 * was told.
 */
#include "search/dateviewcontroller.h"
#include "search/flightnoviewcontroller.h"
#include "support/fulldisk.h"
#include "support/widgetclicks.h"
#include "trips/addtripviewcontroller.h"
#include "trips/tripnameviewcontroller.h"
#include "trips/tripscreenfixture.h"

using namespace jl;

namespace {

// Holds the open editor and the screens around it. The pointers are null until openEditor has run,
// so fillAll and the checks on the opener have to come after it.
class Editor : public TripScreenTest {
protected:
    // The editor as the search form opens it: modal, in its own navigation controller.
    AddTripViewController* openEditor(bool tablet = false) {
        auto* root = new ui::ViewController;
        show(root);
        editor = tablet ? new AddTripViewControlleriPad(services())
                        : new AddTripViewController(services());
        // The callback stands for the search form's reaction. It counts its calls, so a test can
        // tell a save that reached the opener from an editor that merely closed.
        editor->setTarget(root, [this] { ++toldOpener; });
        editorNav = new ui::NavigationController(editor);
        root->presentModalViewController(editorNav, true);
        QCoreApplication::processEvents();
        opener = root;
        return editor;
    }
    // Fills everything the save needs.
    void fillAll(const char* number = "100", const char* departs = "2011-06-20 08:00:00") {
        // This is the editor's own flight and not a copy, so what is written here is what save
        // reads. The trip is not part of it and has to be given separately.
        auto f = editor->tFlight();
        f->AirlineCode = "AA";
        f->AirlineName = "American Airlines";
        f->FlightNumber = number;
        f->DepartureDate = service::wallClock(departs);
        // AirportCode is the departure airport and DAirportCode the arrival: with the first one
        // empty save asks for the departure airport, and with it filled for the arrival airport.
        f->AirportCode = "JFK";
        f->AirportName = "John F Kennedy International";
        f->DAirportCode = "LAX";
        f->DAirportName = "Los Angeles International";
    }

    AddTripViewController* editor = nullptr;
    ui::NavigationController* editorNav = nullptr;
    ui::ViewController* opener = nullptr;
    // Stays 0 after a refusal, even after the duplicate that closes the editor.
    int toldOpener = 0;
};

}  // namespace

TEST_F(Editor, StartsFromTheCurrentQuery) {
    // The query has to be filled before the editor opens, since that is when its values are taken
    // over.
    query().AirlineCode = "BA";
    query().AirlineCodeDesc = "British Airways";
    query().FlightNumber = "117";
    query().DepartureDate = QDateTime(QDate(2011, 6, 15), QTime(0, 0), Clock::deviceZone());
    openEditor();
    EXPECT_EQ(editor->rowTexts(AddTripViewController::kAirlineSection),
              (QStringList{"BA", "British Airways"}));
    EXPECT_EQ(editor->rowTexts(AddTripViewController::kFlightNoSection), QStringList{"117"});
    EXPECT_EQ(editor->rowTexts(AddTripViewController::kDepartureSection), QStringList{"Today"});
    EXPECT_EQ(editor->rowTexts(AddTripViewController::kArrivalSection),
              QStringList{"SelectArrivalDateoptional"});
    EXPECT_EQ(editor->rowTexts(AddTripViewController::kTripSection), QStringList{"Selecttrip"});
    // The same day reads differently once it has a time: midnight on 15 June was shown as Today,
    // and 09:30 on that day is written out as Jun 15, 2011.
    editor->tFlight()->DepartureDate = service::wallClock("2011-06-15 09:30:00");
    EXPECT_EQ(editor->rowTexts(AddTripViewController::kDepartureSection),
              QStringList{"Jun 15, 2011"});
}

TEST_F(Editor, RefusalsComeInTheirOrder) {
    // Puts the name Lisbon in use, which the first step needs for its refusal.
    tripItTrip("Lisbon", {tripFlight("7", "2011-06-20 08:00:00", "2011-06-20 11:00:00")});
    openEditor();
    // The steps build on one another: each one mends what the last refusal was about and so
    // uncovers the next check. Changing their order, or leaving one out, makes the later steps
    // meet another refusal. The trip's name is judged before the airline, the airline before the
    // number and the number before the airports.
    struct Step {
        std::function<void()> change;
        const char* refusal;
    } steps[] = {
        {[&] { editor->DisplaynameInTable("Lisbon", nullptr); }, "Trip already exists"},
        {[&] { editor->DisplaynameInTable("", nullptr); }, "Please enter trip name"},
        {[&] { editor->DisplaynameInTable("Rome", nullptr); }, "SelectAirline"},
        {[&] {
             editor->tFlight()->AirlineName = "American Airlines";
             editor->tFlight()->AirlineCode = "AA";
         },
         "Entervalidflightnumber"},
        {[&] { editor->tFlight()->FlightNumber = "0"; },
         "Entervalidflightnumber"},  // no digits were typed
        {[&] { editor->tFlight()->FlightNumber = "12"; }, "SelectDepartureAirport"},
        {[&] { editor->tFlight()->AirportCode = "JFK"; }, "SelectArrivalAirport"},
    };
    // Starts without a number, so that the step which sets the airline is sure to meet the
    // number's refusal.
    editor->tFlight()->FlightNumber.clear();
    for (const Step& s : steps) {
        s.change();
        // Clears the alert of the step before, so that the list compared below holds this refusal
        // alone.
        ui::AlertView::dismissAll();
        EXPECT_EQ(editor->save(), s.refusal);
        EXPECT_EQ(alertMessages(), QStringList{s.refusal});
        EXPECT_EQ(ui::AlertView::visibleAlerts().first()->buttonTitles(), QStringList{"Ok"});
    }
    EXPECT_EQ(objectRows(), 0);
    EXPECT_EQ(opener->modalViewController(), editorNav) << "the form stays open";
}

TEST_F(Editor, NoTripIsAskedForAfterTheFlightNumber) {
    openEditor();
    fillAll();
    // No trip has been chosen either, so both are lacking and the answer shows which is checked
    // first. An empty typed name is different: it is refused even before the airline is looked at.
    editor->tFlight()->FlightNumber.clear();
    EXPECT_EQ(editor->save(), "Entervalidflightnumber");
    editor->tFlight()->FlightNumber = "100";
    EXPECT_EQ(editor->save(), "Pleaseselectatrip");
}

TEST_F(Editor, SavingIntoANewTripStoresItAndClosesTheEditor) {
    openEditor();
    fillAll();
    // A name with a null trip asks for a new trip; the tests with a stored trip pass an empty name
    // and the trip.
    editor->DisplaynameInTable("Rome", nullptr);
    EXPECT_EQ(editor->rowTexts(AddTripViewController::kTripSection), QStringList{"Rome"});
    EXPECT_EQ(editor->save(), "");
    EXPECT_EQ(toldOpener, 1);
    EXPECT_EQ(opener->modalViewController(), nullptr);
    ASSERT_EQ(tripStore().tripList().size(), 1);
    const auto trip = tripStore().tripList().first();
    EXPECT_EQ(trip->tripName, "Rome");
    EXPECT_EQ(status("PLENKOTRIPS", "TRIPID", trip->tripid), kTripStatusAdded);
    EXPECT_EQ(status("PLENKOOBJECTS", "Objectid", trip->tripFlights.first()->rowId),
              kTripStatusAdded);
    EXPECT_EQ(UserDefaults::standard().stringForKey("isDatabaseQuery"), "yes");
    EXPECT_TRUE(registered.isEmpty()) << "a hand-entered flight is not registered for alerts";
}

TEST_F(Editor, TheSameNumberOnAnotherDayIsAcceptedAndASyncedTripStaysInStep) {
    auto trip =
        storeTrip("Synced", {tripFlight("100", "2011-06-20 08:00:00", "2011-06-20 11:00:00")},
                  kTripStatusInStep);
    openEditor();
    // Same airline and number as the stored flight but a week later, 27 June against 20 June,
    // which is enough to make it another flight.
    fillAll("100", "2011-06-27 08:00:00");
    editor->DisplaynameInTable(QString(), tripStore().loadTripNames().first());
    EXPECT_TRUE(editor->isFromExist());
    EXPECT_EQ(editor->save(), "");
    EXPECT_EQ(status("PLENKOTRIPS", "TRIPID", trip->tripid), kTripStatusInStep);
    // The list is filled again before counting, so that the two flights are those the store gives
    // back.
    tripStore().populateTripList();
    EXPECT_EQ(tripStore().tripList().first()->tripFlights.size(), 2);
}

// Saved while the disk is full: the editor says the flight was not added and
// stays open, the trip it was filed into is as it was in the store and on the
// list; with room again the same Save files it.
TEST_F(Editor, ASaveOnAFullDiskIsSaidAndLeavesTheTripAsItWas) {
    storeTrip("Work", {tripFlight("100", "2011-06-20 08:00:00", "2011-06-20 11:00:00")});
    openEditor();
    fillAll("200", "2011-06-21 08:00:00");
    // The trip is taken from the list itself, so a flight left in it after the failed save would
    // show in the size check on that list below.
    editor->DisplaynameInTable(QString(), tripStore().tripList().first());
    QWidget* save = editorNav->navigationBar()->rightView();
    ASSERT_NE(save, nullptr);
    {
        // The disk is full for this block alone. The events are run inside it, so that work the
        // click leaves pending meets the full disk too.
        jltest::FullDisk full;
        jltest::clickInWindow(save);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(alertMessages(), QStringList{"TripNotStored"});
    EXPECT_EQ(objectRows(), 1);
    EXPECT_EQ(tripStore().tripList().first()->tripFlights.size(), 1);
    EXPECT_EQ(opener->modalViewController(), editorNav) << "the editor stays open";
    EXPECT_EQ(toldOpener, 0);
    // The alert has to go before the next click: clickInWindow fails the test when another view
    // lies over the button.
    ui::AlertView::dismissAll();

    jltest::clickInWindow(save);
    QCoreApplication::processEvents();
    EXPECT_EQ(alertMessages(), QStringList());
    EXPECT_EQ(objectRows(), 2);
    tripStore().populateTripList();
    EXPECT_EQ(tripStore().tripList().first()->tripFlights.size(), 2);
}

TEST_F(Editor, TheSameFlightAgainIsRefusedAndClosesThePhoneEditor) {
    storeTrip("Work", {tripFlight("100", "2011-06-20 08:00:00", "2011-06-20 11:00:00")});
    openEditor();
    // Number and departure are those of the stored flight, and the trip is the one that holds it.
    fillAll("100", "2011-06-20 08:00:00");
    editor->DisplaynameInTable(QString(), tripStore().loadTripNames().first());
    EXPECT_EQ(editor->save(), "Alreadyaddedtrip");
    EXPECT_EQ(objectRows(), 1);
    // Unlike the other refusals this one closes the form, but without telling the opener, since
    // nothing was filed.
    EXPECT_EQ(opener->modalViewController(), nullptr);
    EXPECT_EQ(toldOpener, 0);
}

TEST_F(Editor, TheTabletFieldKeepsTheNumbersValue) {
    // Set before the editor is built, so that it finds the tablet's profile from the start.
    DeviceProfile::current().family = DeviceFamily::Tablet;
    openEditor(true);
    editor->myTableView()->reloadData();
    ASSERT_NE(editor->flightNumber(), nullptr);
    editor->flightNumber()->setText("0123");
    // Called directly, so the test needs no change of focus to end the editing. The text 0123 is
    // taken as a number and loses its leading zero, both in the flight and in the current query.
    editor->textFieldDidEndEditing(editor->flightNumber());
    EXPECT_EQ(editor->tFlight()->FlightNumber, "123");
    EXPECT_EQ(query().FlightNumber, "123");
}

TEST_F(Editor, TheFlightNumberEntryWritesTheNumbersValue) {
    openEditor();
    clickCell(editor->myTableView(), {AddTripViewController::kFlightNoSection, 0});
    auto* entry = qobject_cast<FlightNoViewController*>(editorNav->topViewController());
    ASSERT_NE(entry, nullptr);
    // The entry screen works on the editor's own flight, so its Done writes there and the editor
    // has nothing to copy back.
    EXPECT_EQ(entry->currObj(), editor->tFlight());
    entry->flightNo()->setText("0123");
    entry->doneAction();
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->tFlight()->FlightNumber, "123");
    EXPECT_EQ(editorNav->topViewController(), editor);
}

TEST_F(Editor, TheChooserAnswersWithAPickedTripOrATypedName) {
    storeTrip("Work", {tripFlight("7", "2011-06-20 08:00:00", "2011-06-20 11:00:00")});
    openEditor();
    clickCell(editor->myTableView(), {AddTripViewController::kTripSection, 0});
    QCoreApplication::processEvents();
    auto* chooser = qobject_cast<TripNameViewController*>(editorNav->topViewController());
    ASSERT_NE(chooser, nullptr);
    // With a trip stored the chooser opens on the list. A tap on a row is the whole answer there,
    // so neither Done nor the name field is on offer.
    EXPECT_FALSE(chooser->isNewMode());
    EXPECT_FALSE(chooser->offersDone());
    EXPECT_FALSE(chooser->tField()->isVisible());
    ASSERT_EQ(chooser->myTableView()->numberOfRowsInSection(0), 1);
    clickCell(chooser->myTableView(), {0, 0});
    QCoreApplication::processEvents();
    EXPECT_EQ(editorNav->topViewController(), editor);
    EXPECT_TRUE(editor->isFromExist());
    EXPECT_EQ(editor->rowTexts(AddTripViewController::kTripSection), QStringList{"Work"});

    clickCell(editor->myTableView(), {AddTripViewController::kTripSection, 0});
    // The row pushes a chooser again after the first has left the stack, so the pointer is fetched
    // anew and not reused.
    chooser = qobject_cast<TripNameViewController*>(editorNav->topViewController());
    ASSERT_NE(chooser, nullptr);
    QTest::mouseClick(chooser->segCont(), Qt::LeftButton, {},
                      chooser->segCont()->rectForSegment(1).center());
    EXPECT_TRUE(chooser->isNewMode());
    EXPECT_TRUE(chooser->offersDone());
    EXPECT_EQ(chooser->myTableView()->numberOfSections(), 0) << "nothing to tap in New mode";
    chooser->tField()->setText("Rome");
    chooser->doneAction();
    QCoreApplication::processEvents();
    // A typed name replaces the trip picked before: the mark for an existing trip goes, and the
    // selected trip now carries the new name.
    EXPECT_FALSE(editor->isFromExist());
    EXPECT_EQ(editor->selectedTrip()->tripName, "Rome");
}

TEST_F(Editor, WithoutTripsTheChooserStartsInNewModeAndHandsBackAnEmptyName) {
    openEditor();
    // A name is there beforehand, so that the empty one handed back below can be seen to replace
    // it.
    editor->DisplaynameInTable("Before", nullptr);
    clickCell(editor->myTableView(), {AddTripViewController::kTripSection, 0});
    auto* chooser = qobject_cast<TripNameViewController*>(editorNav->topViewController());
    ASSERT_NE(chooser, nullptr);
    EXPECT_TRUE(chooser->isNewMode());
    EXPECT_TRUE(chooser->offersDone());
    // Waits up to two seconds for the name field to take the focus before the segments are
    // clicked.
    runMainLoopUntil([&] { return chooser->tField()->hasFocus(); }, 2);
    QTest::mouseClick(chooser->segCont(), Qt::LeftButton, {},
                      chooser->segCont()->rectForSegment(0).center());
    ASSERT_NE(chooser->myTableView()->tableFooterView(), nullptr);
    EXPECT_EQ(chooser->myTableView()->numberOfRowsInSection(0), 0);
    QTest::mouseClick(chooser->segCont(), Qt::LeftButton, {},
                      chooser->segCont()->rectForSegment(1).center());
    // Return in the name field ends the chooser as Done does, here with nothing typed.
    QTest::keyClick(chooser->tField(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(editorNav->topViewController(), editor);
    ASSERT_NE(editor->selectedTrip(), nullptr);
    EXPECT_EQ(editor->selectedTrip()->tripName, "")
        << "an empty name comes back and is refused at the save";
    // Everything else is filled in, so the empty name is all that save can object to.
    fillAll();
    EXPECT_EQ(editor->save(), "Please enter trip name");
}

TEST_F(Editor, TheTabletChooserBacksOutWithoutAnAnswer) {
    storeTrip("Work", {tripFlight("7", "2011-06-20 08:00:00", "2011-06-20 11:00:00")});
    openEditor();
    editor->DisplaynameInTable("Before", nullptr);
    // Pushed by hand with its own action in place of the editor's, so that an answer would be
    // noticed in the flag.
    auto* chooser = new AddTripNameViewController(services());
    bool answered = false;
    chooser->setTarget(editor);
    chooser->setNameAction(
        [&](const QString&, const std::shared_ptr<TripObject>&) { answered = true; });
    editorNav->pushViewController(chooser, false);
    EXPECT_FALSE(chooser->offersDone()) << "Done only in New mode";
    // Going back must not run the name action, and the editor keeps the name it had.
    chooser->backAction();
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);
    EXPECT_EQ(editor->selectedTrip()->tripName, "Before");
}

TEST_F(Editor, TheDatePickerStartsAtTheDepartureForBothDates) {
    openEditor();
    editor->tFlight()->DepartureDate = service::wallClock("2011-06-20 08:30:00");
    clickCell(editor->myTableView(), {AddTripViewController::kArrivalSection, 0});
    auto* picker = qobject_cast<DateViewController*>(editorNav->topViewController());
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isArrival());
    EXPECT_EQ(picker->title(), "ArrivalDate");
    // No arrival has been set, so the picker for it opens at the departure, 20 June at 08:30.
    const QDateTime shown = picker->datePickerView()->date();
    EXPECT_EQ(shown.date(), QDate(2011, 6, 20));
    EXPECT_EQ(shown.time(), QTime(8, 30));
    // Three hours are 3 * 3600 = 10800 seconds, which takes 08:30 to 11:30. The departure must not
    // move along with the arrival.
    picker->datePickerView()->setDate(shown.addSecs(3 * 3600));
    picker->doneAction();
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->tFlight()->ArrivalDate, service::wallClock("2011-06-20 11:30:00"));
    EXPECT_EQ(editor->tFlight()->DepartureDate, service::wallClock("2011-06-20 08:30:00"));

    // Back leaves both as they were; a date years away is kept as it is.
    clickCell(editor->myTableView(), {AddTripViewController::kDepartureSection, 0});
    picker = qobject_cast<DateViewController*>(editorNav->topViewController());
    ASSERT_NE(picker, nullptr);
    picker->datePickerView()->setDate(
        QDateTime(QDate(2030, 1, 2), QTime(7, 0), Clock::deviceZone()));
    picker->backAction();
    EXPECT_EQ(editor->tFlight()->DepartureDate, service::wallClock("2011-06-20 08:30:00"));
    clickCell(editor->myTableView(), {AddTripViewController::kDepartureSection, 0});
    // Back has removed the earlier picker, so the new one is fetched from the stack.
    picker = qobject_cast<DateViewController*>(editorNav->topViewController());
    picker->datePickerView()->setDate(
        QDateTime(QDate(2030, 1, 2), QTime(7, 0), Clock::deviceZone()));
    picker->doneAction();
    // The picker was given 07:00 in the device's zone, and the flight must hold the same reading,
    // 07:00 on 2 January 2030, with neither the hour nor the distant year altered.
    EXPECT_EQ(editor->tFlight()->DepartureDate, service::wallClock("2030-01-02 07:00:00"));
}
