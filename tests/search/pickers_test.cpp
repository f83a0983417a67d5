/*
 * Drives the pickers for airport, airline, time window, date and flight number as a user would, by
 * typing, clicking rows and buttons, and going back. Each picker is pushed without animation above
 * a base controller. A pick writes into the shared query(), or into a TripFlight if the picker was
 * given one, and returns to base. The tests therefore prepare the query or trip and configure the
 * picker before the push, then pick, then check the written fields and top().
 */
#include <QPointer>
#include <QTimeZone>
#include <functional>

#include "core/codelookups.h"
#include "core/tripmodel.h"
#include "platform/sqlite/statement.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/searchbar.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/textfield.h"
#include "screenkit/searchsupport.h"
#include "search/airportsearchviewcontroller.h"
#include "search/dateselectviewcontroller.h"
#include "search/flightnoviewcontroller.h"
#include "search/flightsearchviewcontroller.h"
#include "search/searchfixture.h"
#include "search/timeselectviewcontroller.h"

using namespace jl;
using ui::IndexPath;

namespace {

// Puts a base controller at the bottom of the navigation stack and adds helpers that work the
// pickers through their widgets and read back what they show.
class Pickers : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        // Gives a closing picker something to return to: top() == base is how the tests know that
        // it has closed.
        base = new ui::ViewController;
        base->setTitle("base");
        show(base);
    }
    // Returns the picker with its own type, so that a test can create, push and keep it in one
    // line.
    template <class T>
    T* push(T* picker) {
        nav->pushViewController(picker, false);
        return picker;
    }
    // Every row of a list, read through its cells (the label tagged `tag`).
    static QStringList column(ui::TableView* table, int tag, int limit = 100000) {
        QStringList out;
        // limit saves scrolling through the whole airport list, which has more than 5000 rows,
        // when a sample will do.
        const int rows = std::min(table->numberOfRowsInSection(0), limit);
        for (int r = 0; r < rows; ++r) {
            table->scrollToRowAtIndexPath({0, r}, ui::TableView::ScrollPosition::Middle, false);
            ui::TableViewCell* c = table->cellForRowAtIndexPath({0, r});
            out << (c ? ui::viewWithTag<ui::Label>(c, tag)->text() : QStringLiteral("<none>"));
        }
        return out;
    }
    // Sends key events to the inner field instead of setting its text, so the picker learns of the
    // change as it would from a user. toLatin1() gives 0 for a character outside Latin-1, so pass
    // plain letters and digits.
    static void type(ui::SearchBar* bar, const QString& text) {
        for (QChar ch : text) QTest::keyClick(bar->textField(), ch.toLatin1());
    }
    static void backspaces(ui::SearchBar* bar, int n) {
        for (int i = 0; i < n; ++i) QTest::keyClick(bar->textField(), Qt::Key_Backspace);
    }
    // Asks the reference database directly, so expected row counts follow the data instead of
    // being written into the tests. Placeholders are numbered from 1 and a null argument is left
    // unbound. If no row comes back the result is -1, which no count(*) can equal.
    qint64 count(const char* sql, const QString& a = {}, const QString& b = {},
                 const QString& c = {}) {
        sql::Statement s(store.staticdatabase(), sql);
        if (!a.isNull()) s.bind(1, a);
        if (!b.isNull()) s.bind(2, b);
        if (!c.isNull()) s.bind(3, c);
        return s.next() ? s.integer(0) : -1;
    }
    void recentAirports(const QStringList& codes) {
        for (const QString& c : codes) {
            recents.saveRecentAirport(c + " name", c, "city", "country");
            // Moves the clock on between saves so that each recent has its own time. Newest-first
            // order rests on this: saving JFK and then LHR lists LHR first.
            Clock::advance(1);
        }
    }
    // Types a code into the picker's search bar and picks the row of that code.
    static void pickCode(CodePickerViewController* picker, const QString& code) {
        // Typing the code narrows the list first, so column() has few rows to scroll through.
        type(picker->mySearchBar(), code);
        const int row = int(column(picker->myTableView(), 1).indexOf(code));
        // indexOf() gives -1 for a code that is not listed. The assertion then leaves this helper
        // before the click, but the calling test runs on.
        ASSERT_GE(row, 0) << code.toStdString();
        clickCell(picker->myTableView(), {0, row});
    }
    ui::ViewController* top() const { return nav->topViewController(); }

    ui::ViewController* base = nullptr;
};

}  // namespace

