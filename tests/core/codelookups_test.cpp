/*
 * Checks the airport and airline search cursors, which count the rows matching two LIKE patterns
 * and then serve them one at a time from a held page of at most 200 rows. A test sets the
 * patterns, takes the count and asks for rows by 0-based number, while each entry of the page
 * carries a 1-based rowid. Expected values come from separate SQL on the same database, or from a
 * second cursor over a copy that lacks the search gram tables. Lookups by exact code, archiving
 * and NULL columns are covered on the way, the last of these with a small hand-made database.
 */
#include "core/codelookups.h"
#include "core/storefixture.h"

namespace {

using jl::AirportCodes;
using jl::FlightCodes;

// The real reference database as the application opens it.
class LookupTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        start(store);
        // The reference database is opened by the first call for its handle, so a failed open
        // shows up here. A fatal failure in SetUp makes GoogleTest skip the test body.
        ASSERT_NE(store.staticdatabase(), nullptr);
    }
    // Gives the code at a 0-based position by its own query, so that paging is compared with
    // something other than the cursor. Table and column names cannot be bound in SQL and are put
    // into the text; only the offset is bound. An offset past the end gives a null string.
    QString codeAt(int offset, const char* table = "allairportsdata",
                   const char* column = "airportcode") {
        jl::sql::Statement s(store.staticdatabase(),
                             QStringLiteral("select %1 from %2 order by %1 limit 1 offset ?")
                                 .arg(column, table)
                                 .toStdString());
        s.bindInt(1, offset);
        return s.next() ? s.text(0) : QString();
    }
    // Tests that hand this store to setShared pass a bare pointer to it, so they set the shared
    // store back to nullptr before the fixture destroys it.
    jl::LocalStore store;
};

TEST_F(LookupTest, UnfilteredPagingReadsTwoHundredRowsAroundTheRequestedRow) {
    AirportCodes a(store.staticdatabase());
    const int count = a.getCount();
    EXPECT_EQ(count, countRows(store.staticdatabase(), "select count(*) from allairportsdata"));

    // The page starts 100 rows before the requested one but not before row 0, so row 0 gives
    // rowids 1 to 200.
    ASSERT_TRUE(a.getCurrentCell(0));
    EXPECT_EQ(a.code(), codeAt(0));
    ASSERT_EQ(a.currentList().size(), 200);
    EXPECT_EQ(a.currentList().first().rowid, 1);
    EXPECT_EQ(a.currentList().last().rowid, 200);

    ASSERT_TRUE(a.getCurrentCell(250));
    EXPECT_EQ(a.code(), codeAt(250));
    ASSERT_EQ(a.currentList().size(), 200);
    EXPECT_EQ(a.currentList().first().rowid, 151);  // rows 150..349
    EXPECT_EQ(a.currentList().last().rowid, 350);
    EXPECT_EQ(a.currentList().first().airportcode, codeAt(150));
}

// Taking the shared store away proves where an answer comes from: without a handle, a row can only
// be served from the page read earlier.
TEST_F(LookupTest, RowsInsideTheHeldPageNeedNoDatabase) {
    jl::LocalStore::setShared(&store);
    AirportCodes a;  // reads the shared store's handle at each call
    a.getCount();
    ASSERT_TRUE(a.getCurrentCell(0));
    jl::LocalStore::setShared(nullptr);  // from now on every statement fails to prepare
    // Rows 0 to 199 are held after the read for row 0, so 199 is the last one that needs no query.
    EXPECT_TRUE(a.getCurrentCell(199));
    EXPECT_EQ(a.code(), codeAt(199));
    EXPECT_TRUE(a.getCurrentCell(10));
    EXPECT_EQ(a.code(), codeAt(10));
    // Outside the page: a read that fails keeps the record and the held page.
    EXPECT_FALSE(a.getCurrentCell(300));
    EXPECT_EQ(a.code(), codeAt(10));
    EXPECT_EQ(a.currentList().size(), 200);
    // The count is queried afresh at this call, so it fails as well, and a failed count reads as 0
    // even though a page is still held.
    EXPECT_EQ(a.getCount(), 0);
}

