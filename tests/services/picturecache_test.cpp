// The authors' picture cache and its loader: files under a hash of the whole
// address, the kinds kept, pictures never read from outside http(s), and a
// download that is no picture.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include "microblog.h"
#include "platform/foundation/background.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/runloop.h"
#include "services.h"
#include "services/mapimage/mapimageclient.h"
#include "services/microblog/picturecache.h"
#include "standin.h"
#include "support/appfixture.h"
#include "support/standins.h"

using namespace jl;

namespace {

// All 64 pixels share one colour, so a test can tell pictures apart by reading any single pixel.
// Exact pixel comparisons hold only for pictures kept as PNG, which is lossless.
QImage square(QRgb colour) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Asks the image reader what it recognises in the file, so a JPEG stored for a .gif address
// reports "jpeg". A missing or unreadable file gives an empty name, which the cases below use to
// mean "not kept".
QByteArray formatOfFile(const QString& path) {
    QImageReader reader(path);
    return reader.format();
}

}  // namespace

// The base set-up runs first, since the cache built after it takes its folder from what that
// set-up arranged. The pictures in memory are dropped through a static call, not through one cache
// object, so they would otherwise carry over from one test to the next.
class PictureCache : public jltest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Utilities::forgetMemory();
        cache = Utilities();  // in this test's caches folder
    }
    Utilities cache{QString()};
};

// The ending of the path chooses the stored kind: PNG in any letter case stays PNG, other endings
// become JPEG, and a query such as ?size=48 is ignored. An address without an ending in its path
// has no file; the dot in the host p.example does not count as one.
TEST_F(PictureCache, KeepsTheKindTheAddressNames) {
    struct Case {
        const char* address;
        QByteArray format;  // empty: not kept
    } cases[] = {
        {"http://p.example/a/b/AVATAR.PNG", "png"},
        {"http://p.example/a/b/c.jpg", "jpeg"},
        {"http://p.example/a/b/c.JPEG?size=48", "jpeg"},
        {"http://p.example/a/b/c.gif", "jpeg"},
        {"http://p.example/x.bmp", "jpeg"},
        {"http://p.example/a/b/c", ""},
        {"http://p.example", ""},
    };
    for (const Case& c : cases) {
        const QString address = QString::fromLatin1(c.address);
        cache.cacheImage(square(qRgb(200, 10, 10)), address);
        const QString path = cache.pathFor(address);
        EXPECT_EQ(formatOfFile(path), c.format) << c.address;
        // Holds for the kinds that are not kept on disk as well: the picture just cached is still
        // answered from memory.
        EXPECT_FALSE(cache.getCachedImage(address).isNull()) << "shown in this run";
        // With memory emptied, the next lookup can be answered only from disk, so it succeeds
        // exactly for the kinds that were kept.
        Utilities::forgetMemory();
        EXPECT_EQ(cache.getCachedImage(address).isNull(), c.format.isEmpty()) << c.address;
        if (!c.format.isEmpty()) {
            EXPECT_EQ(QFileInfo(path).dir().absolutePath(), QDir(cache.folder()).absolutePath());
            // Qt gives each class of user one hex digit, with group and others in the last two. A
            // file readable by everyone would have 0x0044 left under this mask; zero means neither
            // class has any right.
            EXPECT_EQ(QFileInfo(path).permissions() & 0x0077, 0) << "only the owner reads it";
        }
    }
    EXPECT_EQ(QFileInfo(cache.folder()).permissions() & 0x0077, 0);
}