// With no recents saved there is nothing to switch between, so the picker has no segmented control
// and opens on the full list with its search bar. Typing narrows the rows, and clearing the text
// brings them all back.
TEST_F(Pickers, AirportPickerWithoutRecentsSearchesEveryAirport) {
    auto* picker = push(new AirportSearchViewController(services()));
    EXPECT_EQ(picker->segmentedControl(), nullptr);
    EXPECT_EQ(picker->title(), "AllAirports");
    EXPECT_FALSE(picker->recentView());
    ASSERT_NE(picker->mySearchBar(), nullptr);
    EXPECT_TRUE(picker->mySearchBar()->isVisible());
    EXPECT_EQ(picker->mySearchBar()->placeholder(), "searchAirport");
    EXPECT_EQ(picker->myTableView()->tableFooterView(), nullptr);

    auto* table = picker->myTableView();
    const qint64 all = count("select count(*) from allairportsdata");
    EXPECT_EQ(table->numberOfRowsInSection(0), all);
    // Thirty rows are enough to show the order, which is checked against a sorted copy.
    const QStringList first = column(table, 1, 30);
    QStringList sorted = first;
    sorted.sort();
    EXPECT_EQ(first, sorted) << "ordered by code";

    // lon: codes beginning with LON, names or cities holding lon, in any case.
    type(picker->mySearchBar(), "lon");
    // The code pattern matches only at the start, the name and city patterns anywhere, so the
    // counts agree only if the picker searches by the same rule. LIKE in SQLite ignores case for
    // ASCII letters.
    const qint64 matches = count(
        "select count(*) from allairportsdata where airportcode like ? or airportname like ? or "
        "city like ?",
        "lon%", "%lon%", "%lon%");
    // Without a fair number of matches the row checks below would prove little.
    ASSERT_GT(matches, 10);
    ASSERT_EQ(table->numberOfRowsInSection(0), matches);
    // Tag 1 is the code, tag 2 the name and tag 3 the place, which joins city and country as in
    // "London, United Kingdom".
    const QStringList codes = column(table, 1);
    const QStringList names = column(table, 2);
    const QStringList places = column(table, 3);
    for (int i = 0; i < codes.size(); ++i) {
        const bool ok = codes[i].startsWith("LON", Qt::CaseInsensitive) ||
                        names[i].contains("lon", Qt::CaseInsensitive) ||
                        places[i].contains("lon", Qt::CaseInsensitive);
        EXPECT_TRUE(ok) << codes[i].toStdString() << " " << names[i].toStdString();
    }
    EXPECT_TRUE(names.contains("London Heathrow Airport"));
    EXPECT_TRUE(places.contains("London, United Kingdom"));
    // Saves a picture of the window beside the test program for looking at; nothing is compared
    // with it.
    window->grab().save(QCoreApplication::applicationDirPath() + "/airport-picker-lon.png");

    // By code prefix only: "JF" finds JFK.
    backspaces(picker->mySearchBar(), 3);
    EXPECT_EQ(table->numberOfRowsInSection(0), all) << "an empty text lists every airport again";
    type(picker->mySearchBar(), "jf");
    EXPECT_TRUE(column(table, 1).contains("JFK"));
}

