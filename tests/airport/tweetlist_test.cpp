// The microblog posts screen against the in-process stand-in: paging, refresh,
// search, row heights, pictures, and fetches that end after the screen went.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QBuffer>
#include <QFile>
#include <QHostInfo>
#include <QPointer>
#include <QTest>
#include <memory>

#include "airport/customimageview.h"
#include "airport/tweetlistviewcontroller.h"
#include "microblog.h"
#include "platform/foundation/background.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/runloop.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/textfield.h"
#include "platform/ui/window.h"
#include "services.h"
#include "services/microblog/searchparserxml.h"
#include "standin.h"
#include "support/appfixture.h"
#include "support/cuttext.h"
#include "support/standins.h"

using namespace jl;
using Mode = standin::MicroblogService::Mode;

namespace {
// nearby() spells this pair with six decimals inside the expected query, so a change here must be
// made there too.
constexpr double kLat = 37.619, kLon = -122.375;
}

class TweetList : public jltest::AppTest {
protected:
    // forgetMemory() clears what Utilities keeps in memory, because pictures left by an earlier
    // test would upset the cache checks. The server starts last, and the wrapper around it makes
    // SetUp itself end when startStandins fails fatally.
    void SetUp() override {
        AppTest::SetUp();
        useKeys();
        Utilities::forgetMemory();
        ASSERT_NO_FATAL_FAILURE(jltest::startStandins(server));
    }
    // The order matters. The window goes first and takes the screen with it, the deferred
    // deletions are carried out by hand because no event loop does it here, and then background
    // work and its results on the main loop run out. The server stops after that, so no fetch
    // still running loses it midway.
    void TearDown() override {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        waitForBackgroundWork(20);
        runMainLoopFor(0.01);
        server.stop();
        AppTest::TearDown();
    }
    standin::MicroblogService& microblog() { return standin::MicroblogService::on(server); }

    // Opens the screen in a phone window; its first fetch starts.
    TweetListViewController* show() {
        // The coordinates are set before the window is shown, because the first fetch starts then
        // and carries them in its query.
        screen = new TweetListViewController(services());
        screen->setLatitude(kLat);
        screen->setLongitude(kLon);
        window = std::make_unique<ui::Window>(ui::Window::phoneSize());
        nav = new ui::NavigationController(screen, window.get());
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        return screen;
    }
    // The same, and waits for the stand-in's first page.
    TweetListViewController* open() {
        show();
        settle();
        return screen;
    }
    // Waits until the screen's fetch (and any picture work) has ended.
    void settle() {
        // A feed request must have reached the server, or the wait could end before the first
        // fetch has begun. On later calls that part already holds, so it relies on isFetching()
        // being true as soon as a refresh or load is called. A timeout is not reported here; it
        // shows in the expectations that follow.
        runMainLoopUntil([&] { return screen && !screen->isFetching() && pages().size(); }, 20);
        waitForBackgroundWork(20);
        // A short run of the main loop delivers what the background work has handed back to it.
        runMainLoopFor(0.02);
    }
    std::vector<std::string> feedQueries() const {
        std::vector<std::string> q;
        // The server also records picture requests, so the feed's path is picked out. The order is
        // kept, which lets back() stand for the latest fetch.
        for (const auto& r : server.requests())
            if (r.path == "/search.atom") q.push_back(r.query);
        return q;
    }
    std::vector<std::string> pages() const { return feedQueries(); }
    static std::string nearby(int page) {
        // The comparison is with the raw query, so parameter order and encoding count: page 2
        // gives geocode=37.619000%2C-122.375000%2C1mi&rpp=25&page=2.
        return "geocode=37.619000%2C-122.375000%2C1mi&rpp=25&page=" + std::to_string(page);
    }
    QStringList ids() const {
        QStringList out;
        for (const SearchPtr& s : screen->List()) out << s->entryId;
        return out;
    }
    // Reads the feed with the app's own parser, so the ids have the same form as those in the
    // screen's list.
    static QStringList idsOf(const QByteArray& feed) {
        SearchParserXml reader;
        reader.setAutoUpdate(true);
        reader.parseXMLData(feed);
        QStringList out;
        for (const SearchPtr& s : reader.getsearchList()) out << s->entryId;
        return out;
    }
    QStringList standinPage(int page) const {
        // Generates the page again from the inputs the server uses. This works as an expected
        // value because the same place and page give the same ids each time.
        return idsOf(
            standin::MicroblogService::feed(kLat, kLon, page, QString(), server.baseUrl()));
    }