TEST_F(LookupTest, SearchMatchesCodePrefixNameOrCityWithoutRegardToCase) {
    struct Case {
        const char* text;
        const char* mustInclude;
        const char* mustExclude;
    };
    // The pickers' patterns: the text anywhere in the name or city, at the start of the code.
    const Case cases[] = {
        {"lhr", "LHR", "JFK"},       // code prefix, lower case
        {"HEATHROW", "LHR", "LGW"},  // name, upper case
        {"new york", "JFK", "LHR"},  // city
        {"kenn", "JFK", "LHR"},      // part of a name
        {"LH", "LHR", "DLH"},        // a code matches only at its start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AirportCodes a(store.staticdatabase());
        // In "%%1%" only the "%1" is the placeholder and the outer signs stay: "lhr" gives "%lhr%"
        // for name and city here, and "lhr%" for the code in the next line.
        a.setSearchStr(QStringLiteral("%%1%").arg(c.text));
        a.setSearchStrCode(QStringLiteral("%1%").arg(c.text));
        const int count = a.getCount();
        ASSERT_GT(count, 0);
        // With fewer than 200 matches the page read for row 0 holds all of them, which the size
        // check after the loop relies on.
        ASSERT_LT(count, 200);
        QStringList codes;
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(a.getCurrentCell(i));
            codes << a.code();
        }
        EXPECT_EQ(a.currentList().size(), count) << "one page serves every row";
        EXPECT_EQ(a.currentList().first().rowid, 1);
        EXPECT_TRUE(codes.contains(c.mustInclude));
        EXPECT_FALSE(codes.contains(c.mustExclude));
        QStringList sorted = codes;
        sorted.sort();
        EXPECT_EQ(codes, sorted) << "rows come in code order";
    }
}

// Called without a handle, the static lookup goes to the shared store, and with no shared store it
// answers a null string.
TEST_F(LookupTest, CountryNamesFromTheSharedStore) {
    jl::LocalStore::setShared(&store);
    EXPECT_EQ(AirportCodes::getCountryName("GB"), "United Kingdom");
    EXPECT_EQ(AirportCodes::getCountryName("US"), "United States");
    jl::LocalStore::setShared(nullptr);
    EXPECT_TRUE(AirportCodes::getCountryName("GB").isNull());
}

TEST_F(LookupTest, LookupByCodeNeverAnswersAnotherAirport) {
    AirportCodes a(store.staticdatabase());
    ASSERT_TRUE(a.getAirportDetails("JFK"));
    EXPECT_EQ(a.desc(), "John F Kennedy International Airport");
    EXPECT_EQ(a.city(), "New York");
    EXPECT_EQ(a.country(), "United States");
    EXPECT_EQ(a.faaCode(), "JFK");
    EXPECT_EQ(a.icaoCode(), "KJFK");
    EXPECT_EQ(a.timeZone(), "America/New_York");
    EXPECT_EQ(a.postalCode(), "");
    // An empty and a null QString compare equal, so only isNull shows that a column without a
    // value was read as an empty text. Null is left to mean that no airport is loaded.
    EXPECT_FALSE(a.postalCode().isNull());

    // A code the table lacks: the record is as fresh, not JFK's.
    EXPECT_FALSE(a.getAirportDetails("QQQ"));
    EXPECT_TRUE(a.code().isNull());
    EXPECT_TRUE(a.city().isNull());
    EXPECT_TRUE(a.timeZone().isNull());
    EXPECT_TRUE(a.isEmpty());

    ASSERT_TRUE(a.getAirportDetails("LHR"));
    EXPECT_EQ(a.faaCode(), "") << "the FAA code is only set in the United States";
    EXPECT_EQ(a.timeZone(), "Europe/London");
}

TEST_F(LookupTest, ArchiveHoldsTheAirportFieldsOnly) {
    AirportCodes a(store.staticdatabase());
    ASSERT_TRUE(a.getAirportDetails("CDG"));
    // The search text is set so that the archive has something to leave out: after the round trip
    // it must be null, while the airport's own fields come back.
    a.setSearchStr("%par%");
    QString error;
    auto back = jl::KeyedUnarchiver::unarchiveObject<AirportCodes>(
        jl::KeyedArchiver::archivedData(a), jl::ArchiveClassSet().add<AirportCodes>(), &error);
    ASSERT_TRUE(back) << qPrintable(error);
    EXPECT_EQ(back->code(), "CDG");
    EXPECT_EQ(back->desc(), a.desc());
    EXPECT_EQ(back->timeZone(), "Europe/Paris");
    EXPECT_EQ(back->icaoCode(), "LFPG");
    EXPECT_TRUE(back->searchStr().isNull());
}