// Saved recents make the picker open on them, without a search bar and with a footer about
// deleting. A delete must reach the store as well as the table, and must leave the airport in the
// reference table.
TEST_F(Pickers, AirportPickerOpensOnRecentsAndDeletesThem) {
    recentAirports({"JFK", "LHR"});
    auto* picker = push(new AirportSearchViewController(services()));
    ASSERT_NE(picker->segmentedControl(), nullptr);
    EXPECT_EQ(picker->segmentedControl()->selectedSegmentIndex(), 0);
    EXPECT_EQ(picker->segmentedControl()->tintColor(), QColor(39, 92, 176));
    EXPECT_EQ(picker->title(), "RecentAirports");
    EXPECT_TRUE(picker->recentView());
    EXPECT_EQ(picker->mySearchBar(), nullptr);
    auto* table = picker->myTableView();
    EXPECT_EQ(column(table, 1), (QStringList{"LHR", "JFK"})) << "newest first";
    // The recent was saved with the words "city" and "country", so this text cannot come from the
    // saved row.
    EXPECT_EQ(column(table, 3).first(), "London, United Kingdom")
        << "place from the reference table";
    ASSERT_NE(table->tableFooterView(), nullptr);
    EXPECT_EQ(ui::viewWithTag<ui::Label>(table->tableFooterView(), 1)->text(), "Swipe to delete");
    EXPECT_TRUE(table->dataSource()->canEditRowAtIndexPath(table, {0, 0}));

    // Delete both through the table's Delete key.
    for (int i = 0; i < 2; ++i) {
        // After the first delete the other airport moves up to row 0, so the same index serves
        // twice.
        table->selectRowAtIndexPath({0, 0}, false);
        QTest::keyClick(table, Qt::Key_Delete);
    }
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
    EXPECT_EQ(count("select count(*) from allairportsdata where airportcode='JFK'"), 1);
    {
        // Recents are in store.database(), while count() reads store.staticdatabase(), so this
        // query needs its own statement.
        sql::Statement s(store.database(), "select count(*) from recentairports");
        ASSERT_TRUE(s.next());
        EXPECT_EQ(s.integer(0), 0) << "gone from the store";
    }
    QWidget* footer = table->tableFooterView();
    ASSERT_NE(footer, nullptr);
    auto* label = ui::viewWithTag<ui::Label>(footer, 1);
    EXPECT_EQ(label->text(), "You don't have any recent airports");
    EXPECT_EQ(label->geometry(), QRect(0, 150, 320, 25));
    // Running out of recents does not switch the picker over to all airports.
    EXPECT_EQ(picker->segmentedControl()->selectedSegmentIndex(), 0);
    EXPECT_TRUE(picker->recentView());
    // Loading from the store again tells a real delete from one that only changed the list in
    // memory.
    recents.loadRecentAirports();
    EXPECT_TRUE(recents.recentAirports().isEmpty()) << "a reload does not bring them back";
}

