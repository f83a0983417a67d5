/*
 * Builds airport and airline records in memory, opens the information screens on them and reads
 * the resulting table cells back by label tag. The fixture's helpers nest contact points into an
 * airline and show it, while the airport tests alter a fresh record from the base fixture. Taps
 * are judged by their effect: a dialled number lands in the list of opened addresses, and a web
 * page becomes the top screen of the navigation stack. A record is filled in before its screen is
 * shown. The tables of cases pair each input with its expected rows, so a new variant is usually
 * one more entry.
 */
#include "airport/infoscreens.h"
#include "airport/airportfixture.h"
#include "airport/showwebpage.h"
#include "platform/ui/imageview.h"
#include "support/dialcases.h"

using namespace jl;

namespace {

// Helpers that build airline records from plain strings. Records are handed out as pointers to
// const, so a test can check afterwards that a screen has left the shared data alone.
class InfoScreensTest : public AirportTest {
protected:
    // A null situation or country leaves that field at its default instead of setting an empty
    // string. The value is read as UTF-8, the other arguments as Latin-1.
    static std::shared_ptr<const AirlineContactPoint> point(const char* type, const char* value,
                                                            const char* situation = nullptr,
                                                            const char* country = nullptr) {
        auto p = std::make_shared<AirlineContactPoint>();
        p->Type = QString::fromLatin1(type);
        p->Value = QString::fromUtf8(value);
        if (situation) p->ContactingSituation = QString::fromLatin1(situation);
        if (country) p->CountryCode = QString::fromLatin1(country);
        return p;
    }
    // All points go into a single contact, so they appear in section 0 in the order given: the
    // third point is row {0, 2}.
    std::shared_ptr<const AirlineDetail> airline(AirlineContactPointList points) {
        auto contact = std::make_shared<AirlineContact>();
        contact->Name = QStringLiteral("Reservations");
        contact->Description = QStringLiteral("Reservations");
        contact->AirlineContactPtObj = std::move(points);
        auto a = std::make_shared<AirlineDetail>();
        a->AirlineCode = QStringLiteral("AA");
        a->Name = QStringLiteral("American Airlines");
        a->AirlineContactObj = AirlineContactList{contact};
        return a;
    }
    // The airline is set before the screen is shown. A null airline is accepted too, for the test
    // of the empty screen.
    AirlineInfo* openAirline(std::shared_ptr<const AirlineDetail> a) {
        auto* screen = new AirlineInfo;
        screen->setAirline(std::move(a));
        show(screen);
        return screen;
    }
};

}  // namespace

TEST_F(InfoScreensTest, AirportCodeRowsAndAddressLines) {
    struct Case {
        const char *icao, *faa, *state, *postal;
        // Rows are expected in the order IATA, ICAO, FAA, and a code that is empty has no row at
        // all. The last case, with both optional codes empty, keeps only "IATACode=SFO".
        QStringList rows;  // name key=value
        const char *line2, *line3;
    } cases[] = {
        {"KSFO",
         "",
         "CA",
         "94128",
         {"IATACode=SFO", "ICAOCode=KSFO"},
         "San Francisco,CA",
         "US,94128"},
        {"", "SFO", "", "", {"IATACode=SFO", "FAACode=SFO"}, "San Francisco", "US"},
        {"KSFO",
         "SFO",
         "CA",
         "",
         {"IATACode=SFO", "ICAOCode=KSFO", "FAACode=SFO"},
         "San Francisco,CA",
         "US"},
        {"", "", "", "", {"IATACode=SFO"}, "San Francisco", "US"},
    };
    for (const Case& c : cases) {
        // Each case starts from a new record, so codes set for one case cannot reach the next. The
        // IATA code, city and country come from the base record.
        auto a = airport();
        a->ICAOCode = QString::fromLatin1(c.icao);
        a->FAACode = QString::fromLatin1(c.faa);
        a->StateCode = QString::fromLatin1(c.state);
        a->PostalCode = QString::fromLatin1(c.postal);
        auto* screen = new AirportInfo;
        screen->setRec(a);
        show(screen);
        ui::TableView* t = screen->myTable();
        EXPECT_EQ(screen->title(), QStringLiteral("AirportInfo"));
        EXPECT_EQ(named(screen->view(), "name"), a->Name);
        // Fatal on purpose: with fewer rows than expected, the loop below would ask the table for
        // cells it does not have.
        ASSERT_EQ(t->numberOfRowsInSection(1), c.rows.size());
        QStringList rows;
        for (int r = 0; r < c.rows.size(); ++r) {
            ui::TableViewCell* cell = t->cellForRowAtIndexPath({1, r});
            rows << text(cell, 1) + u'=' + text(cell, 2);
        }
        EXPECT_EQ(rows, c.rows);
        ui::TableViewCell* address = t->cellForRowAtIndexPath({0, 0});
        // The comma appears only with a second part to join: state "CA" gives "San Francisco,CA",
        // and an empty state gives "San Francisco" with no trailing comma. The country and postal
        // code on the next line follow the same rule.
        EXPECT_EQ(text(address, 2), QString::fromLatin1(c.line2));
        EXPECT_EQ(text(address, 3), QString::fromLatin1(c.line3));
        // The address row has the same height whether or not the state and postal code are there.
        EXPECT_EQ(t->rectForRowAtIndexPath({0, 0}).height(), 80);
    }
}