// Both addresses end in 123/normal.png, so a file name built from the last parts alone would make
// the second picture collide with the first.
TEST_F(PictureCache, AddressesWithTheSameLastPartsKeepTwoPictures) {
    const QString a = "http://p.example/one/123/normal.png";
    const QString b = "http://q.example/two/123/normal.png";
    cache.cacheImage(square(qRgb(255, 0, 0)), a);
    cache.cacheImage(square(qRgb(0, 0, 255)), b);
    EXPECT_NE(cache.pathFor(a), cache.pathFor(b));
    Utilities::forgetMemory();
    EXPECT_EQ(cache.getCachedImage(a).pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(cache.getCachedImage(b).pixel(1, 1), qRgb(0, 0, 255));
    // A kept picture is not replaced.
    cache.cacheImage(square(qRgb(0, 255, 0)), a);
    // Without this the lookup could be answered from memory and would say nothing about which
    // picture the file holds.
    Utilities::forgetMemory();
    EXPECT_EQ(cache.getCachedImage(a).pixel(1, 1), qRgb(255, 0, 0));
    // Addresses that would have named the folder or its parent are files like any other.
    for (const QString& odd : {QString("http://h/./x/./y.png"), QString("http://h/../../..png")})
        EXPECT_EQ(QFileInfo(cache.pathFor(odd)).dir().absolutePath(),
                  QDir(cache.folder()).absolutePath());
}

TEST_F(PictureCache, FollowsNoLinkAndReadsNoStranger) {
    const QString address = "http://p.example/a/b/link.png";
    // Nothing has been cached yet, so the folder may not exist, and the link can't be made without
    // it.
    QDir().mkpath(cache.folder());
    const QString outside = dir.filePath("outside.png");
    ASSERT_TRUE(square(qRgb(1, 2, 3)).save(outside, "PNG"));
    // The link sits at the very path the cache computes for this address and leads to a valid PNG,
    // so an empty answer can't be blamed on a bad picture.
    ASSERT_TRUE(QFile::link(outside, cache.pathFor(address)));
    EXPECT_TRUE(cache.getCachedImage(address).isNull());
    cache.cacheImage(square(qRgb(9, 9, 9)), address);  // nor written through
    EXPECT_EQ(QImage(outside).pixel(0, 0), qRgb(1, 2, 3));
}

namespace {

// A picture that does not compress: about 50 KB as PNG.
QImage noise(quint32 seed) {
    QImage image(128, 128, QImage::Format_RGB32);
    // Unsigned arithmetic wraps at 32 bits, and the multiplier is odd, so different seeds give
    // different starting values and therefore different pictures.
    quint32 x = seed * 2654435761u + 1;
    for (int y = 0; y < image.height(); ++y)
        for (int i = 0; i < image.width(); ++i) {
            x = x * 1664525u + 1013904223u;
            // The low bits of such a generator repeat after short periods and would compress, so
            // the upper 24 are used, one byte per colour: 128 x 128 x 3 is 49,152 bytes, nearly
            // all of which survives in the PNG.
            image.setPixel(i, y, x >> 8);
        }
    return image;
}

// Counts hidden files too, but not subfolders, and gives 0 for a folder that does not exist. Files
// the cache did not write, such as notes.txt, are part of the sum.
qint64 folderBytes(const QString& folder) {
    qint64 n = 0;
    for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden)) n += f.size();
    return n;
}

}  // namespace