// Walks through the phone picker's modes and checks the table frame in each. Recents start at the
// top, while the full list starts at y = 44 and leaves room for the search bar.
TEST_F(Pickers, AirportPickerModesAndPhoneFrames) {
    recentAirports({"JFK"});
    auto* picker = push(new AirportSearchViewController(services()));
    auto* table = picker->myTableView();
    EXPECT_EQ(table->geometry(), QRect(0, 0, 320, 416));
    auto* seg = picker->segmentedControl();
    // Clicks the middle of the segment, so the switch goes through the control itself and not
    // through a direct call.
    QTest::mouseClick(seg, Qt::LeftButton, {}, seg->rectForSegment(1).center());
    EXPECT_FALSE(picker->recentView());
    EXPECT_EQ(picker->title(), "AllAirports");
    ASSERT_NE(picker->mySearchBar(), nullptr);
    EXPECT_EQ(table->geometry(), QRect(0, 44, 320, 155));
    EXPECT_EQ(table->tableFooterView(), nullptr);
    EXPECT_GT(table->numberOfRowsInSection(0), 5000);
    // The Search button leaves the top at 44 and raises the table's height from 155 to 416.
    picker->searchBarSearchButtonClicked(picker->mySearchBar());
    EXPECT_EQ(table->geometry(), QRect(0, 44, 320, 416));
    type(picker->mySearchBar(), "zzzz");
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
    // Cancel empties the text and lists every airport again; going back to recents takes a click
    // on segment 0.
    QTest::mouseClick(picker->mySearchBar()->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(picker->mySearchBar()->text(), "");
    EXPECT_GT(table->numberOfRowsInSection(0), 5000);
    QTest::mouseClick(seg, Qt::LeftButton, {}, seg->rectForSegment(0).center());
    EXPECT_TRUE(picker->recentView());
    // The bar does not exist until All is first shown; after that it is kept and only hidden, so
    // test isHidden() here, not null.
    EXPECT_TRUE(picker->mySearchBar()->isHidden());
    EXPECT_EQ(table->geometry(), QRect(0, 0, 320, 416));
    EXPECT_EQ(table->numberOfRowsInSection(0), 1);
}

// Besides the airport's code and name, a pick sets the query's time window from the current hour
// at the departure airport, and puts the place into state. Windows are three hours long and
// numbered from 1, so 14:00 gives 14 / 3 + 1 = 5 in whole numbers.
TEST_F(Pickers, AirportPickWritesTheQueryAndTheWindowFromTheDepartureAirport) {
    // 12:00 UTC is 08:00 in New York (window 3); 14:00 there would be window 5.
    jltest::ScopedNow at(QDateTime(QDate(2011, 6, 15), QTime(18, 0), Qt::UTC));
    const QByteArray zoneBefore = QTimeZone::systemTimeZoneId();
    query().DepartureCode = "JFK";
    // Starts at 1 so that the change to 5 shows.
    query().QueryTimePeriod = 1;
    auto* picker = new AirportSearchViewController(services());
    // For the query, type 1 fills the arrival; a picker whose type is not set fills the departure.
    picker->setAirportType(1);
    push(picker);
    pickCode(picker, "LHR");
    EXPECT_EQ(query().ArrivalCode, "LHR");
    EXPECT_EQ(query().ArrivalCodeDesc, "London Heathrow Airport");
    EXPECT_EQ(query().DepartureCode, "JFK");
    EXPECT_EQ(query().QueryTimePeriod, 5) << "hour 14 in New York";
    EXPECT_EQ(state.city, "London");
    EXPECT_EQ(state.country, "United Kingdom");
    EXPECT_EQ(top(), base) << "closed";
    EXPECT_EQ(QTimeZone::systemTimeZoneId(), zoneBefore) << "the process zone is left alone";

    // Without a departure airport the window stays.
    query().DepartureCode = QString();
    query().QueryTimePeriod = 2;
    picker = new AirportSearchViewController(services());
    picker->setAirportType(1);
    push(picker);
    pickCode(picker, "SYD");
    EXPECT_EQ(query().ArrivalCode, "SYD");
    EXPECT_EQ(query().QueryTimePeriod, 2);

    // Type 0 fills the departure.
    picker = push(new AirportSearchViewController(services()));
    pickCode(picker, "SYD");
    EXPECT_EQ(query().DepartureCode, "SYD");
    // 18:00 UTC is 04:00 the next day in Sydney, and 4 / 3 + 1 = 2.
    EXPECT_EQ(query().QueryTimePeriod, 2) << "04:00 in Sydney";
}

// A picker with a trip flight writes the airport there and leaves the query's airports alone, yet
// still updates state and the query's time window. That window follows the query's departure
// airport, SYD: at 22:00 it is 22 / 3 + 1 = 8.
TEST_F(Pickers, AirportPickIntoATripFlight) {
    query().DepartureCode = "SYD";
    query().QueryTimePeriod = 1;
    struct Case {
        int type;
        bool departure;  // which airport of the trip flight
    };
    // For a trip the types run the other way round from the query: type 1 fills the departure, in
    // the fields without the D prefix, and type 0 fills the arrival, in the fields with it.
    for (const Case c : {Case{1, true}, Case{0, false}}) {
        auto trip = std::make_shared<TripFlight>();
        auto* picker = new AirportSearchViewController(services());
        picker->setAirportType(c.type);
        picker->setCurrFlight(trip);
        push(picker);
        pickCode(picker, "LHR");
        const QString code = c.departure ? trip->AirportCode : trip->DAirportCode;
        const QString name = c.departure ? trip->AirportName : trip->DAirportName;
        const QString city = c.departure ? trip->City : trip->DCity;
        const QString country = c.departure ? trip->CountryCode : trip->DCountryCode;
        EXPECT_EQ(code, "LHR");
        EXPECT_EQ(name, "London Heathrow Airport");
        EXPECT_EQ(city, "London");
        EXPECT_EQ(country, "United Kingdom");
        // A pick fills one end of the flight; the other must still be null.
        EXPECT_TRUE((c.departure ? trip->DAirportCode : trip->AirportCode).isNull());
        EXPECT_EQ(query().DepartureCode, "SYD") << "the query's airports stay";
        EXPECT_TRUE(query().ArrivalCode.isNull());
        EXPECT_EQ(state.city, "London");
        EXPECT_EQ(query().QueryTimePeriod, 8) << "22:00 in Sydney";
        // Set back to 1 so that the next pass has to produce 8 by itself.
        query().QueryTimePeriod = 1;
    }
}

// Airlines are searched like airports, by the start of the code or any part of the description. A
// pick writes only the airline and, unlike an airport pick, changes neither the place in state nor
// the time window.
TEST_F(Pickers, AirlinePickerSearchesAndWritesOnlyTheAirline) {
    auto* picker = push(new FlightSearchViewController(services()));
    EXPECT_EQ(picker->title(), "AllAirlines");
    EXPECT_EQ(picker->mySearchBar()->placeholder(), "searchariline");
    auto* table = picker->myTableView();
    type(picker->mySearchBar(), "ba");
    const qint64 matches =
        count("select count(*) from airlinecodes where code like ? or desc like ?", "ba%", "%ba%");
    ASSERT_GT(matches, 3);
    EXPECT_EQ(table->numberOfRowsInSection(0), matches);
    const QStringList codes = column(table, 1), names = column(table, 2);
    // The row clicked below is looked up from this list, so the test stops here if BA is missing.
    ASSERT_TRUE(codes.contains("BA"));
    for (int i = 0; i < codes.size(); ++i)
        EXPECT_TRUE(codes[i].startsWith("BA", Qt::CaseInsensitive) ||
                    names[i].contains("ba", Qt::CaseInsensitive));

    // Marker values that the pick must leave as they are.
    state.city = "keep";
    query().QueryTimePeriod = 4;
    const int row = int(codes.indexOf("BA"));
    const QString name = names[row];
    clickCell(table, {0, row});
    EXPECT_EQ(query().AirlineCode, "BA");
    EXPECT_EQ(query().AirlineCodeDesc, name);
    EXPECT_EQ(state.city, "keep");
    EXPECT_EQ(query().QueryTimePeriod, 4);
    EXPECT_EQ(top(), base);

    // For a trip flight: its airline, not the query's.
    auto trip = std::make_shared<TripFlight>();
    picker = new FlightSearchViewController(services());
    picker->setCobj(trip);
    push(picker);
    type(picker->mySearchBar(), "aa");
    // "aa" may match several airlines, so the row is found by its exact code.
    const int aa = int(column(picker->myTableView(), 1).indexOf("AA"));
    ASSERT_GE(aa, 0);
    clickCell(picker->myTableView(), {0, aa});
    EXPECT_EQ(trip->AirlineCode, "AA");
    EXPECT_FALSE(trip->AirlineName.isEmpty());
    // Still BA from the first pick, since the second went into the trip.
    EXPECT_EQ(query().AirlineCode, "BA");
}

// Recents work as in the airport picker, but with the airline picker's own title, tint, empty text
// and frame: its full list is 170 high where the airport one is 155.
TEST_F(Pickers, AirlinePickerRecentsAndDelete) {
    recents.saveRecentAirline("British Airways", "BA");
    auto* picker = push(new FlightSearchViewController(services()));
    EXPECT_EQ(picker->title(), "RecentAirlines");
    ASSERT_NE(picker->segmentedControl(), nullptr);
    // Passes for an invalid colour or for one that differs from the tint the airport picker uses.
    EXPECT_FALSE(picker->segmentedControl()->tintColor().isValid() &&
                 picker->segmentedControl()->tintColor() == QColor(39, 92, 176));
    auto* table = picker->myTableView();
    EXPECT_EQ(column(table, 2), QStringList{"British Airways"});
    auto* seg = picker->segmentedControl();
    QTest::mouseClick(seg, Qt::LeftButton, {}, seg->rectForSegment(1).center());
    EXPECT_EQ(table->geometry(), QRect(0, 44, 320, 170));
    QTest::mouseClick(seg, Qt::LeftButton, {}, seg->rectForSegment(0).center());
    // Deletes the only recent, which brings up the footer for an empty list.
    table->selectRowAtIndexPath({0, 0}, false);
    QTest::keyClick(table, Qt::Key_Delete);
    EXPECT_EQ(ui::viewWithTag<ui::Label>(table->tableFooterView(), 1)->text(),
              "You don't have any recent airlines");
    recents.loadRecentAirlines();
    EXPECT_TRUE(recents.recentAirlines().isEmpty());
}

// A phone picker opened on its recents, left by its Back button: the Recent/All
// control the navigation bar let go goes with the picker (nothing of it is left
// over each time a picker is opened and left).
TEST_F(Pickers, APickerLeftTakesItsRecentAllControlWithIt) {
    recentAirports({"JFK"});
    recents.saveRecentAirline("British Airways", "BA");
    // Functions instead of ready pickers, so that each picker is made in its own pass, after the
    // one before has gone.
    const std::function<CodePickerViewController*()> pickers[] = {
        [this] { return new AirportSearchViewController(services()); },
        [this] { return new FlightSearchViewController(services()); },
    };
    for (const auto& make : pickers) {
        // A QPointer becomes null when its object is destroyed, so the checks at the end can ask
        // about the picker and its control without touching freed memory.
        QPointer<CodePickerViewController> picker = push(make());
        SCOPED_TRACE(picker->metaObject()->className());
        QPointer<ui::SegmentedControl> segment = picker->segmentedControl();
        ASSERT_NE(segment, nullptr);
        ASSERT_TRUE(segment->isVisible()) << "in the navigation bar";
        jltest::clickInWindow(nav->navigationBar()->backButton());
        // Objects given to deleteLater() die only when their DeferredDelete events are delivered.
        // The test does not return to an event loop before the checks, so it delivers them here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(top(), base);
        EXPECT_EQ(picker, nullptr) << "the picker left is gone";
        EXPECT_EQ(segment, nullptr) << "its Recent/All control is gone with it";
    }
}

// The tablet table keeps its top at 88 and changes only its height, by orientation and by whether
// the search text is being edited. The test calls the rotation and editing methods directly to set
// off each layout.
TEST_F(Pickers, TabletAirportPickerFrameRule) {
    auto* picker = new AirportSearchViewIPad(services());
    // view() loads the view, so it can be given its size before the push.
    picker->view()->resize(320, 652);
    push(picker);
    ASSERT_NE(picker->toolbarView(), nullptr);
    EXPECT_FALSE(picker->recentView());
    picker->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::LandscapeLeft);
    EXPECT_EQ(picker->myTableView()->geometry(), QRect(0, 88, 320, 608));
    picker->searchBarTextDidBeginEditing(picker->mySearchBar());
    // Editing takes 320 off the landscape height, 608 to 288, and the end of editing gives it
    // back.
    EXPECT_EQ(picker->myTableView()->geometry(), QRect(0, 88, 320, 288));
    picker->searchBarTextDidEndEditing(picker->mySearchBar());
    EXPECT_EQ(picker->myTableView()->geometry(), QRect(0, 88, 320, 608));
    picker->shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation::Portrait);
    EXPECT_EQ(picker->myTableView()->geometry(), QRect(0, 88, 320, 545));
    EXPECT_EQ(picker->contentSizeForViewInPopover(), QSize(320, 643));
    // This view begins where the portrait table ends: 88 + 545 = 633.
    EXPECT_EQ(ui::viewWithTag(picker->view(), 100)->geometry(), QRect(0, 633, 320, 11));
    // A pick from the tablet search pane closes without animation; the query is filled.
    pickCode(picker, "CDG");
    // No type was set, so the pick fills the departure.
    EXPECT_EQ(query().DepartureCode, "CDG");
    EXPECT_EQ(top(), base);
}