TEST_F(LookupTest, RowBeyondTheMatchesKeepsThePreviousAirport) {
    AirportCodes a(store.staticdatabase());
    a.setSearchStr("%heathrow%");
    a.setSearchStrCode("heathrow%");
    ASSERT_EQ(a.getCount(), 1);
    ASSERT_TRUE(a.getCurrentCell(0));
    // The single match is row 0, so row 1 is the first one beyond the end. The call answers false
    // and leaves the record on LHR.
    EXPECT_FALSE(a.getCurrentCell(1));
    EXPECT_EQ(a.code(), "LHR");
}

// The airline cursor follows the same paging rule: row 250 is served from a page that starts at
// row 150, whose rowid is 151.
TEST_F(LookupTest, AirlineSearchAndPaging) {
    FlightCodes f(store.staticdatabase());
    const int all = f.getCount();
    EXPECT_EQ(all, countRows(store.staticdatabase(), "select count(*) from airlinecodes"));
    ASSERT_TRUE(f.getCurrentCell(250));
    EXPECT_EQ(f.code(), codeAt(250, "airlinecodes", "code"));
    EXPECT_EQ(f.currentList().first().rowid, 151);

    f.setSearchStr("%lufthansa%");
    f.setSearchStrCode("lufthansa%");
    const int n = f.getCount();
    ASSERT_GT(n, 0);
    QStringList names;
    for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(f.getCurrentCell(i));
        names << f.desc();
    }
    EXPECT_TRUE(names.contains("Lufthansa"));

    // A row matches when either pattern does. "%%" accepts every name, so the narrower "ba%" for
    // the code takes nothing away and the count is that of the whole table. The same cursor is
    // reused, so the new patterns must also replace the old ones.
    f.setSearchStr("%%");
    f.setSearchStrCode("ba%");
    EXPECT_EQ(f.getCount(), all) << "an empty contains pattern matches every name";
}

// The searches read the reference database's search grams; the same searches
// over a copy without them take the plain LIKE scan. Both must list the same rows
// in the same order and pages, for every kind of typed text.
class GramSearchTest : public LookupTest {
protected:
    void SetUp() override {
        LookupTest::SetUp();
        plain = jl::sql::Connection::open(QStringLiteral(":memory:"));
        // The backup copies the whole reference database into memory, with -1 meaning all
        // remaining pages in one step. Finish must be called to release the backup, and it also
        // returns a hard error met while copying, which is why the step's own result is not looked
        // at.
        sqlite3_backup* b =
            sqlite3_backup_init(plain.handle(), "main", store.staticdatabase(), "main");
        ASSERT_NE(b, nullptr);
        sqlite3_backup_step(b, -1);
        ASSERT_EQ(sqlite3_backup_finish(b), SQLITE_OK);
        // The gram tables are dropped from the memory copy only. The store's database keeps them,
        // so the two handles differ in nothing but the way a search runs.
        ASSERT_TRUE(jl::sql::execScript(
            plain.handle(),
            "DROP TABLE allairportsdata_grams; DROP TABLE allairportsdata_gramcounts;"
            "DROP TABLE airlinecodes_grams; DROP TABLE airlinecodes_gramcounts;"));
    }
    // Every matching row as the picker reads it: count, then row by row.
    template <class Codes, class Describe>
    QStringList listed(Codes& codes, const QString& name, const QString& code, Describe describe) {
        // Both patterns are set before the count, as the count decides how many rows are asked
        // for.
        codes.setSearchStr(name);
        codes.setSearchStrCode(code);
        const int n = codes.getCount();
        QStringList rows;
        for (int i = 0; i < n; ++i) {
            if (!codes.getCurrentCell(i)) {
                rows << QStringLiteral("row %1 missing").arg(i);
                break;
            }
            const auto& page = codes.currentList();
            // The page bounds are part of each line, so two cursors must agree on where they read
            // a new page and not just on the rows. Among more than 300 matches, row 199 still
            // shows [page 1-200], while row 200 lies outside it and shows [page 101-300].
            rows << QStringLiteral("%1 [page %2-%3] %4")
                        .arg(i)
                        .arg(page.first().rowid)
                        .arg(page.last().rowid)
                        .arg(describe(codes));
        }
        EXPECT_FALSE(codes.getCurrentCell(n)) << "no row after the last match";
        return rows;
    }
    jl::sql::Connection plain;
};

