// The microblog feed reader: the author split, the cleaning, the dates, the
// pages it keeps, and the exact requests the feed client sends.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QTimeZone>
#include <optional>

#include "microblog.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/runloop.h"
#include "services.h"
#include "services/microblog/searchfeed.h"
#include "services/microblog/searchparserxml.h"
#include "standin.h"
#include "support/appfixture.h"
#include "support/golden.h"
#include "support/standins.h"

using namespace jl;

namespace {

// The feed has an id, title and update time of its own, so tests can see whether these leak into
// an entry. `entries` goes in as raw XML, so callers must escape text themselves.
QByteArray feed(const QByteArray& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<feed xmlns=\"http://www.w3.org/2005/Atom\" xmlns:twitter=\"http://api.twitter.com/\">"
           "<id>feed-id</id><title>feed title</title><updated>2010-06-08T10:00:00Z</updated>" +
           entries + "</feed>";
}

QByteArray entry(const QByteArray& inner) { return "<entry>" + inner + "</entry>"; }

// Each document gets a new reader, so nothing can carry over from one call to the next.
SearchList read(const QByteArray& document) {
    SearchParserXml reader;
    reader.setAutoUpdate(true);
    reader.parseXMLData(document);
    return reader.getsearchList();
}

QStringList ids(const SearchList& list) {
    QStringList out;
    for (const SearchPtr& s : list) out << s->entryId;
    return out;
}

// Fixed to UTC so that expected times don't depend on the time zone of the machine running the
// tests.
QDateTime utc(int y, int mo, int d, int h, int mi, int s) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

}  // namespace