// Rows 0 to 7 stand for windows 1 to 8, so a stored 5 checks row 4 and a click on row 0 stores 1.
TEST_F(Pickers, TimeWindowPicker) {
    query().QueryTimePeriod = 5;
    auto* picker = push(new TimeSelectViewController);
    EXPECT_EQ(picker->title(), "SelectTime");
    auto* table = picker->myTableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 8);
    for (int r = 0; r < 8; ++r) {
        ui::TableViewCell* c = table->cellForRowAtIndexPath({0, r});
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->reuseIdentifier(), "Dateinput");
        EXPECT_EQ(c->textLabel()->text(), QStringLiteral("listTime%1").arg(r + 1));
        EXPECT_EQ(c->accessoryType() == ui::TableViewCell::AccessoryType::Checkmark, r == 4);
    }
    clickCell(table, {0, 0});
    EXPECT_EQ(query().QueryTimePeriod, 1);
    EXPECT_EQ(top(), base);

    // 11 would be row 10, past the last of the eight. No row is checked, and a pick of row 7
    // brings the value back into range as 8.
    query().QueryTimePeriod = 11;
    picker = push(new TimeSelectViewController);
    for (int r = 0; r < 8; ++r)
        EXPECT_EQ(picker->myTableView()->cellForRowAtIndexPath({0, r})->accessoryType(),
                  ui::TableViewCell::AccessoryType::None);
    clickCell(picker->myTableView(), {0, 7});
    EXPECT_EQ(query().QueryTimePeriod, 8);
}