TEST_F(GramSearchTest, SearchesListTheSameRowsAsAPlainScan) {
    ASSERT_TRUE(jl::sql::hasTable(store.staticdatabase(), QStringLiteral("allairportsdata_grams")))
        << "the shipped reference database carries the search grams";
    // Texts as typed: letters in either case, one to three characters (a gram
    // decides), longer ones (a gram finds candidates), codes, blanks and
    // punctuation, letters beyond ASCII (LIKE matches them by exact case only),
    // LIKE's own wildcards, and texts nothing matches.
    const char* const texts[] = {
        "l",   "L",   "lo", "lon",      "LoN",      "lond", "london", "z",   "xyzq",
        "jfk", "JF",  "lh", "heathrow", "new york", "int",  " ",      "a b", "-",
        "'",   "o'h", "(",  "é",        "É",        "são",  "zürich", "ü",   "a_b",
        "%",   "_",   "q",  "qqqqq",    "airport",  "1",    "ai",     "ba",  "lufthansa"};
    // Code, name and city are all compared, since a match may come from any of the three.
    auto airport = [](const AirportCodes& a) {
        return a.code() + QLatin1Char('|') + a.desc() + '|' + a.city();
    };
    auto airline = [](const FlightCodes& f) { return f.code() + QLatin1Char('|') + f.desc(); };
    for (const char* t : texts) {
        const QString text = QString::fromUtf8(t);
        SCOPED_TRACE(t);
        // The typed text goes in unescaped, so its wildcards stay active: "%" becomes "%%%" and
        // matches any name, and "a_b" accepts any one character between a and b.
        const QString name = QLatin1Char('%') + text + QLatin1Char('%'),
                      code = text + QLatin1Char('%');
        AirportCodes withGrams(store.staticdatabase()), scanned(plain.handle());
        const QStringList expected = listed(scanned, name, code, airport);
        EXPECT_EQ(listed(withGrams, name, code, airport), expected);
        FlightCodes airlinesWithGrams(store.staticdatabase()), airlinesScanned(plain.handle());
        EXPECT_EQ(listed(airlinesWithGrams, name, code, airline),
                  listed(airlinesScanned, name, code, airline));
    }
}

TEST_F(GramSearchTest, PagesFromAnyRowMatchAPlainScan) {
    // Rows asked for out of order, as a fast scroll does: each page starts 100 rows
    // before the row asked for.
    AirportCodes withGrams(store.staticdatabase()), scanned(plain.handle());
    for (AirportCodes* a : {&withGrams, &scanned}) {
        a->setSearchStr(QStringLiteral("%a%"));
        a->setSearchStrCode(QStringLiteral("a%"));
    }
    const int n = scanned.getCount();
    ASSERT_EQ(withGrams.getCount(), n);
    ASSERT_GT(n, 1000);
    // The order makes the cursors jump and also reuse a page. Row 750 reads rows 650 to 849, row
    // 101 reads rows 1 to 200, and row 99 is then served from that held page. More than 1000
    // matches are required above so that row 750 exists and the later rows lie far from the early
    // ones.
    for (int row : {n - 1, 0, 750, 101, 99, n / 2, n - 200}) {
        SCOPED_TRACE(row);
        ASSERT_TRUE(scanned.getCurrentCell(row));
        ASSERT_TRUE(withGrams.getCurrentCell(row));
        EXPECT_EQ(withGrams.code(), scanned.code());
        ASSERT_EQ(withGrams.currentList().size(), scanned.currentList().size());
        EXPECT_EQ(withGrams.currentList().first().rowid, scanned.currentList().first().rowid);
        EXPECT_EQ(withGrams.currentList().last().airportcode,
                  scanned.currentList().last().airportcode);
    }
}