// The folder nothing else clears stays below 20 MB: a picture that takes it past
// that removes the least recently used ones first (a picture read is used), and
// leaves files that are not pictures of its own alone.
TEST_F(PictureCache, TheFolderStaysBelowItsSizeLeastRecentlyUsedFirst) {
    const qint64 bound = 20 * 1024 * 1024;
    auto address = [](int i) { return QStringLiteral("http://p.example/a/%1/normal.png").arg(i); };
    QDir().mkpath(cache.folder());
    QFile foreign(QDir(cache.folder()).filePath("notes.txt"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write(QByteArray(1000, 'n'));
    foreign.close();
    int n = 0;
    // Stops about 300 KB short of the bound. A picture adds only about 50 KB, so the last one
    // can't pass the bound and nothing is removed during the filling.
    for (; folderBytes(cache.folder()) < bound - 300 * 1024; ++n)
        cache.cacheImage(noise(n), address(n));
    ASSERT_GT(n, 100);
    // Kept in order, a minute apart, a day ago.
    const QDateTime dayAgo = QDateTime::currentDateTime().addDays(-1);
    // The pictures were written in quick succession, so their own times would hardly order them.
    // Picture 0 becomes the oldest, and each next one is 60 seconds newer.
    for (int i = 0; i < n; ++i) {
        // The file has to be open before its time can be set.
        QFile f(cache.pathFor(address(i)));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(dayAgo.addSecs(60 * i), QFileDevice::FileModificationTime));
    }
    // Makes the next read go to the file, which is what has to count as a use of picture 0.
    Utilities::forgetMemory();
    ASSERT_FALSE(cache.getCachedImage(address(0)).isNull());  // the oldest, used now

    const qint64 full = folderBytes(cache.folder());
    int more = n;
    // Each new picture makes the folder grow, so a sum below the starting one shows that old files
    // were removed. The room left is used up after about six pictures; the limit of 20 keeps the
    // loop from running on if the sum never drops.
    for (; folderBytes(cache.folder()) >= full && more < n + 20; ++more)
        cache.cacheImage(noise(more), address(more));
    EXPECT_LE(folderBytes(cache.folder()), bound);
    EXPECT_TRUE(QFile::exists(cache.pathFor(address(0)))) << "used a moment ago";
    EXPECT_FALSE(QFile::exists(cache.pathFor(address(1)))) << "the least recently used";
    EXPECT_TRUE(QFile::exists(cache.pathFor(address(more - 1)))) << "the newest";
    EXPECT_TRUE(foreign.exists());
    // Least recently used first: whatever is left of the old ones is the newer end.
    bool seenKept = false;
    // Starts at 1 because picture 0 was used again and has left the old order. Once one picture is
    // found kept, each later one must be too: 1 to 3 gone and 4 onward kept passes, while 4 kept
    // and 5 gone fails at 5.
    for (int i = 1; i < n; ++i) {
        const bool kept = QFile::exists(cache.pathFor(address(i)));
        EXPECT_FALSE(seenKept && !kept) << i;
        seenKept = seenKept || kept;
    }
}

// A refused address comes back as an invalid URL. The scheme may be in capitals and the path may
// hold a space, but an address with no scheme or no host is refused.
TEST(PictureAddresses, OnlyHttpAndHttpsAreFetched) {
    struct Case {
        const char* address;
        bool fetched;
    } cases[] = {
        {"http://p.example/a.png", true},
        {"HTTPS://p.example/a b.png", true},
        {"file:///etc/passwd", false},
        {"file://localhost/tmp/a.png", false},
        {"ftp://p.example/a.png", false},
        {"data:image/png;base64,AAAA", false},
        {"p.example/a.png", false},
        {"http:///a.png", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pictures::pictureURL(QString::fromLatin1(c.address)).isValid(), c.fetched)
            << c.address;
}

// The fixture is itself the delegate of its loaders and appends each report to results, so the
// tests judge a loader by how many reports came and what they hold.
class PictureLoading : public jltest::AppTest, public IconDownloaderDelegate {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Utilities::forgetMemory();
        cache = std::make_shared<Utilities>();
        // A fatal failure inside a helper returns only from that helper; this wrapper ends the
        // set-up as well.
        ASSERT_NO_FATAL_FAILURE(jltest::startStandins(server));
    }
    void TearDown() override {
        // Workers may still be talking to the server or using the test's folder, so they finish
        // before either is taken down.
        waitForBackgroundWork(10);
        server.stop();
        AppTest::TearDown();
    }
    void appImageDidLoad(const QImage& image, const QString& address) override {
        results.append({image, address});
    }
    // Loads and waits for the report (or for the loader to give up).
    void load(ImageLoader& loader, const QString& address) {
        const qsizetype before = results.size();
        loader.loadImageFromURL(address);
        // Two ways out, because a refused address or a failed transfer brings no report: the
        // loader then merely stops loading. Waiting for a report alone would use up the full ten
        // seconds.
        runMainLoopUntil([&] { return results.size() > before || !loader.isLoading(); }, 10);
        waitForBackgroundWork(10);
        // Gives a report still queued for the main loop the chance to arrive, so that a count of
        // results afterwards also catches one too many.
        runMainLoopFor(0.05);
    }
    QString pic(const QString& path) const { return server.baseUrl() + path; }

    standin::Server server;
    std::shared_ptr<Utilities> cache;
    QList<std::pair<QImage, QString>> results;
};

TEST_F(PictureLoading, KeepsAGoodPictureAndReportsNoneForAPage) {
    ImageLoader loader(this, cache);
    load(loader, pic("/pics/profile/abc/normal.jpg"));
    ASSERT_EQ(results.size(), 1);
    EXPECT_FALSE(results[0].first.isNull());
    EXPECT_FALSE(cache->getCachedImage(pic("/pics/profile/abc/normal.jpg")).isNull());

    load(loader, pic("/pics/broken/abc/avatar.png"));
    ASSERT_EQ(results.size(), 2);
    // The download succeeded but held no picture, and this is reported as a null image. The .png
    // in the address does not get the bytes kept.
    EXPECT_TRUE(results[1].first.isNull());
    EXPECT_FALSE(QFile::exists(cache->pathFor(pic("/pics/broken/abc/avatar.png"))));

    // A failed transfer is not reported at all.
    standin::MicroblogService::on(server).setPictureMode(standin::MicroblogService::Mode::Http500);
    load(loader, pic("/pics/abc.png"));
    EXPECT_EQ(results.size(), 2);
}

TEST_F(PictureLoading, NeverReadsAFileAddress) {
    const QString secret = dir.filePath("secret.png");
    // A real, decodable picture, so an empty result means that the address was refused and not
    // that decoding failed.
    ASSERT_TRUE(square(qRgb(5, 5, 5)).save(secret, "PNG"));
    ImageLoader loader(this, cache);
    load(loader, QUrl::fromLocalFile(secret).toString());
    EXPECT_TRUE(results.isEmpty());
    EXPECT_TRUE(pictures::fetchBlocking(QUrl::fromLocalFile(secret).toString()).isNull());
    EXPECT_FALSE(QDir(cache->folder()).exists() && !QDir(cache->folder()).isEmpty());
}

TEST_F(PictureLoading, ALoaderThatMovedOnOrWentHearsNothingOfTheOldDownload) {
    // The delay keeps the earlier downloads under way while their loader is destroyed or given a
    // new address.
    standin::MicroblogService::on(server).setDelaySeconds(0.3);
    standin::MicroblogService::on(server).setPictureMode(standin::MicroblogService::Mode::Slow);
    {
        auto loader = std::make_unique<ImageLoader>(this, cache);
        loader->loadImageFromURL(pic("/pics/gone.png"));
        // The delegate outlives this loader, so a report from the abandoned download would show up
        // in results.
        loader.reset();
    }
    ImageLoader loader(this, cache);
    loader.loadImageFromURL(pic("/pics/first.png"));
    loader.loadImageFromURL(pic("/pics/second.png"));
    runMainLoopUntil([&] { return !results.isEmpty(); }, 10);
    waitForBackgroundWork(10);
    // Longer than the server's 0.3 second delay, so a late report for gone.png or first.png would
    // arrive before the count is checked.
    runMainLoopFor(0.5);
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].second, pic("/pics/second.png"));
}