// Rows are calendar days: on the autumn clock change in London, tomorrow is the
// next calendar day even though today has 25 hours.
TEST_F(Pickers, DatePickerRowsAreCalendarDays) {
    struct Case {
        const char* tz;
        QDate day;
    };
    // UTC is the plain case. The London day has 25 hours, and the New York day has 23 because its
    // clocks go forward.
    for (const Case c :
         {Case{"UTC", QDate(2011, 6, 15)}, Case{"Europe/London", QDate(2011, 10, 30)},
          Case{"America/New_York", QDate(2011, 3, 13)}}) {
        SCOPED_TRACE(c.tz);
        jltest::ScopedTimeZone zone(c.tz);
        // A QDateTime without a zone is read in local time, so the time zone must be set before
        // this one is built.
        jltest::ScopedNow at(QDateTime(c.day, QTime(12, 0)));
        // Row r is the day r - 1 days from today, so tomorrow opens with row 2 checked.
        query().DepartureDate = c.day.addDays(1).startOfDay();
        auto* picker = push(new DateSelectViewController);
        EXPECT_EQ(picker->title(), "SelectDate");
        EXPECT_EQ(picker->dtPicker(), nullptr) << "no wheel unless asked";
        EXPECT_EQ(picker->navigationItem().rightItem, nullptr);
        auto* table = picker->myTableView();
        // The fourth row has no word of its own and shows a date in US English: for 15 June 2011
        // it reads "Jun 17, 2011".
        const QStringList texts = {"Yesterday", "Today", "Tomorrow",
                                   QLocale(QLocale::English, QLocale::UnitedStates)
                                       .toString(c.day.addDays(2), "MMM d, yyyy")};
        for (int r = 0; r < 4; ++r) {
            ui::TableViewCell* cell = table->cellForRowAtIndexPath({0, r});
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->textLabel()->text(), texts[r]);
            EXPECT_EQ(cell->accessoryType() == ui::TableViewCell::AccessoryType::Checkmark, r == 2);
            // Days are added to the date before the start of day is taken. Adding 24 hours to
            // midnight on 30 October in London would reach only 23:00 of the same day.
            EXPECT_EQ(DateSelectViewController::dateForRow(r), c.day.addDays(r - 1).startOfDay());
        }
        clickCell(table, {0, 0});
        EXPECT_EQ(query().DepartureDate, c.day.addDays(-1).startOfDay());
        EXPECT_EQ(top(), base);
        picker = push(new DateSelectViewController);
        clickCell(picker->myTableView(), {0, 3});
        EXPECT_EQ(search::dayOf(query().DepartureDate), c.day.addDays(2));
    }
}