// Telephone and fax rows show the call icon whatever the type's case; a
// telephone row dials as every screen that dials does (the number as written, or
// an alert that it cannot be), a fax row never.
TEST_F(InfoScreensTest, TelephoneRowsDialTheNumberAsWritten) {
    for (const char* type : {"phone", "PHONE", "Phone", "fax"}) {
        for (const jltest::DialCase& c : jltest::kDialCases) {
            SCOPED_TRACE(std::string(type) + " " + c.written);
            // The list of opened addresses belongs to the fixture and grows with every dial, so it
            // is emptied before each tap.
            opened.clear();
            AirlineInfo* screen = openAirline(airline({point(type, c.written)}));
            ui::TableViewCell* cell = screen->myTable()->cellForRowAtIndexPath({0, 0});
            EXPECT_EQ(ui::viewWithTag<ui::ImageView>(cell, 2)->imageName(),
                      QStringLiteral("call.png"));
            clickCell(screen->myTable(), {0, 0});
            const bool fax = QString::fromLatin1(type) == "fax";
            // A telephone row must open exactly what the shared dialling case lists; a fax row
            // must open nothing, even when the number could be dialled.
            EXPECT_EQ(jltest::encoded(opened),
                      fax ? std::vector<QString>{} : jltest::dialledFor(c));
            // The alert is due only for a telephone row whose case has no dialled form. A fax row
            // stays silent, because it does not try to dial.
            EXPECT_EQ(jltest::saidCannotDial(c), !fax && !c.dialled);
        }
    }
}

TEST_F(InfoScreensTest, WebRowsOpenOnlyWebPagesAndKeepTheSharedRecord) {
    struct Case {
        const char* value;
        const char* page;  // nullptr: no page opens
    } cases[] = {
        {"https://x.example/a", "https://x.example/a"},
        {"http://x.example", "http://x.example"},
        {"www.aa.com", "http://www.aa.com"},
        {"localhost:8080/x", "http://localhost:8080/x"},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The record is kept here so that it can be inspected after the tap.
        auto a = airline({point("URL", c.value)});
        AirlineInfo* screen = openAirline(a);
        EXPECT_EQ(text(screen->myTable()->cellForRowAtIndexPath({0, 0}), 3), QStringLiteral("Web"));
        clickCell(screen->myTable(), {0, 0});
        // The cast gives null when the top screen is something other than a web page, which is how
        // a refused address shows: the airline screen is still on top.
        auto* page = qobject_cast<ShowWebPage*>(nav->topViewController());
        if (c.page) {
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->showURL(), QUrl(QString::fromLatin1(c.page)));
            EXPECT_EQ(page->airlineName(), QStringLiteral("American Airlines"));
        } else {
            EXPECT_EQ(page, nullptr);
        }
        EXPECT_EQ(a->AirlineContactObj->at(0)->AirlineContactPtObj->at(0)->Value,
                  QString::fromLatin1(c.value));
    }
}

TEST_F(InfoScreensTest, SituatedRowsAndTheEmptyAirline) {
    // The first two points carry a country code and the third has none. That gives rows with a
    // heading, 55 high in the first row, and one without, at 44.
    AirlineInfo* screen =
        openAirline(airline({point("phone", "1", nullptr, "ZZ"), point("phone", "2", nullptr, "US"),
                             point("phone", "3")}));
    ui::TableView* t = screen->myTable();
    // An unknown country code shows as itself; the row keeps the minimum height.
    EXPECT_EQ(text(t->cellForRowAtIndexPath({0, 0}), 1), QStringLiteral("ZZ"));
    EXPECT_EQ(t->rectForRowAtIndexPath({0, 0}).height(), 55);
    EXPECT_EQ(text(t->cellForRowAtIndexPath({0, 1}), 1), QStringLiteral("United States"));
    EXPECT_EQ(t->rectForRowAtIndexPath({0, 2}).height(), 44);
    EXPECT_FALSE(showsNoInfo(screen->view()));

    // A null airline still gives one section, with zero rows in it, and the screen shows its
    // no-information line instead.
    AirlineInfo* none = openAirline(nullptr);
    EXPECT_TRUE(showsNoInfo(none->view()));
    EXPECT_EQ(none->myTable()->numberOfSections(), 1);
    EXPECT_EQ(none->myTable()->numberOfRowsInSection(0), 0);
}

TEST_F(InfoScreensTest, DelaySectionsAndTheNoInformationLine) {
    struct Case {
        const char *departure, *arrival;
        QStringList titles;
        bool noInfo;
    } cases[] = {
        {nullptr, "Arrivals 30 minutes late.", {"ArrivalDelays"}, false},
        {"Departures 1 hour late.", nullptr, {"DepartureDelays"}, false},
        {"Departures late.", "Arrivals late.", {"DepartureDelays", "ArrivalDelays"}, false},
        {nullptr, nullptr, {}, true},
    };
    // The flag only selects the setter, setRec or setAirport; the device family is left alone.
    // Both ways in must give the same sections for all four cases.
    for (const bool tablet : {false, true}) {
        for (const Case& c : cases) {
            auto a = airport();
            if (c.departure) a->GeneralDepartureDelayDescription = QString::fromLatin1(c.departure);
            if (c.arrival) a->GeneralArrivalDelayDescription = QString::fromLatin1(c.arrival);
            auto* screen = new DelayInfo;
            if (tablet)
                screen->setRec(a);
            else
                screen->setAirport(a);
            show(screen);
            ui::TableView* t = screen->myTable();
            // Collected in section order, so the comparison also checks that departures come
            // before arrivals.
            QStringList titles;
            for (int s = 0; s < t->numberOfSections(); ++s)
                titles << screen->titleForHeaderInSection(t, s);
            EXPECT_EQ(titles, c.titles);
            EXPECT_EQ(showsNoInfo(screen->view()), c.noInfo);
            // The place line is expected in every case, including the one that has no delay to
            // report.
            EXPECT_EQ(named(screen->view(), "place"), QStringLiteral("San Francisco, US"));
        }
    }
}
