// The search road as a desktop user meets it: the keyboard reaches the field a
// screen opens with, Escape and Return act, the form fits the window, and the
// on-screen keyboard types.
#include <QApplication>
#include <QWindow>

#include "platform/ui/keyboardpanel.h"
#include "platform/ui/searchbar.h"
#include "platform/ui/textfield.h"
#include "platform/ui/view.h"
#include "search/airportsearchviewcontroller.h"
#include "search/dateselectviewcontroller.h"
#include "search/flightnoviewcontroller.h"
#include "search/flightsearchviewcontroller.h"
#include "search/searchfixture.h"
#include "search/searchflightviewcontroller.h"
#include "search/timeselectviewcontroller.h"

using namespace jl;

namespace {

// Each test starts with the search form shown in the active window. Screens are pushed on top of
// it, so going back has to end at `form` again.
class Desktop : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        form = new SearchFlightViewController(services());
        show(form);
        // Qt gives keyboard focus only inside the active window. Without this, focusWidget() would
        // not name the field that a pushed screen focuses.
        QApplication::setActiveWindow(window.get());
    }
    template <class T>
    T* push(T* screen) {
        // Pushed without animation, then the pending events are run, so the screen has settled
        // before a test sends keys or reads its geometry.
        nav->pushViewController(screen, false);
        QCoreApplication::processEvents();
        return screen;
    }
    // Keys as the desktop delivers them: to the window, whose focus decides.
    void keys(const QString& text) {
        // toLatin1() turns a character outside Latin-1 into 0, so pass only plain letters and
        // digits here.
        for (QChar c : text) QTest::keyClick(window->windowHandle(), char(c.toLatin1()));
        QCoreApplication::processEvents();
    }
    void key(Qt::Key k) {
        QTest::keyClick(window->windowHandle(), k);
        QCoreApplication::processEvents();
    }
    ui::ViewController* top() const { return nav->topViewController(); }
    // The message is a label inside the table's viewport, not a row, so it can show while the row
    // count is 0. Hidden labels are skipped: one that is kept but not visible does not count.
    static bool noResultsShown(ui::TableView* table) {
        for (auto* l : table->viewport()->findChildren<ui::Label*>())
            if (l->isVisible() && l->text() == "No results") return true;
        return false;
    }

    SearchFlightViewController* form = nullptr;
};