// With system version 3.1 the picker counts as old and shows a date in row 2 where it otherwise
// says "Tomorrow". Asking for more dates adds the wheel and a right bar button that stores its
// date.
TEST_F(Pickers, DatePickerOldStyleAndWheel) {
    DeviceProfile::current().systemVersion = 3.1;
    query().DepartureDate = QDateTime();
    auto* picker = new DateSelectViewController;
    picker->setIsShowMoreDates(true);
    push(picker);
    EXPECT_TRUE(picker->IsOldVersion());
    auto* table = picker->myTableView();
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 1})->textLabel()->text(), "Today");
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2})->textLabel()->text(), "Jun 16, 2011");
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(table->cellForRowAtIndexPath({0, r})->accessoryType(),
                  ui::TableViewCell::AccessoryType::None)
            << "no date, no check mark";
    ui::DatePicker* wheel = picker->dtPicker();
    ASSERT_NE(wheel, nullptr);
    EXPECT_EQ(wheel->datePickerMode(), ui::DatePicker::Mode::Date);
    EXPECT_EQ(wheel->geometry(), QRect(0, 200, 320, 100));
    // These limits can be compared exactly only because the test clock stands still between the
    // picker's reading and this one.
    EXPECT_EQ(wheel->minimumDate(), Clock::now());
    EXPECT_EQ(wheel->maximumDate(), Clock::now().addDays(365));
    ASSERT_NE(picker->navigationItem().rightItem, nullptr);
    // 200 days ahead lies within the wheel's 365, so the wheel can take the date unchanged.
    const QDateTime later = Clock::now().addDays(200);
    wheel->setDate(later);
    picker->navigationItem().rightItem->trigger();
    // A row stores the start of its day; the wheel's date keeps its time of day.
    EXPECT_EQ(query().DepartureDate, later) << "stored as the wheel has it";
    EXPECT_EQ(top(), base);
    // The stored date is 200 days ahead and the rows end at the day after tomorrow, so none is
    // checked.
    picker = push(new DateSelectViewController);
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(picker->myTableView()->cellForRowAtIndexPath({0, r})->accessoryType(),
                  ui::TableViewCell::AccessoryType::None);
}