    // Declared before the window, so it is destroyed after it, as members go in reverse order.
    standin::Server server;
    std::unique_ptr<ui::Window> window;
    // The window's objects own themselves out of the fixture's hands. These pointers turn null
    // when the objects are deleted, which is how settle() and the tests can ask whether the screen
    // still exists.
    QPointer<ui::NavigationController> nav;
    QPointer<TweetListViewController> screen;
};

// Loads pages 1 to 3 one after another, then refreshes, which must replace the 75 posts with the
// 25 of page 1 instead of adding to them.
TEST_F(TweetList, PagesComeInOrderAndARefreshShowsPageOneAlone) {
    open();
    ASSERT_EQ(screen->List().size(), 25);
    EXPECT_EQ(screen->pageNumber(), 1);
    EXPECT_EQ(screen->myTable()->numberOfRowsInSection(0), 26) << "posts and the load-more row";
    screen->loadMoreRows();
    screen->loadMoreRows();  // refused: a next-page load runs
    settle();
    screen->loadMoreRows();
    settle();
    // loadMoreRows() was called three times, yet two next pages were asked for: the call made
    // during a running load sent nothing and did not skip a page.
    EXPECT_EQ(feedQueries(), (std::vector<std::string>{nearby(1), nearby(2), nearby(3)}));
    EXPECT_EQ(ids(), standinPage(1) + standinPage(2) + standinPage(3));

    screen->refreshAction();
    settle();
    EXPECT_EQ(feedQueries().back(), nearby(1));
    EXPECT_EQ(ids(), standinPage(1));
    EXPECT_FALSE(screen->showAnimation());
    EXPECT_EQ(screen->navigationItem().rightItem->title(), QStringLiteral("\u21bb"));
}

// Covers a search of white space, a search with a word, and the paging that follows a search.
TEST_F(TweetList, SearchesTheTextAndABlankSearchFetchesNothing) {
    open();
    const size_t before = feedQueries().size();
    // Spaces and a line break count as blank, so the check cannot be just for an empty string.
    screen->searchBar()->setText(QStringLiteral("  \n "));
    screen->searchBarSearchButtonClicked(screen->searchBar());
    // A fixed wait, since a request that must not be sent gives no event to wait for.
    runMainLoopFor(0.1);
    EXPECT_EQ(feedQueries().size(), before);
    EXPECT_FALSE(screen->showAnimation());
    EXPECT_FALSE(screen->refreshPressed());
    EXPECT_EQ(screen->List().size(), 25) << "the list stays";

    // The spaces around the word must be trimmed: the query below holds q=gate.
    screen->searchBar()->setText(QStringLiteral(" gate "));
    screen->searchBarSearchButtonClicked(screen->searchBar());
    settle();
    // A search has its own form of query: the word comes first, the place last, and there is no
    // page parameter.
    EXPECT_EQ(feedQueries().back(), "q=gate&rpp=25&geocode=37.619000%2C-122.375000%2C1mi");
    ASSERT_FALSE(screen->List().isEmpty());
    for (const SearchPtr& s : screen->List())
        EXPECT_TRUE(s->entryTitle.contains("gate", Qt::CaseInsensitive))
            << qPrintable(s->entryTitle);
    EXPECT_EQ(screen->pageNumber(), 1) << "a search leaves the page number";

    // The next page after a search is the next nearby page, added to the results.
    const QStringList found = ids();
    // The page number is still 1, so this load asks for page 2 and drops the search word. Its
    // posts go after the search results, and nearby page 1 is not fetched again.
    screen->loadMoreRows();
    settle();
    EXPECT_EQ(feedQueries().back(), nearby(2));
    EXPECT_EQ(ids(), found + standinPage(2));
}