// The user name is what stands before the first parenthesis, with its trailing space kept. The
// screen name ends at the next parenthesis of either kind, so "kat (Kat (KC) Chen)" gives "Kat "
// and drops the rest.
TEST(SearchReader, SplitsTheAuthorLine) {
    struct Case {
        const char* line;
        QString userName, screenName;
    } cases[] = {
        {"abc (Abc Xyz)", "abc ", "Abc Xyz"},
        {"abc", "abc", ""},
        {"kat (Kat (KC) Chen)", "kat ", "Kat "},
        {"(Only Display)", "", "Only Display"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        // The QByteArray makes "+" join texts; two plain char pointers can't be added.
        const SearchList list =
            read(feed(entry(QByteArray("<author><name>") + c.line + "</name></author>")));
        ASSERT_EQ(list.size(), 1) << c.line;
        EXPECT_EQ(list[0]->authorName, QString::fromUtf8(c.line));
        EXPECT_EQ(list[0]->userName, c.userName) << c.line;
        EXPECT_EQ(list[0]->userScreenName, c.screenName) << c.line;
        // A null QString compares equal to an empty one, so the checks above can't tell them
        // apart. A missing part must be empty here, not null.
        EXPECT_FALSE(list[0]->userName.isNull() || list[0]->userScreenName.isNull()) << c.line;
    }
}

// Line breaks and tabs turn into spaces before runs are counted, which is why six tabs act like
// six spaces and give two line breaks and a tab. Nine spaces shrink to one, so that rule has to
// come before the rule for six. Escaped markup is decoded first; then <p> vanishes and </p>
// becomes a line break.
TEST(SearchReader, CleansEachRunOfText) {
    struct Case {
        QByteArray xml;  // the title's content as written in the feed
        QString text;
    } cases[] = {
        {"one\ntwo\tthree", "one two three"},
        {"a" + QByteArray(11, ' ') + "b", "a b"},
        {"a" + QByteArray(12, ' ') + "b", "a  b"},  // eleven go first, one stays
        {"a" + QByteArray(9, ' ') + "b", "a b"},
        {"a" + QByteArray(6, ' ') + "b", "a\n\n\tb"},
        {"a\t\t\t\t\t\tb", "a\n\n\tb"},
        {"&lt;p&gt;first&lt;/p&gt;&lt;p&gt;second&lt;/p&gt;", "first\nsecond\n"},
        {"<![CDATA[<p>kept</p>]]> apart", "kept\n apart"},
        {"plain &amp; simple", "plain & simple"},
    };
    for (const Case& c : cases) {
        const SearchList list = read(feed(entry("<title>" + c.xml + "</title>")));
        ASSERT_EQ(list.size(), 1) << c.xml.constData();
        EXPECT_EQ(list[0]->entryTitle, c.text) << c.xml.constData();
    }
}

// The valid forms all name the same instant: 07:05:33 PDT is seven hours behind UTC and 16:05:33
// +0200 two hours ahead, so both give 14:05:33. A time without a zone is read as UTC, but an
// unknown zone such as XYZ makes the date invalid. Spaces around the text are allowed, other
// trailing text is not.
TEST(SearchReader, ReadsTheSixDateForms) {
    struct Case {
        const char* text;
        QDateTime when;  // invalid: not a date
    } cases[] = {
        {"2010-06-08T14:05:33Z", utc(2010, 6, 8, 14, 5, 33)},
        {"Tue, 08 Jun 2010 14:05:33 GMT", utc(2010, 6, 8, 14, 5, 33)},
        {"Tue, 08 Jun 2010 07:05:33 PDT", utc(2010, 6, 8, 14, 5, 33)},
        {"Tuesday, 08-Jun-10 14:05:33 GMT", utc(2010, 6, 8, 14, 5, 33)},
        {"2010-06-08 14:05:33", utc(2010, 6, 8, 14, 5, 33)},
        {"Tue Jun 08 16:05:33 +0200 2010", utc(2010, 6, 8, 14, 5, 33)},
        {"Tue Jun  8 14:05:33 2010", utc(2010, 6, 8, 14, 5, 33)},
        {" 2010-06-08T14:05:33Z ", utc(2010, 6, 8, 14, 5, 33)},
        {"2010-02-30T14:05:33Z", {}},
        {"2010-06-08T14:05:33Z trailing", {}},
        {"Tue, 08 Jun 2010 14:05:33 XYZ", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const QDateTime d = SearchParserXml::dateFromString(QString::fromLatin1(c.text));
        EXPECT_EQ(d.isValid(), c.when.isValid()) << c.text;
        if (c.when.isValid()) {
            // Compares seconds since the epoch, so only the instant counts, not the zone the
            // parsed date carries.
            EXPECT_EQ(d.toSecsSinceEpoch(), c.when.toSecsSinceEpoch()) << c.text;
        }
    }
}

TEST(SearchReader, KeepsOnlyWhatEntriesSayAndMarksWhatIsMissing) {
    // The first entry has two links, to show which field each one fills. The second has no title,
    // no author and an unreadable date, yet must still be kept.
    const SearchList list = read(
        feed(entry("<id>1</id><published>2010-06-08T14:05:33Z</published><title>hi</title>"
                   "<link type=\"text/html\" rel=\"alternate\" href=\"http://m.example/1\"/>"
                   "<link type=\"image/png\" rel=\"image\" href=\"http://p.example/a/b/c.png\"/>"
                   "<twitter:source>web</twitter:source><twitter:lang>en</twitter:lang>"
                   "<author><name>abc (Abc)</name><uri>http://m.example/abc</uri></author>") +
             entry("<id>2</id><published>not a date</published>"
                   "<link type=\"application/atom+xml\" href=\"http://m.example/x\"/>")));
    ASSERT_EQ(list.size(), 2);
    const Search& a = *list[0];
    EXPECT_EQ(a.entryId, "1");
    EXPECT_EQ(a.entryPublishedDate, utc(2010, 6, 8, 14, 5, 33));
    EXPECT_EQ(a.entryAlternateLinkHref, "http://m.example/1");
    EXPECT_EQ(a.entryLinkImageHref, "http://p.example/a/b/c.png");
    EXPECT_EQ(a.entryLinkType, "image/png");  // the last link's type
    EXPECT_EQ(a.entryTwitterSource, "web");
    EXPECT_EQ(a.authorUri, "http://m.example/abc");
    // The feed itself has an <updated> element, but its date isn't passed on to the entry.
    EXPECT_FALSE(a.feedUpdated.isValid());
    const Search& b = *list[1];
    EXPECT_TRUE(b.entryTitle.isNull());  // no element: absent
    EXPECT_FALSE(b.entryPublishedDate.isValid());
    EXPECT_EQ(b.entryLinkImageHref, QLatin1String(""));  // no link: empty
    // The comparison above also holds for a null text, so this line is what separates "no image
    // link", which is empty, from a missing title, which is null.
    EXPECT_FALSE(b.entryLinkImageHref.isNull());
    EXPECT_EQ(b.entryLinkType, "application/atom+xml");
    // An entry without an author takes no name from the entry before it.
    EXPECT_TRUE(b.authorName.isNull());
    EXPECT_TRUE(b.userName.isNull());
    EXPECT_TRUE(b.userScreenName.isNull());
    // The feed's own id and title left no trace.
    for (const SearchPtr& s : list) EXPECT_NE(s->entryTitle, "feed title");
}

TEST(SearchReader, ABrokenDocumentKeepsTheEntriesFinishedBeforeIt) {
    // Taking out </feed> puts the third entry inside the root element, where the document then
    // breaks off in the middle of a title. That entry never reaches its end tag and is dropped,
    // although its id was already read.
    const SearchList list =
        read(feed(entry("<id>1</id>") + entry("<id>2</id>")).replace("</feed>", "") +
             "<entry><id>3</id><title>half");
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1]->entryId, "2");
}