// The typed text is stored as a plain number. The field opens with the number already held by the
// query or, if one was set, by the trip flight, and only Done writes it back.
TEST_F(Pickers, FlightNumberEntry) {
    struct Case {
        const char* typed;
        const char* stored;
    };
    // A leading zero and a letter are dropped, and an empty field becomes 0. 2147483648 is one
    // more than a signed 32-bit integer can hold and is stored as the largest that fits.
    const Case cases[] = {{"0123", "123"}, {"", "0"}, {"4a5", "45"}, {"2147483648", "2147483647"}};
    query().AirlineCode = "BA";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Reset in each pass, so the field opens with 9 and not with the previous result.
        query().FlightNumber = "9";
        auto* entry = push(new FlightNoViewController);
        EXPECT_EQ(entry->title(), "FlightNumber");
        EXPECT_EQ(entry->flightNo()->text(), "9");
        EXPECT_EQ(entry->flightNo()->keyboardType(), ui::KeyboardType::NumberPad);
        QStringList labels;
        // The badge is found by its text among all the labels in the view, so its position does
        // not matter.
        for (auto* l : entry->view()->findChildren<ui::Label*>()) labels << l->text();
        EXPECT_TRUE(labels.contains("BA")) << "the airline badge";
        // The field opens filled, so without this the typed digits would join the old number.
        entry->flightNo()->clear();
        QTest::keyClicks(entry->flightNo(), c.typed);
        entry->navigationItem().rightItem->trigger();
        EXPECT_EQ(query().FlightNumber, c.stored);
        EXPECT_EQ(top(), base);
    }

    // Back without Done keeps the number; a trip flight is filled instead of the query.
    auto* entry = push(new FlightNoViewController);
    QTest::keyClicks(entry->flightNo(), "77");
    // Leaves without Done, so the digits just typed are lost.
    nav->popViewControllerAnimated(false);
    EXPECT_EQ(query().FlightNumber, "2147483647");
    auto trip = std::make_shared<TripFlight>();
    trip->AirlineCode = "LH";
    trip->FlightNumber = "400";
    entry = new FlightNoViewController;
    // Set before the push, so the view is built with the trip's airline and number.
    entry->setCurrObj(trip);
    push(entry);
    EXPECT_EQ(entry->flightNo()->text(), "400");
    QStringList labels;
    for (auto* l : entry->view()->findChildren<ui::Label*>()) labels << l->text();
    EXPECT_TRUE(labels.contains("LH"));
    entry->flightNo()->clear();
    QTest::keyClicks(entry->flightNo(), "0455");
    // 0455 goes into the trip as 455, while the query keeps the number from the loop above.
    entry->doneAction();
    EXPECT_EQ(trip->FlightNumber, "455");
    EXPECT_EQ(query().FlightNumber, "2147483647");
}