// Makes the first fetch fail with HTTP 500, checks the empty state, then lets a refresh succeed
// and checks that the empty state is gone.
TEST_F(TweetList, AnEmptyOrFailedFetchShowsTheFooterAndNoLoadMoreRow) {
    // The mode is set before open(), because the first fetch goes out as soon as the screen shows.
    microblog().setFeedMode(Mode::Http500);
    open();
    EXPECT_TRUE(screen->List().isEmpty());
    // No row at all, not one: the load-more row is there only when there are posts.
    EXPECT_EQ(screen->myTable()->numberOfRowsInSection(0), 0);
    ASSERT_NE(screen->myTable()->tableFooterView(), nullptr);
    const auto labels = screen->myTable()->tableFooterView()->findChildren<ui::Label*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), "You don't have any tweets");

    microblog().setFeedMode(Mode::Live);
    screen->refreshAction();
    settle();
    EXPECT_EQ(screen->List().size(), 25);
    // The footer has to be taken away again, or the message would stand under 25 posts.
    EXPECT_EQ(screen->myTable()->tableFooterView(), nullptr);
}

// A text lower than 44 gets a row of 64, and a higher one gets its own height plus 30. The first
// part checks the sums alone, the second the cells that are laid out from them.
TEST_F(TweetList, RowsTakeTheirTextsHeight) {
    const QString shortText = "Landed!";
    const QString longText =
        "Watching the planes take off over the bay while I wait for my connection, which is of "
        "course leaving from the farthest gate possible, and then some more waiting";
    const int h = TweetListViewController::titleHeight(longText);
    ASSERT_GE(h, 44);
    struct Case {
        QString title;
        double height;
    } cases[] = {{shortText, 64}, {longText, h + 30.0}, {QString(), 64}, {QString(""), 64}};
    // A null title and an empty one both fall back to the least height, 64.
    for (const Case& c : cases)
        EXPECT_EQ(TweetListViewController::rowHeightForTitle(c.title), c.height)
            << qPrintable(c.title);
    // The space at index 7 leaves a word of 7 letters and one of 4992 with no place to break. Even
    // so the height must stay within 1820.
    EXPECT_LE(TweetListViewController::titleHeight(QString(5000, 'w').replace(7, 1, " ")), 1820);

    // Where the cells put the text and the picture.
    open();
    auto* table = screen->myTable();
    // Rows 0 to 24 are the posts; row 25 is the load-more row, which has no title to measure.
    for (int row = 0; row < 25; ++row) {
        table->scrollToRowAtIndexPath({0, row}, ui::TableView::ScrollPosition::Top, false);
        ui::TableViewCell* cell = table->cellForRowAtIndexPath({0, row});
        ASSERT_NE(cell, nullptr);
        const QString title = screen->List()[row]->entryTitle;
        const int th = TweetListViewController::titleHeight(title);
        // Inside a cell, tag 1 is the text, tag 2 the time and tag 3 the picture.
        const QRect text = ui::viewWithTag(cell, 1)->geometry();
        const QRect picture = ui::viewWithTag(cell, 3)->geometry();
        EXPECT_EQ(cell->height(), int(TweetListViewController::rowHeightForTitle(title)));
        EXPECT_EQ(text.height(), th);
        // A low text is centred in 64, a high one starts at the margin of 15. A text 20 high
        // starts at 22, one 60 high at 15 in a row of 90.
        EXPECT_EQ(text.top(), th < 44 ? (64 - th) / 2 : 15) << qPrintable(title);
        // The 48-high picture is centred in either kind of row: at 8 in a row of 64, at 21 in a
        // row of 90.
        EXPECT_EQ(picture.top(), th < 44 ? 8 : (th + 30 - 48) / 2) << qPrintable(title);
        // QRect::bottom() is the last line inside the rectangle, so one more is the first line
        // below it: a text at 22 and 20 high ends at 41, and the time starts at 42.
        EXPECT_EQ(ui::viewWithTag(cell, 2)->geometry().top(), text.bottom() + 1);
    }
}