TEST_F(GramSearchTest, GramsThatGoAwaySearchAsWithout) {
    // A cursor that has seen the grams of its database, which then lacks them (the
    // file was replaced under the same handle): it still lists the right rows.
    jl::sql::Connection copy = jl::sql::Connection::open(QStringLiteral(":memory:"));
    // A copy of its own is needed because its tables are dropped halfway through, and the store's
    // database must not lose them.
    sqlite3_backup* b = sqlite3_backup_init(copy.handle(), "main", store.staticdatabase(), "main");
    ASSERT_NE(b, nullptr);
    sqlite3_backup_step(b, -1);
    ASSERT_EQ(sqlite3_backup_finish(b), SQLITE_OK);
    auto airport = [](const AirportCodes& a) { return a.code(); };
    AirportCodes cursor(copy.handle()), scanned(plain.handle());
    // This first search runs while the gram tables still exist, so the cursor has met them before
    // they go.
    const QStringList before = listed(cursor, "%lond%", "lond%", airport);
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(jl::sql::execScript(
        copy.handle(), "DROP TABLE allairportsdata_grams; DROP TABLE allairportsdata_gramcounts;"));
    // One text is longer than a gram and one is shorter, so both ways of using the grams are tried
    // once the tables are gone.
    for (const char* t : {"lond", "lo"}) {
        SCOPED_TRACE(t);
        const QString name = QStringLiteral("%%1%").arg(t), code = QStringLiteral("%1%").arg(t);
        EXPECT_EQ(listed(cursor, name, code, airport), listed(scanned, name, code, airport));
    }
}

// A small reference database of our own, for values the shipped data lacks.
class FixtureLookupTest : public ::testing::Test {
protected:
    // AAA has no city and CCC no country, which gives the tests a NULL in either column. No gram
    // tables are made, so searches here must do without them.
    void SetUp() override {
        db = jl::sql::Connection::open(":memory:");
        ASSERT_TRUE(jl::sql::execScript(
            db.handle(),
            "CREATE TABLE allairportsdata(airportcode text, airportname text, city text, country "
            "text,"
            " countrycode text, latitude text, longitude text, FAACode text, ICAOCode text, "
            "postalCode text,"
            " StateCode text, timezone text);"
            "CREATE TABLE airlinecodes(code text, \"desc\" text);"
            "INSERT INTO allairportsdata "
            "VALUES('AAA','First',NULL,'Freedonia','FD','1.5','2.5',NULL,NULL,NULL,NULL,NULL);"
            "INSERT INTO allairportsdata "
            "VALUES('BBB','Second','Town','Freedonia','FD','1','2',NULL,NULL,NULL,NULL,NULL);"
            "INSERT INTO allairportsdata "
            "VALUES('CCC','Third','Town',NULL,'NN','1','2',NULL,NULL,NULL,NULL,NULL);"));
    }
    jl::sql::Connection db;
};

TEST_F(FixtureLookupTest, NullColumnsReadAsEmptyTexts) {
    AirportCodes a(db.handle());
    ASSERT_TRUE(a.getAirportDetails("AAA"));
    EXPECT_EQ(a.city(), "");
    EXPECT_FALSE(a.city().isNull());
    EXPECT_FALSE(a.timeZone().isNull());
    // The same NULL city is read again through the page, as the lookup by code and the page list
    // each have to turn it into an empty text.
    ASSERT_TRUE(a.getCurrentCell(0));
    EXPECT_FALSE(a.currentList().first().city.isNull());
}

// Null stands for every way of having no name: an unknown code, a row whose country is NULL, and
// no database handle at all.
TEST_F(FixtureLookupTest, CountryNameByCode) {
    EXPECT_EQ(AirportCodes::getCountryName("FD", db.handle()), "Freedonia");
    EXPECT_TRUE(AirportCodes::getCountryName("ZZ", db.handle()).isNull());
    EXPECT_TRUE(AirportCodes::getCountryName("NN", db.handle()).isNull())
        << "a NULL country answers none";
    EXPECT_TRUE(AirportCodes::getCountryName("FD", nullptr).isNull());
}

}  // namespace