TEST_F(Desktop, PickersTakeTypingAtOnceAndEscapeGoesBack) {
    // The cases hold makers instead of screens, so each picker is built just before its push, once
    // the one before it has been left.
    struct Case {
        const char* name;
        std::function<CodePickerViewController*()> make;
    };
    const Case cases[] = {
        {"airports", [this] { return new AirportSearchViewController(services()); }},
        {"airlines", [this] { return new FlightSearchViewController(services()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CodePickerViewController* picker = push(c.make());
        ui::TextField* field = picker->mySearchBar()->textField();
        EXPECT_EQ(QApplication::focusWidget(), field);
        keys("lon");
        EXPECT_EQ(field->text(), "lon");
        EXPECT_LT(picker->myTableView()->numberOfRowsInSection(0), 500)
            << "the list follows the typing";

        // The on-screen keyboard fills the room the list leaves, and types too.
        ASSERT_TRUE(window->isKeyboardShown());
        ui::KeyboardPanel* panel = window->keyboardPanel();
        // The panel spans the width and sits at the bottom: 480 - 216 = 264, so it covers the
        // pixel rows 264 to 479.
        EXPECT_EQ(panel->geometry(), QRect(0, 480 - 216, 320, 216));
        // The list is nested inside the picker, so its corner is mapped to the window before the
        // two are compared. QRect::bottom() is the last row inside, so a list that ends flush with
        // the keys has 263 against the panel's top of 264.
        const QRect listInWindow(picker->myTableView()->mapTo(window.get(), QPoint(0, 0)),
                                 picker->myTableView()->size());
        EXPECT_LE(listInWindow.bottom(), panel->geometry().top()) << "the list ends above the keys";
        // Keys are found by their label. The click must reach the field that was typed into and
        // add to its end, giving "lond"; the erase key then takes the "d" away again.
        QTest::mouseClick(panel, Qt::LeftButton, {}, panel->keyRect("d").center());
        EXPECT_EQ(field->text(), "lond");
        QTest::mouseClick(panel, Qt::LeftButton, {},
                          panel->keyRect(QStringLiteral("\u232B")).center());
        EXPECT_EQ(field->text(), "lon");

        // The field still holds "lon", yet a single Escape must leave the screen. The next case
        // pushes onto the same stack and expects the form beneath it.
        key(Qt::Key_Escape);
        EXPECT_EQ(top(), form) << "Escape is the back button";
        EXPECT_FALSE(window->isKeyboardShown()) << "the keyboard goes with its screen";
    }
}

TEST_F(Desktop, PickerReturnIsTheSearchButtonAndNoMatchSaysSo) {
    auto* picker = push(new AirportSearchViewController(services()));
    keys("qqqzzz");
    EXPECT_EQ(picker->myTableView()->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(noResultsShown(picker->myTableView()));
    key(Qt::Key_Return);
    EXPECT_FALSE(picker->mySearchBar()->isFirstResponder()) << "Return searches and ends editing";
    EXPECT_FALSE(window->isKeyboardShown());
    EXPECT_EQ(top(), picker) << "Return does not also leave the picker";
    // A search that matches drops the line again.
    picker->mySearchBar()->becomeFirstResponder();
    // One Backspace for each of the six letters of "qqqzzz". With fewer, the leftover letters
    // would stand before "jfk" and the search would still match nothing. Return ended editing, so
    // the field had to be focused again first.
    for (int i = 0; i < 6; ++i) key(Qt::Key_Backspace);
    keys("jfk");
    EXPECT_GT(picker->myTableView()->numberOfRowsInSection(0), 0);
    EXPECT_FALSE(noResultsShown(picker->myTableView()));
}

TEST_F(Desktop, FlightNumberEntryTypesAtOnceAndReturnConfirms) {
    // Filled before the push, with no number yet, so the text checked below comes from the typed
    // keys alone.
    query().AirlineCode = "BA";
    query().FlightNumber = "";
    auto* entry = push(new FlightNoViewController);
    EXPECT_EQ(QApplication::focusWidget(), entry->flightNo());
    ASSERT_TRUE(window->isKeyboardShown());
    EXPECT_EQ(window->keyboardPanel()->page(), ui::KeyboardPanel::Page::NumberPad);
    // The "x" is refused without stopping the entry: the "1" before it and the "17" after it are
    // kept, which makes "117".
    keys("1x17");
    EXPECT_EQ(entry->flightNo()->text(), "117") << "the number pad's rule holds for typing";
    key(Qt::Key_Return);
    EXPECT_EQ(query().FlightNumber, "117");
    EXPECT_EQ(top(), form);

    // Escape leaves without storing.
    entry = push(new FlightNoViewController);
    keys("9");
    key(Qt::Key_Escape);
    EXPECT_EQ(top(), form);
    EXPECT_EQ(query().FlightNumber, "117");
}

TEST_F(Desktop, TabletPickersGoBackOnEscapeThroughTheirToolbar) {
    // The tablet's left pane hides its navigation bar; the pickers carry a Back item.
    nav->setNavigationBarHidden(true);
    struct Case {
        const char* name;
        std::function<ui::ViewController*()> make;
    };
    const Case cases[] = {
        {"airports", [this] { return new AirportSearchViewIPad(services()); }},
        {"airlines", [this] { return new FlightSearchViewIPad(services()); }},
        {"date", [] { return new DateSelectViewControllerIPad; }},
        {"time", [] { return new TimeSelectViewControllerIPad; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::ViewController* picker = push(c.make());
        // Without this, a push that did nothing would leave the form on top and the check after
        // Escape would pass without testing anything.
        ASSERT_EQ(top(), picker);
        key(Qt::Key_Escape);
        EXPECT_EQ(top(), form);
    }
}

TEST_F(Desktop, TheSearchFormFitsThePhoneWindow) {
    for (int kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        state.StatusQuery = kind;
        auto* screen = new SearchFlightViewController(services());
        // Replaces the whole stack, so each kind is measured on a form built after StatusQuery was
        // set, not on the one from SetUp().
        nav->setViewControllers({screen}, false);
        QCoreApplication::processEvents();
        ui::TableView* table = screen->flightTable();
        const int sections = table->numberOfSections();
        ASSERT_GT(sections, 0);
        QList<ui::Button*> buttons;
        // Walks the sections and rows in order, so the last button collected belongs to the lowest
        // row that has one. A row may give no cell and is then passed over.
        for (int s = 0; s < sections; ++s)
            for (int r = 0; r < table->numberOfRowsInSection(s); ++r)
                if (ui::TableViewCell* cell = table->cellForRowAtIndexPath({s, r}))
                    buttons += cell->findChildren<ui::Button*>();
        ASSERT_FALSE(buttons.isEmpty());
        // Scrolled to its end, the form shows its last button whole.
        const int lastSection = sections - 1;
        table->scrollToRowAtIndexPath({lastSection, table->numberOfRowsInSection(lastSection) - 1},
                                      ui::TableView::ScrollPosition::Bottom, false);
        ui::Button* last = buttons.last();
        const QRect inWindow(last->mapTo(window.get(), QPoint(0, 0)), last->size());
        EXPECT_TRUE(window->rect().contains(inWindow))
            << inWindow.y() << "+" << inWindow.height() << " in a window of " << window->height();
        // The form's table reaches the window's bottom: no band is left below it.
        const QRect tableInWindow(table->mapTo(window.get(), QPoint(0, 0)), table->size());
        // bottom() is top + height - 1, so a table that reaches the end of a 480 high window has
        // its bottom at 479.
        EXPECT_EQ(tableInWindow.bottom(), window->height() - 1);
    }
}

}  // namespace

namespace {

// A data folder that cannot be written: the start says so and searches still run.
TEST_F(SearchTest, ASearchRunsFromADataFolderThatCannotBeWritten) {
    // A plain file takes the place of a parent folder, so "blocker/documents" can't be created
    // under it. Unlike permission bits, this also holds for a privileged user.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Closed before the path moves, so that the copy and the opening below both run against the
    // blocked folder.
    store.close();
    jl::Paths::setDocuments(dir.filePath(QStringLiteral("blocker/documents")));
    store.createEditableCopyOfDatabaseIfNeeded();
    store.initializeDatabase();
    ASSERT_EQ(store.dataFolder().problems().size(), 1);
    EXPECT_FALSE(store.dataFolder().isWritable());

    startStandin();
    const QString busiest = flightData().scenario()->busiestAirport();
    state.StatusQuery = 2;
    auto* form = new SearchFlightViewController(services());
    show(form);
    query().DepartureCode = busiest;
    query().QueryTimePeriod = 5;
    ui::TableViewCell* cell = form->flightTable()->cellForRowAtIndexPath({4, 0});
    ASSERT_NE(cell, nullptr);
    auto* status = ui::viewWithTag<ui::Button>(cell, 1);
    ASSERT_NE(status, nullptr);
    QTest::mouseClick(status, Qt::LeftButton);
    // The answer arrives through the event loop, so the loop must run until the form stops
    // waiting. The events still pending are then run before the alerts and the top screen are
    // read.
    runMainLoopUntil([&] { return !form->statusQuery().isWaiting(); }, 10);
    QCoreApplication::processEvents();
    EXPECT_TRUE(alertMessages().isEmpty()) << alertMessages().join(",").toStdString();
    EXPECT_NE(nav->topViewController(), form) << "the answer's list was shown";
    // A single request: the folder that can't be written must not make the search ask again.
    EXPECT_EQ(flightRequests(), 1);
}

}  // namespace