// Scrolls while a refresh is waiting for its answer. The rows on show must still match the list at
// each step, which would fail if the list were emptied before the new posts arrive.
TEST_F(TweetList, AScrollDuringARefreshFindsEveryRow) {
    open();
    // The answer takes 0.6 and the loop below runs up to 30 turns of 0.02, so the scrolling falls
    // within the fetch.
    microblog().setDelaySeconds(0.6);
    microblog().setFeedMode(Mode::Slow);
    screen->refreshAction();
    ASSERT_TRUE(screen->isFetching());
    auto* table = screen->myTable();
    for (int i = 0; i < 30 && screen->isFetching(); ++i) {
        // A wheel notch is 120 units and negative is downwards, so each turn scrolls three
        // notches.
        QWheelEvent wheel(QPointF(100, 100), table->mapToGlobal(QPointF(100, 100)), QPoint(),
                          QPoint(0, -120 * 3), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        QCoreApplication::sendEvent(table->viewport(), &wheel);
        runMainLoopFor(0.02);
        // Every row the table shows is a post the list still holds.
        for (const ui::IndexPath& p : table->indexPathsForVisibleRows()) {
            ui::TableViewCell* cell = table->cellForRowAtIndexPath(p);
            ASSERT_NE(cell, nullptr);
            // The last row has no post behind it, so it is left out before its number is used as
            // an index into the list.
            if (p.row == table->numberOfRowsInSection(0) - 1) continue;  // load more
            ASSERT_LT(p.row, screen->List().size());
            auto* text = ui::viewWithTag<ui::Label>(cell, 1);
            ASSERT_NE(text, nullptr) << "row " << p.row;
            EXPECT_EQ(text->text(), screen->List()[p.row]->entryTitle);
        }
    }
    // Proves that the wheel events did move the table; without that the loop would have checked
    // the same rows over and over.
    EXPECT_GT(table->contentOffset().y(), 0);
    settle();
    EXPECT_EQ(screen->List().size(), 25);
}

// Stops the timer by telling the screen that it will disappear, then deletes the screen while its
// fetch is still waiting.
TEST_F(TweetList, TheTimerStopsForGoodAndAGoneScreenHearsNothing) {
    open();
    EXPECT_TRUE(screen->isTimerRunning());
    microblog().setDelaySeconds(0.4);
    microblog().setFeedMode(Mode::Slow);
    screen->refreshAction();
    screen->viewWillDisappear(false);
    EXPECT_FALSE(screen->isTimerRunning());
    // The screen goes while its fetch runs: the answer finds nothing to change.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(screen.isNull());
    // The delayed answer arrives now, with no screen left. There is no value to compare: the test
    // passes if delivering the answer does not crash the process.
    waitForBackgroundWork(20);
    runMainLoopFor(0.05);
    SUCCEED();
}

// The first six pictures are fetched without any scrolling; the seventh waits until a scroll has
// come to rest.
TEST_F(TweetList, FirstPicturesComeAheadTheOthersWhenScrollingStops) {
    open();
    // Waits for isFirstTime() to turn true and then for the background work, so the first six
    // pictures have been dealt with before the cache is read.
    runMainLoopUntil([&] { return screen->isFirstTime(); }, 5);
    waitForBackgroundWork(20);
    runMainLoopFor(0.05);
    // A separate Utilities object sees the pictures the screen fetched, because the cache is
    // shared between instances.
    Utilities cache;
    const SearchList& posts = screen->List();
    for (int i = 0; i < 6; ++i) {
        const QString address = posts[i]->entryLinkImageHref;
        // Holds in both directions: a broken picture must not be in the cache, and each of the
        // others must be.
        EXPECT_EQ(cache.getCachedImage(address).isNull(), address.contains("/broken/"))
            << qPrintable(address);
    }
    const QString seventh = posts[6]->entryLinkImageHref;
    ASSERT_FALSE(seventh.contains("/broken/"));
    // Posts may share a picture address. If the seventh is cached already through an earlier post,
    // waiting for it would prove nothing, so the test is skipped.
    if (!cache.getCachedImage(seventh).isNull()) GTEST_SKIP() << "the seventh shares an address";

    // The seventh row shows the placeholder until scrolling stops with it in view.
    auto* table = screen->myTable();
    // Scrolling from code brings the row into view but does not start its download; the wheel
    // event below does.
    table->scrollToRowAtIndexPath({0, 6}, ui::TableView::ScrollPosition::Top, false);
    auto* picture = ui::viewWithTag<CustomImageView>(table->cellForRowAtIndexPath({0, 6}), 3);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->imageName(), "Placeholder.png");
    QWheelEvent wheel(QPointF(100, 100), table->mapToGlobal(QPointF(100, 100)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(table->viewport(), &wheel);
    runMainLoopUntil([&] { return !cache.getCachedImage(seventh).isNull(); }, 10);
    EXPECT_FALSE(cache.getCachedImage(seventh).isNull());
}

// Tries a good picture, a damaged one, and a good one whose view was given another address before
// the answer came.
TEST_F(TweetList, APictureViewShowsOnlyAGoodPictureOfTheAddressItStandsFor) {
    microblog().setDelaySeconds(0.2);
    microblog().setPictureMode(Mode::Slow);
    struct Case {
        const char* path;
        const char* movedTo;  // another address set while the download runs
        bool shown;
    } cases[] = {
        {"/pics/good/normal.png", nullptr, true},
        {"/pics/broken/x/avatar.png", nullptr, false},
        {"/pics/first/normal.png", "/pics/other/normal.png", false},
    };
    for (const Case& c : cases) {
        CustomImageView view(QRect(0, 0, 48, 48));
        view.setUtility(std::make_shared<Utilities>());
        view.setImageNamed(QStringLiteral("Placeholder.png"));
        view.GetImage(server.baseUrl() + QLatin1String(c.path));
        // The view now stands for another address, so the answer to the first one must be dropped
        // although its picture is good.
        if (c.movedTo) view.setImageURLString(server.baseUrl() + QLatin1String(c.movedTo));
        // Past the answer's delay, and the download over however long it takes.
        runMainLoopFor(0.4);
        ASSERT_TRUE(runMainLoopUntil([&] { return !view.isDownloading(); }, 10)) << c.path;
        waitForBackgroundWork(10);
        runMainLoopFor(0.05);
        // The image name is used as the sign: it stays Placeholder.png until a downloaded picture
        // takes its place, and is empty from then on.
        EXPECT_EQ(view.imageName().isEmpty(), c.shown) << c.path;
        EXPECT_FALSE(view.image().isNull()) << c.path;
    }
}

// A post's time is written in the device's language, in its medium date and time
// styles, and shows whole under the text.
TEST_F(TweetList, TimesFollowTheLanguageAndShowWhole) {
    // With the zone fixed to UTC, 12:17:05Z is shown as 12:17:05 wherever the test runs.
    useTimeZone("UTC");
    standin::Server dated;
    dated.get("/search.atom", [](const httplib::Request&, httplib::Response& res) {
        QString feed = QString::fromUtf8(
            standin::MicroblogService::feed(kLat, kLon, 1, QString(), QStringLiteral("")));
        // The search starts at the first entry, so a published element ahead of it would not be
        // taken. The 11 is the length of the tag, which leaves the position at the first character
        // of the time.
        const qsizetype from =
            feed.indexOf(QStringLiteral("<published>"), feed.indexOf(QStringLiteral("<entry>"))) +
            11;
        // Replaces exactly 20 characters, the length of a time written as 2011-12-21T12:17:05Z.
        feed.replace(from, 20, QStringLiteral("2011-12-21T12:17:05Z"));
        res.set_content(feed.toStdString(), "application/atom+xml");
    });
    ASSERT_GT(dated.start(0), 0);
    Deployment::shared().useStandinPort(dated.port());
    struct Case {
        QLocale::Language language;
        QLocale::Territory territory;
        const char* shown;
    } cases[] = {
        {QLocale::English, QLocale::UnitedStates, "Dec 21, 2011 12:17:05 PM"},
        {QLocale::English, QLocale::UnitedKingdom, "21 Dec 2011 12:17:05"},
        {QLocale::German, QLocale::Germany, "21. Dez. 2011 12:17:05"},
        {QLocale::French, QLocale::France, "21 d\u00e9c. 2011 12:17:05"},
    };
    // The default locale belongs to the whole process. A destructor restores it even when an
    // ASSERT leaves the test early.
    struct RestoreLocale {
        ~RestoreLocale() { QLocale::setDefault(QLocale::system()); }
    } restore;
    for (const Case& c : cases) {
        // Set before the screen is made, so that its dates are written under this locale from the
        // start.
        QLocale::setDefault(QLocale(c.language, c.territory));
        SCOPED_TRACE(QLocale().name().toStdString());
        screen = new TweetListViewController(services());
        screen->setLatitude(kLat);
        screen->setLongitude(kLon);
        window = std::make_unique<ui::Window>(ui::Window::phoneSize());
        window->setRootViewController(new ui::NavigationController(screen, window.get()));
        window->makeKeyAndVisible();
        // settle() would not do here: it looks for requests on the fixture's server, and this feed
        // comes from another one.
        ASSERT_TRUE(runMainLoopUntil(
            [&] { return !screen->isFetching() && !screen->List().isEmpty(); }, 20));
        QCoreApplication::processEvents();
        ui::TableViewCell* cell = screen->myTable()->cellForRowAtIndexPath({0, 0});
        ASSERT_NE(cell, nullptr);
        auto* date = ui::viewWithTag<ui::Label>(cell, 2);
        EXPECT_EQ(date->text(), QString::fromUtf8(c.shown));
        EXPECT_FALSE(jltest::cutTexts(screen->myTable()).contains(date->text()));
        // Each turn removes its screen before the next language is set.
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    dated.stop();
}

namespace {

// An Atom page of posts whose pictures are at the addresses given, in order.
QByteArray feedWithPictures(const QStringList& pictures) {
    QString x = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<feed xmlns=\"http://www.w3.org/2005/Atom\" xmlns:twitter=\"http://api.twitter.com/\">\n");
    // The first arg() fills every %1 with the index, the second fills %2 with the address: post 0
    // gets the id tag:p,0 and the title Post 0. Escaping keeps an ampersand or a quote in an
    // address from breaking the XML.
    for (qsizetype i = 0; i < pictures.size(); ++i)
        x += QStringLiteral(
                 "<entry><id>tag:p,%1</id><published>2010-06-08T14:05:33Z</published>"
                 "<title>Post %1</title><link type=\"image/png\" href=\"%2\" rel=\"image\"/>"
                 "<author><name>a%1 (A %1)</name></author></entry>\n")
                 .arg(i)
                 .arg(pictures[i].toHtmlEscaped());
    return (x + QStringLiteral("</feed>\n")).toUtf8();
}

// A square of one colour, encoded in memory. The default side of 48 fits the picture view used in
// these tests.
QByteArray png(QRgb colour, int side = 48) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// True only if the name resolves and every address found is loopback. A name with no address gives
// false, as does one that has a loopback address and a network address. The lookup blocks until it
// is answered.
bool resolvesToLoopback(const QString& name) {
    const QHostInfo info = QHostInfo::fromName(name);
    bool loopback = !info.addresses().isEmpty();
    for (const QHostAddress& a : info.addresses()) loopback = loopback && a.isLoopback();
    return loopback;
}

}  // namespace

// A feed that points its pictures at this machine or its network has none of
// them fetched, neither the first ones nor those asked for once scrolling stops:
// a trap listening on every address of the machine sees no request. Pictures on
// the feed's own service still come.
TEST_F(TweetList, PicturesAFeedPointsInsideAreNeverFetched) {
    standin::Server trap, feed;
    ASSERT_GT(trap.start(0, "0.0.0.0"), 0);
    ASSERT_GT(feed.start(0), 0);
    const QString own = feed.baseUrl() + QStringLiteral("/pics/own/a/b/own.png");
    const QString ownLater = feed.baseUrl() + QStringLiteral("/pics/own/a/b/later.png");
    // The part after the host, with the trap's port, so that the list below can vary the host
    // alone.
    const QString at = QStringLiteral(":%1/pics/a/b/c.png").arg(trap.port());
    const QString name = QHostInfo::localHostName();
    const QString named =
        resolvesToLoopback(name) ? "http://" + name + at : "http://127.0.0.2" + at;
    // The first six come ahead; the rest when scrolling stops.
    const QStringList pictures = {"http://127.0.0.1" + at,
                                  "http://localhost" + at,
                                  "http://10.1.2.3" + at,
                                  "http://169.254.169.254" + at,
                                  named,
                                  own,
                                  "http://127.1" + at,
                                  "http://[::ffff:127.0.0.1]" + at,
                                  named + "?later",
                                  "http://127.0.0.1" + at + "?later",
                                  ownLater};
    // The list mixes both kinds in each half: the sixth and the last picture are the feed's own.
    // The ?later endings make addresses that differ from the early ones, so those rows ask anew.
    feed.get("/search.atom", [&](const httplib::Request&, httplib::Response& res) {
        const QByteArray body = feedWithPictures(pictures);
        res.set_content(body.constData(), size_t(body.size()), "application/atom+xml");
    });
    feed.get(R"(/pics/own/.+)", [](const httplib::Request&, httplib::Response& res) {
        const QByteArray body = png(qRgb(0, 128, 0));
        res.set_content(body.constData(), size_t(body.size()), "image/png");
    });
    Deployment& d = Deployment::shared();
    // Makes the feed's server the microblog service, which is what sets its own pictures apart
    // from the others.
    d.set("microblog/host", QStringLiteral("127.0.0.1:%1").arg(feed.port()));
    d.set("microblog/scheme", "http");
    // Plain http is allowed for the hosts named here, so a refusal of them has to come from where
    // they point and not from the scheme.
    d.set("network/plain_http_hosts",
          "127.0.0.1,127.0.0.2,localhost,10.1.2.3,169.254.169.254,::ffff:127.0.0.1," + name);

    // show() and not open(), because settle() waits for a request on the fixture's server and this
    // feed is served elsewhere.
    show();
    ASSERT_TRUE(runMainLoopUntil(
        [&] { return screen->List().size() == pictures.size() && screen->isFirstTime(); }, 20));
    waitForBackgroundWork(30);
    runMainLoopFor(0.05);
    Utilities cache;
    // The counterpart to the silent trap: pictures are being fetched, so an empty trap is not just
    // a sign that nothing was tried.
    EXPECT_FALSE(cache.getCachedImage(own).isNull()) << "the feed's own service";

    // Scrolling stops at the end: the later rows ask for their pictures.
    auto* table = screen->myTable();
    table->scrollToRowAtIndexPath({0, 4}, ui::TableView::ScrollPosition::Top, false);
    QWheelEvent wheel(QPointF(100, 100), table->mapToGlobal(QPointF(100, 100)), QPoint(),
                      QPoint(0, -120 * 5), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(table->viewport(), &wheel);
    ASSERT_TRUE(runMainLoopUntil([&] { return !cache.getCachedImage(ownLater).isNull(); }, 20));
    // Every picture asked for has been answered or refused.
    ASSERT_TRUE(runMainLoopUntil(
        [&] {
            // One view still downloading keeps the wait going, so the trap is read after the last
            // request has ended.
            for (auto* view : table->findChildren<CustomImageView*>())
                if (view->isDownloading()) return false;
            return true;
        },
        20));
    waitForBackgroundWork(20);
    // Reports each request by path and query, which tells an early picture from a ?later one.
    for (const auto& r : trap.requests()) ADD_FAILURE() << "fetched " << r.path << "?" << r.query;
    EXPECT_EQ(trap.requests().size(), 0u);
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        if (pictures[i] != own && pictures[i] != ownLater) {
            EXPECT_TRUE(cache.getCachedImage(pictures[i]).isNull()) << qPrintable(pictures[i]);
        }
    }
    trap.stop();
    feed.stop();
}

// Under the settings `scripts/run` writes (the stand-in's address and port, the
// rest by default), the stand-in's own pictures come as before.
TEST_F(TweetList, TheStandinsPicturesComeUnderTheRunScriptsSettings) {
    // Drops the settings made in SetUp, so that what the file says and the defaults are all that
    // counts.
    Deployment::shared().reset();
    const QString ini = dir.filePath("deployment.ini");
    {
        // The inner block closes the file, which flushes it to disk before load() reads it.
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[standin]\nhost=127.0.0.1\nport=%1\n").arg(server.port()).toUtf8());
    }
    ASSERT_TRUE(Deployment::shared().load(ini));
    open();
    runMainLoopUntil([&] { return screen->isFirstTime(); }, 5);
    waitForBackgroundWork(20);
    runMainLoopFor(0.05);
    Utilities cache;
    int shown = 0;
    for (int i = 0; i < 6; ++i) {
        const QString address = screen->List()[i]->entryLinkImageHref;
        ASSERT_TRUE(address.startsWith(server.baseUrl())) << qPrintable(address);
        if (!cache.getCachedImage(address).isNull()) ++shown;
        EXPECT_EQ(cache.getCachedImage(address).isNull(), address.contains("/broken/"))
            << qPrintable(address);
    }
    // Guards the loop above: if all six addresses were broken ones, its checks would pass without
    // a single picture shown.
    EXPECT_GT(shown, 0);
}

// An author's picture that declares far more than its 48-point square is not
// decoded: the view keeps its placeholder and the process does not grow by more
// than a few MB. One of its size shows.
TEST_F(TweetList, AnAuthorsPictureFarLargerThanItsSquareIsNotShown) {
    standin::Server pics;
    // Decoded at four bytes a pixel, 5700 by 5700 would take 129,960,000 bytes, far above the
    // growth allowed below.
    const QByteArray crafted = jltest::declaredSizeGif(5700, 5700);
    // This one really has 1000 by 1000 pixels, about 4 MB decoded. That is within the memory
    // limit, so for it the placeholder check is the one that tells.
    const QByteArray big = png(qRgb(1, 2, 3), 1000), fine = png(qRgb(0, 0, 200));
    pics.get(R"(/pics/.+)", [&](const httplib::Request& req, httplib::Response& res) {
        const QByteArray body = req.path.find("huge") != std::string::npos  ? crafted
                                : req.path.find("big") != std::string::npos ? big
                                                                            : fine;
        res.set_content(body.constData(), size_t(body.size()), "image/png");
    });
    ASSERT_GT(pics.start(0), 0);
    // The pictures' server is the feed's own service.
    Deployment::shared().set("microblog/host", QStringLiteral("127.0.0.1:%1").arg(pics.port()));
    Deployment::shared().set("microblog/scheme", "http");
    const struct {
        const char* path;
        bool shown;
    } cases[] = {
        {"/pics/huge/a/normal.png", false},
        {"/pics/big/a/normal.png", false},
        {"/pics/fine/a/normal.png", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CustomImageView view(QRect(0, 0, 48, 48));
        view.setUtility(std::make_shared<Utilities>());
        view.setImageNamed(QStringLiteral("Placeholder.png"));
        // The peak is reset before it is read, or an earlier, higher peak of the process would
        // hide any growth. Where it cannot be reset, the memory check is left out and the picture
        // check still runs.
        const bool measured = jltest::resetPeakResident();
        const qint64 before = jltest::peakResidentBytes();
        view.GetImage(pics.baseUrl() + QLatin1String(c.path));
        ASSERT_TRUE(runMainLoopUntil([&] { return !view.isDownloading(); }, 20));
        waitForBackgroundWork(20);
        runMainLoopFor(0.05);
        EXPECT_EQ(view.imageName().isEmpty(), c.shown);
        if (measured) {
            // The limit is 6 times 2 to the 20th, 6,291,456 bytes.
            EXPECT_LT(jltest::peakResidentBytes() - before, qint64(6) << 20);
        }
    }
    pics.stop();
}