// Golden files: the stand-in's own pages and hand-made feeds.
TEST(SearchReader, GoldenFeeds) {
    const QStringList inputs = jltest::goldenInputs(QStringLiteral("atom"));
    // Without any inputs the loop below would check nothing and the test would pass.
    ASSERT_FALSE(inputs.isEmpty());
    for (const QString& input : inputs) {
        const SearchList list = read(jltest::readData(input));
        QJsonArray posts;
        for (const SearchPtr& s : list) {
            // Posts go into an array, so their order in the feed is part of the comparison, while
            // a JSON object keeps its keys sorted whatever order the fields come in.
            QJsonObject o;
            for (const auto& [key, value] : inspectionFields(*s)) o.insert(key, value);
            posts.append(o);
        }
        EXPECT_TRUE(jltest::matchesGolden(input, QJsonObject{{"posts", posts}}));
    }
}

// Gives each test a new server and a new feed client, so the log starts empty and page contents
// can be compared within one test.
class SearchFeedRequests : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(jltest::startStandins(server));
    }
    void TearDown() override {
        server.stop();
        AppTest::TearDown();
    }
    // Picks out the feed requests by path and keeps them in the order logged; requests to other
    // paths don't disturb the comparison.
    std::vector<std::string> feedQueries() const {
        std::vector<std::string> q;
        for (const auto& r : server.requests())
            if (r.path == "/search.atom") q.push_back(r.query);
        return q;
    }
    standin::Server server;
    SearchFeed searchFeed;
};

TEST_F(SearchFeedRequests, SendsBothFormsAsWritten) {
    // loadPage returns the page itself, so each request is finished before the next begins and the
    // log order is fixed. Coordinates are written with six decimals (1.5 becomes 1.500000) and
    // their commas are escaped, unlike in the places search. The search text loses its outer white
    // space before it is encoded, and only the nearby form carries a page number.
    SearchFeed::loadPage(searchFeed.nearbyURL(37.619, -122.375, 1));
    SearchFeed::loadPage(
        searchFeed.textSearchURL(QStringLiteral("  gate changed \n"), 37.619, -122.375));
    SearchFeed::loadPage(searchFeed.textSearchURL(QStringLiteral("café & co"), 1.5, 2));
    EXPECT_EQ(feedQueries(),
              (std::vector<std::string>{
                  "geocode=37.619000%2C-122.375000%2C1mi&rpp=25&page=1",
                  "q=gate%20changed&rpp=25&geocode=37.619000%2C-122.375000%2C1mi",
                  "q=caf%C3%A9%20%26%20co&rpp=25&geocode=1.500000%2C2.000000%2C1mi"}));
}

TEST_F(SearchFeedRequests, LoadsOnePageAtATime) {
    QList<SearchList> pages;
    for (int page = 1; page <= 3; ++page)
        pages.append(SearchFeed::loadPage(searchFeed.nearbyURL(37.619, -122.375, page)));
    // 25 matches the rpp=25 in the request. It is fatal because the comparisons below mean little
    // for pages that didn't load.
    for (const SearchList& p : pages) ASSERT_EQ(p.size(), 25);
    EXPECT_NE(ids(pages[0]), ids(pages[1]));
    EXPECT_NE(ids(pages[1]), ids(pages[2]));

    // A page that does not load has no post.
    standin::MicroblogService::on(server).setFeedMode(standin::MicroblogService::Mode::Http500);
    // A failed load returns an empty list, the same as a page without posts, so the caller can't
    // tell the two apart from the result.
    EXPECT_TRUE(SearchFeed::loadPage(searchFeed.nearbyURL(37.619, -122.375, 4)).isEmpty());
    standin::MicroblogService::on(server).setFeedMode(standin::MicroblogService::Mode::Live);
    // Page 2 gives the same ids as before, so the failed load in between left nothing behind that
    // changes later ones.
    EXPECT_EQ(ids(SearchFeed::loadPage(searchFeed.nearbyURL(37.619, -122.375, 2))), ids(pages[1]));
}

// The page comes on the main thread, after the call returned.
TEST_F(SearchFeedRequests, LoadsOnAWorkerAndAnswersOnTheMainThread) {
    std::optional<SearchList> page;
    // Recorded inside the callback, the only place where the answering thread can be seen.
    bool onMain = false;
    searchFeed.load(searchFeed.nearbyURL(37.619, -122.375, 1), [&](const SearchList& p) {
        onMain = isMainThread();
        page = p;
    });
    // The main loop hasn't run since the call, so a page already present here would mean that the
    // callback ran inside load().
    EXPECT_FALSE(page);
    // Fatal, because reading the size through an empty optional below would be undefined.
    ASSERT_TRUE(jl::runMainLoopUntil([&] { return page.has_value(); }, 10));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(page->size(), 25);
}