namespace {

QByteArray encoded(QSize size, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(30, 60, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer must be open for writing before the image is saved to it; the encoded data lands
    // directly in bytes.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

}  // namespace

// A picture from outside is decoded only when the size it declares is within
// four times the view it fills (an author's 48-point square, the 320 x 416
// route map), and only as GIF, PNG, JPEG or BMP.
TEST(PictureBounds, DecodedOnlyWithinAFewTimesTheirView) {
    // Its declared size is within both bounds, so only its format can be the reason to refuse it.
    const QByteArray svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"48\">"
        "<rect width=\"48\" height=\"48\"/></svg>";
    // The bounds are 4 x 48 = 192 each way for an author and 1280 x 1664 for the route map; the
    // limit itself passes and one more on a single side fails. The size of the file is no guide:
    // the 22 KB GIF would take about 130 MB at four bytes a pixel.
    const struct {
        const char* what;
        QByteArray bytes;
        bool author, route;
    } cases[] = {
        {"48 x 48 PNG", encoded({48, 48}, "PNG"), true, true},
        {"192 x 192 JPEG", encoded({192, 192}, "JPEG"), true, true},
        {"48 x 48 BMP", encoded({48, 48}, "BMP"), true, true},
        {"48 x 48 GIF", jltest::declaredSizeGif(48, 48, 64), true, true},
        {"193 x 48 PNG", encoded({193, 48}, "PNG"), false, true},
        {"1000 x 1000 PNG", encoded({1000, 1000}, "PNG"), false, true},
        {"320 x 416 GIF", jltest::declaredSizeGif(320, 416), false, true},
        {"1280 x 1664 GIF", jltest::declaredSizeGif(1280, 1664), false, true},
        {"1281 x 416 GIF", jltest::declaredSizeGif(1281, 416), false, false},
        {"320 x 1665 GIF", jltest::declaredSizeGif(320, 1665), false, false},
        {"5700 x 5700 GIF in 22 KB", jltest::declaredSizeGif(5700, 5700), false, false},
        {"48 x 48 SVG", svg, false, false},
        {"a page", "<html><body>no picture</body></html>", false, false},
        {"nothing", QByteArray(), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(!pictures::decode(c.bytes).isNull(), c.author);
        EXPECT_EQ(!mapimage::decodeRouteImage(c.bytes).isNull(), c.route);
    }
}

// Bounding a picture from outside leaves the process's own pictures alone: after a
// route map and an author's picture are decoded on their workers, as the screens
// decode them, the tablet's full-window drawings (1024 x 768 points, at one and two
// pixels a point) still decode.
TEST_F(PictureLoading, LeavesTheLargeDrawingsOfTheProcessAlone) {
    // Qt keeps this limit once for the whole process, so a decoder that changed it for its own
    // picture would change it for every other reader.
    const int limit = QImageReader::allocationLimit();
    QImage route;
    bool routeDone = false;
    // The callback writes to route and routeDone by reference, so both must live until it has run;
    // the wait below sees to that.
    mapimage::decodeRouteImageInBackground(encoded({320, 416}, "PNG"), [&](const QImage& image) {
        route = image;
        routeDone = true;
    });
    ASSERT_TRUE(runMainLoopUntil([&] { return routeDone; }, 10));
    EXPECT_FALSE(route.isNull());
    ImageLoader loader(this, cache);
    load(loader, pic("/pics/profile/abc/normal.jpg"));
    ASSERT_EQ(results.size(), 1);
    EXPECT_FALSE(results[0].first.isNull());

    EXPECT_EQ(QImageReader::allocationLimit(), limit);
    for (const QSize size : {QSize(1024, 768), QSize(2048, 1536)}) {
        const QByteArray svg = QStringLiteral(
                                   "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" "
                                   "height=\"%2\"><rect width=\"%1\" height=\"%2\"/></svg>")
                                   .arg(size.width())
                                   .arg(size.height())
                                   .toUtf8();
        // Tried as PNG and as SVG because different Qt handlers decode them. At 2048 x 1536 the
        // image takes 12 MB at four bytes a pixel, which a limit left low would refuse.
        for (const QByteArray& bytes : {encoded(size, "PNG"), svg}) {
            QBuffer buffer;
            buffer.setData(bytes);
            QImageReader reader(&buffer);
            const QImage image = reader.read();
            // A failed read gives a null image whose size is 0 x 0, so comparing sizes covers
            // failure as well, and the reader's own error is printed.
            EXPECT_EQ(image.size(), size) << size.width() << " " << reader.format().constData()
                                          << ": " << reader.errorString().toStdString();
        }
    }
}
