#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <optional>

#include "platform/foundation/device.h"
#include "platform/foundation/runloop.h"
#include "platform/ui/alertview.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/transitions.h"
#include "platform/ui/window.h"

using namespace jl::ui;

namespace {

class RecordingScreen : public ViewController {
public:
    explicit RecordingScreen(const QString& name, std::vector<QString>* log) : log_(log) {
        setTitle(name);
    }
    void viewWillAppear(bool) override { log_->push_back(title() + ".willAppear"); }
    void viewDidAppear(bool) override { log_->push_back(title() + ".didAppear"); }
    void viewWillDisappear(bool) override { log_->push_back(title() + ".willDisappear"); }
    void viewDidDisappear(bool) override { log_->push_back(title() + ".didDisappear"); }

private:
    std::vector<QString>* log_;
};

}  // namespace

TEST(UiSmoke, BothFamiliesOpenWithTintedBar) {
    for (QSize size : {Window::phoneSize(), Window::tabletSize()}) {
        Window window(size);
        auto* nav = new NavigationController(new ViewController, &window);
        nav->topViewController()->setTitle("Root");
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
        EXPECT_EQ(window.size(), size);
        // The status bar takes the top 20 points; the screen fills the rest.
        EXPECT_EQ(nav->view()->geometry(), QRect(0, 20, size.width(), size.height() - 20));
        EXPECT_EQ(nav->navigationBar()->titleText(), "Root");
        const QImage shot = window.grab().toImage();
        const QColor bar = shot.pixelColor(3, 20 + 30);
        EXPECT_LT(bar.red(), 80) << "bar not drawn in its tint";
        EXPECT_GT(bar.blue(), 150) << "bar not drawn in its tint";
        EXPECT_EQ(shot.pixelColor(3, 200), QColor(Qt::white));
    }
}

TEST(UiSmoke, PushAndPopRunTheLifeCycleAndBackButton) {
    std::vector<QString> log;
    Window window(Window::phoneSize());
    auto* root = new RecordingScreen("Root", &log);
    auto* nav = new NavigationController(root, &window);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    log.clear();

    QPointer<ViewController> detail = new RecordingScreen("Detail", &log);
    nav->pushViewController(detail, true);
    EXPECT_EQ(nav->topViewController(), detail.data());
    EXPECT_EQ(log, (std::vector<QString>{"Root.willDisappear", "Detail.willAppear",
                                         "Root.didDisappear", "Detail.didAppear"}));
    ASSERT_NE(nav->navigationBar()->backButton(), nullptr);
    EXPECT_EQ(nav->navigationBar()->backButton()->text(), "Root");
    EXPECT_TRUE(detail->view()->isVisible());

    log.clear();
    QTest::mouseClick(nav->navigationBar()->backButton(), Qt::LeftButton);
    EXPECT_EQ(nav->topViewController(), root);
    EXPECT_EQ(log, (std::vector<QString>{"Detail.willDisappear", "Root.willAppear",
                                         "Detail.didDisappear", "Root.didAppear"}));
    EXPECT_EQ(nav->navigationBar()->backButton(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(detail.isNull()) << "a popped screen is released";
}

TEST(UiSmoke, AlertButtonReachesDelegateWithIndexAndTitle) {
    struct Delegate : AlertViewDelegate {
        int index = -1;
        QString title;
        void alertViewClickedButtonAtIndex(AlertView* a, int i) override {
            index = i;
            title = a->buttonTitleAtIndex(i);
        }
    } delegate;
    Window window(Window::phoneSize());
    window.makeKeyAndVisible();
    auto* alert = new AlertView("", "Track this flight?", "Cancel", {"View"});
    alert->setDelegate(&delegate);
    alert->show();  // returns at once
    ASSERT_EQ(AlertView::visibleAlerts().size(), 1);
    EXPECT_EQ(AlertView::visibleAlerts().first()->message(), "Track this flight?");
    AlertView::visibleAlerts().first()->press("View");
    EXPECT_EQ(delegate.index, 1);
    EXPECT_EQ(delegate.title, "View");
    EXPECT_TRUE(AlertView::visibleAlerts().isEmpty());
}

// Boxes still up, or waiting for their turn, when the application quits (a start
// that reported a problem and was then ended) are closed and deleted as the event
// loop ends, over a window or without one: none outlives the application. Run in
// a process of its own, whose loop is ended.
TEST(UiSmoke, AlertsUpOrWaitingGoWhenTheApplicationQuits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (bool withWindow : {true, false}) {
        SCOPED_TRACE(withWindow ? "over a window" : "without a window");
        EXPECT_EXIT(
            {
                std::optional<Window> window;
                if (withWindow) {
                    window.emplace(Window::phoneSize());
                    window->makeKeyAndVisible();
                }
                QPointer<AlertView> up = AlertView::alertMe("The data folder is not used.");
                QPointer<AlertView> waiting = AlertView::alertMe("Check your networking.");
                QPointer<QWidget> overlay = up ? up->overlay() : nullptr;
                const bool shown = up && up->isVisible() && waiting && waiting->isWaiting();
                QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
                QCoreApplication::exec();
                std::_Exit(!shown ? 3 : up || waiting ? 1 : overlay ? 2 : 0);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST(UiSmoke, ModalPresentationCoversTheWindowAndDismisses) {
    Window window(Window::phoneSize());
    auto* nav = new NavigationController(new ViewController, &window);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    auto* modal = new ViewController;
    nav->topViewController()->presentModalViewController(modal, true);
    EXPECT_EQ(nav->topViewController()->modalViewController(), modal);
    EXPECT_TRUE(modal->view()->isVisible());
    // Below the status bar, over the rest of the window.
    EXPECT_EQ(modal->view()->mapTo(&window, QPoint(0, 0)), QPoint(0, 20));
    EXPECT_EQ(modal->view()->size(), QSize(320, 460));
    modal->dismissModalViewControllerAnimated(true);
    EXPECT_EQ(nav->topViewController()->modalViewController(), nullptr);
    EXPECT_FALSE(modal->view()->isVisible());
}

#include "platform/ui/image.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QScopeGuard>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>

#include "platform/foundation/paths.h"
#include "platform/ui/drawingpack.h"

TEST(UiSmoke, ImagesByTheirPngNames) {
    const QPixmap badge = imageNamed("fbg.png");
    ASSERT_FALSE(badge.isNull());
    EXPECT_EQ(badge.size(), QSize(50, 30));
    EXPECT_EQ(imageNamed("clock.png", QSize(64, 64)).size(), QSize(64, 64));
    EXPECT_TRUE(imageNamed("no-such-image.png").isNull());
}

namespace {
// The drawing rendered afresh, as the image helper renders it.
QImage freshlyRendered(const QString& path, const QSize& size) {
    QSvgRenderer renderer(path);
    QPixmap pixmap(size.isValid() ? size : renderer.defaultSize());
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    renderer.render(&p);
    p.end();
    return pixmap.toImage();
}
}  // namespace

TEST(UiSmoke, DrawingsAtSeveralSizesAreNotMixedUp) {
    const QString path = QStringLiteral(":/images/clock.svg");
    ASSERT_TRUE(QFile::exists(path));
    // Its own size first, then two others, then its own size asked for explicitly,
    // then all of them again (from what was kept).
    for (int round = 0; round < 2; ++round) {
        const QPixmap own = imageNamed("clock.svg");
        const QPixmap big = imageNamed("clock.svg", QSize(64, 48));
        const QPixmap small = imageNamed("clock.svg", QSize(16, 16));
        const QPixmap ownExplicit = imageNamed("clock.svg", QSize(32, 32));
        EXPECT_EQ(own.size(), QSize(32, 32));
        EXPECT_EQ(big.size(), QSize(64, 48));
        EXPECT_EQ(small.size(), QSize(16, 16));
        EXPECT_EQ(ownExplicit.size(), QSize(32, 32));
        EXPECT_EQ(own.toImage(), freshlyRendered(path, QSize()));
        EXPECT_EQ(big.toImage(), freshlyRendered(path, QSize(64, 48)));
        EXPECT_EQ(small.toImage(), freshlyRendered(path, QSize(16, 16)));
        EXPECT_EQ(ownExplicit.toImage(), freshlyRendered(path, QSize(32, 32)));
    }
    // Another drawing at a size already used is its own image, not the first one's.
    const QPixmap other = imageNamed("arrival.svg", QSize(16, 16));
    EXPECT_EQ(other.toImage(),
              freshlyRendered(QStringLiteral(":/images/arrival.svg"), QSize(16, 16)));
    EXPECT_NE(other.toImage(), imageNamed("clock.svg", QSize(16, 16)).toImage());
}

// A drawing drawn once is read back from the caches folder; a file that is cut
// short, made from another version of the drawing or for another pixel ratio, or
// unreadable is drawn anew and written again, and a folder that cannot be written
// changes nothing.
TEST(UiSmoke, DrawnDrawingsAreKeptOnDiskAndCheckedOnReading) {
    const QString path = QStringLiteral(":/images/clock.svg");
    const QSize size(20, 20);
    const QImage fresh = freshlyRendered(path, size);
    const QString file = jl::Paths::caches() + "/images/clock-20x20@1x.pixels";
    QFile::remove(file);
    EXPECT_EQ(drawingAt("clock.svg", size), fresh);
    ASSERT_TRUE(QFile::exists(file));
    // The header: tag 4, version 2, the drawing's SHA-1 4 + 20, width 4, height 4,
    // ratio 8, format 4, byte order 4, padded to 64; then the rows.
    constexpr int kHeader = 64, kDigest = 10, kRatio = 38;
    const qint64 full = QFileInfo(file).size();
    EXPECT_EQ(full, kHeader + 20 * 20 * 4);
    const QImage kept = readCachedDrawing(file, path, size, 1);
    EXPECT_EQ(kept, fresh);
    EXPECT_EQ(kept.format(), QImage::Format_ARGB32_Premultiplied) << "a transparent drawing";
    EXPECT_TRUE(readCachedDrawing(file, path, size, 2).isNull()) << "kept for another ratio";
    EXPECT_TRUE(readCachedDrawing(file, path, QSize(20, 21), 1).isNull()) << "another size";

    auto rewrite = [&](const std::function<void(QByteArray&)>& change) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        change(bytes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    // Read back, not drawn: a pixel changed in the file shows.
    rewrite([](QByteArray& b) { b[kHeader + 4 * 21] = char(0x7f); });
    EXPECT_NE(drawingAt("clock.svg", size), fresh);
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> change;
    };
    const Case cases[] = {
        {"cut short", [](QByteArray& b) { b.chop(7); }},
        {"longer", [](QByteArray& b) { b.append("\0\0\0\0", 4); }},
        {"another version of the drawing",
         [](QByteArray& b) { b[kDigest] = char(b[kDigest] ^ 1); }},
        {"another pixel ratio", [](QByteArray& b) { b[kRatio] = char(b[kRatio] ^ 1); }},
        {"another tag", [](QByteArray& b) { b[0] = 'X'; }},
        {"empty", [](QByteArray& b) { b.clear(); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rewrite(c.change);
        EXPECT_EQ(drawingAt("clock.svg", size), fresh);
        EXPECT_EQ(QFileInfo(file).size(), full) << "written again";
    }

    const QString caches = jl::Paths::caches();
    QFile blocker(caches + "/not-a-folder");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    jl::Paths::setCaches(blocker.fileName());
    EXPECT_EQ(drawingAt("clock.svg", QSize(24, 24)), freshlyRendered(path, QSize(24, 24)));
    jl::Paths::setCaches(caches);
    EXPECT_TRUE(drawingAt("no-such-drawing.svg").isNull());
}

// A drawing without a transparent pixel is kept and read back as RGB32 (drawn
// without blending), with the same pixels; a transparent one keeps its alpha.
TEST(UiSmoke, KeptDrawingsSayWhetherTheyAreOpaque) {
    const auto opaque = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() != 255) return false;
        return true;
    };
    struct Case {
        const char* name;
        QSize size;
        bool opaque;
    };
    for (const Case& c : {Case{"leftbg", {64, 48}, true}, Case{"clock", {20, 20}, false}}) {
        SCOPED_TRACE(c.name);
        const QString drawing = QString::fromLatin1(c.name) + ".svg";
        QFile::remove(jl::Paths::caches() + "/images/" + c.name + "-" +
                      QString::number(c.size.width()) + "x" + QString::number(c.size.height()) +
                      "@1x.pixels");
        const QImage fresh = freshlyRendered(":/images/" + drawing, c.size)
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(opaque(fresh), c.opaque);
        for (int round = 0; round < 2; ++round) {  // drawn and kept, then read back
            SCOPED_TRACE(round);
            const QImage image = drawingAt(drawing, c.size);
            EXPECT_EQ(image.format(),
                      c.opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
            EXPECT_EQ(image.convertToFormat(QImage::Format_ARGB32_Premultiplied), fresh);
        }
    }
}

namespace {
QByteArray sha1Of(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1)
               : QByteArray();
}
QImage premultiplied(const QImage& image) {
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
}  // namespace

// The small drawings a run uses are written together into one pack a moment
// after the first one, and read back from it alone; a large one is not packed. An
// entry answers only for the same drawing, size and ratio; a damaged pack or
// entry answers nothing, and the next pack written is whole again.
TEST(UiSmoke, SmallDrawingsAreKeptTogetherInOnePack) {
    const QString caches = jl::Paths::caches();
    QTemporaryDir dir;
    jl::Paths::setCaches(dir.path());
    drawingpack::reopen();
    auto restore = qScopeGuard([&] {
        jl::Paths::setCaches(caches);
        drawingpack::reopen();
    });
    const QString clock = QStringLiteral(":/images/clock.svg");
    const QByteArray clockSha = sha1Of(clock),
                     arrivalSha = sha1Of(QStringLiteral(":/images/arrival.svg")),
                     leftbgSha = sha1Of(QStringLiteral(":/images/leftbg.svg"));
    ASSERT_EQ(clockSha.size(), 20);
    // Sizes no other test asks for: drawn now, not taken from what this run kept.
    const QImage smallClock = imageNamed("clock.svg", QSize(23, 23)).toImage();
    const QImage smallArrival = imageNamed("arrival.svg", QSize(17, 19)).toImage();
    ASSERT_FALSE(imageNamed("leftbg.svg", QSize(200, 200)).isNull());  // 160 KB of pixels
    ASSERT_EQ(premultiplied(smallClock), premultiplied(freshlyRendered(clock, QSize(23, 23))));

    const QString pack = drawingpack::file();
    EXPECT_FALSE(QFile::exists(pack)) << "written a moment later, not at once";
    ASSERT_TRUE(jl::runMainLoopUntil([&] { return QFile::exists(pack); }, 5));
    // Read from the pack alone: the drawings' own files are gone.
    for (const QString& f : QDir(dir.path() + "/images").entryList({"*.pixels"}, QDir::Files))
        ASSERT_TRUE(QFile::remove(dir.path() + "/images/" + f));
    drawingpack::reopen();
    EXPECT_EQ(premultiplied(drawingpack::find("clock-23x23@1x", clockSha, {23, 23}, 1)),
              premultiplied(smallClock));
    EXPECT_EQ(premultiplied(drawingpack::find("arrival-17x19@1x", arrivalSha, {}, 1)),
              premultiplied(smallArrival));
    EXPECT_TRUE(drawingpack::find("leftbg-200x200@1x", leftbgSha, {200, 200}, 1).isNull())
        << "a large drawing is read from its own file";
    QByteArray otherSha = clockSha;
    otherSha[3] = char(otherSha[3] ^ 1);
    EXPECT_TRUE(drawingpack::find("clock-23x23@1x", otherSha, {23, 23}, 1).isNull())
        << "another version of the drawing";
    EXPECT_TRUE(drawingpack::find("clock-23x23@1x", clockSha, {23, 23}, 2).isNull())
        << "another ratio";
    EXPECT_TRUE(drawingpack::find("clock-23x23@1x", clockSha, {23, 24}, 1).isNull())
        << "another size";

    // A pack written again keeps what it held beside what was added.
    const QImage biggerClock = imageNamed("clock.svg", QSize(25, 25)).toImage();
    ASSERT_TRUE(drawingpack::write());
    EXPECT_EQ(premultiplied(drawingpack::find("clock-25x25@1x", clockSha, {25, 25}, 1)),
              premultiplied(biggerClock));
    EXPECT_EQ(premultiplied(drawingpack::find("clock-23x23@1x", clockSha, {23, 23}, 1)),
              premultiplied(smallClock));

    QFile file(pack);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    // The clock's entry: its key, then 20 bytes of SHA-1, width, height, format,
    // ratio, and at 104 the offset of its rows.
    const qsizetype entry = whole.indexOf(QByteArray("clock-23x23@1x\0", 15));
    ASSERT_GT(entry, 0);
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
        bool othersRead;  // the other entries still answer
    };
    const Case cases[] = {
        {"another tag", [](QByteArray& b) { b[0] = 'X'; }, false},
        {"cut within the entries", [](QByteArray& b) { b.truncate(64 + 100); }, false},
        {"more entries than the file holds",
         [](QByteArray& b) { qToUnaligned<quint32>(0x7fffffff, b.data() + 8); }, false},
        {"an entry's rows past the end",
         [entry](QByteArray& b) { qToUnaligned<quint64>(1ull << 40, b.data() + entry + 104); },
         true},
        {"an entry's rows within the entries",
         [entry](QByteArray& b) { qToUnaligned<quint64>(64, b.data() + entry + 104); }, true},
        {"an entry's width past any drawing",
         [entry](QByteArray& b) { qToUnaligned<qint32>(1 << 20, b.data() + entry + 84); }, true},
    };
    int size = 26;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray damaged = whole;
        c.damage(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
        file.close();
        drawingpack::reopen();
        EXPECT_TRUE(drawingpack::find("clock-23x23@1x", clockSha, {23, 23}, 1).isNull());
        EXPECT_EQ(drawingpack::find("clock-25x25@1x", clockSha, {25, 25}, 1).isNull(),
                  !c.othersRead);
        // The next drawing added has the pack written whole, without the damage.
        const QSize next(size, size);
        ++size;
        const QImage added = imageNamed("clock.svg", next).toImage();
        ASSERT_TRUE(drawingpack::write());
        const QString key = QStringLiteral("clock-%1x%1@1x").arg(next.width());
        EXPECT_EQ(premultiplied(drawingpack::find(key, clockSha, next, 1)), premultiplied(added));
        EXPECT_TRUE(drawingpack::find("clock-23x23@1x", clockSha, {23, 23}, 1).isNull());
    }
}

namespace {

// Turns the slides on for a test under the offscreen platform.
struct SlidesOn {
    SlidesOn() { setAnimationsEnabled(true); }
    ~SlidesOn() { setAnimationsEnabled(false); }
};

QList<SlideOverlay*> liveSlides(QWidget* parent) {
    QList<SlideOverlay*> live;
    for (auto* s : parent->findChildren<SlideOverlay*>())
        if (s->isVisible()) live << s;
    return live;
}

QImage pixels(const QPixmap& p) { return p.toImage().convertToFormat(QImage::Format_RGB32); }

// What `w` shows beneath a slide drawn over it.
QImage lookBeneath(QWidget* w, SlideOverlay* slide, const QRect& area) {
    slide->hide();
    QImage look = pixels(w->grab(area));
    slide->show();
    return look;
}

}  // namespace

// An animated push, pop, presentation and dismissal change the screens at once,
// exactly as without the slide; the slide's pictures start at the old look, end
// at the new one, and go when it is over.
TEST(UiSmoke, SlidesLeaveTheStackAndLifeCycleAsTheyAre) {
    std::vector<std::vector<QString>> logs;
    for (bool slides : {false, true}) {
        SCOPED_TRACE(slides ? "slides" : "immediate");
        std::optional<SlidesOn> on;
        if (slides) on.emplace();
        std::vector<QString> log;
        Window window(Window::phoneSize());
        auto* root = new RecordingScreen("Root", &log);
        auto* nav = new NavigationController(root, &window);
        window.setRootViewController(nav);
        window.makeKeyAndVisible();
        QWidget* navView = nav->view();
        const QRect content = window.contentRect();
        log.clear();

        // Each step: what it does, and where its slide is drawn.
        struct Step {
            const char* name;
            std::function<void()> run;
            QWidget* over;
            QRect area;
        };
        auto* detail = new RecordingScreen("Detail", &log);
        auto* sheet = new RecordingScreen("Sheet", &log);
        const std::vector<Step> steps{
            {"push", [&] { nav->pushViewController(detail, true); }, navView, navView->rect()},
            {"present", [&] { detail->presentModalViewController(sheet, true); }, &window, content},
            {"dismiss", [&] { sheet->dismissModalViewControllerAnimated(true); }, &window, content},
            {"pop", [&] { nav->popViewControllerAnimated(true); }, navView, navView->rect()},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            log.push_back(step.name);
            const QImage before = pixels(step.over->grab(step.area));
            step.run();
            const QList<SlideOverlay*> live = liveSlides(step.over);
            if (!slides) {
                EXPECT_TRUE(live.isEmpty());
                continue;
            }
            ASSERT_EQ(live.size(), 1);
            SlideOverlay* slide = live.first();
            slide->setProgress(0);
            EXPECT_EQ(pixels(slide->grab()), before) << "starts at the old look";
            if (step.over == navView) {
                // Half way, the bar's edge (the same in both bars) keeps its tint.
                slide->setProgress(0.5);
                EXPECT_EQ(pixels(slide->grab()).pixelColor(1, 22), before.pixelColor(1, 22));
            }
            slide->setProgress(1);
            EXPECT_EQ(pixels(slide->grab()), lookBeneath(step.over, slide, step.area))
                << "ends at the new look";
            QPointer<SlideOverlay> guard(slide);
            EXPECT_TRUE(jl::runMainLoopUntil([&] { return guard.isNull(); }, 3));
        }
        EXPECT_EQ(nav->viewControllers(), QList<ViewController*>{root});
        logs.push_back(log);
    }
    EXPECT_EQ(logs[0], logs[1]);
    EXPECT_EQ(logs[0].size(), 18u) << "the four steps and the calls they make";
}

// A push during a slide ends that slide: one slide plays, and none is left.
TEST(UiSmoke, APushDuringASlideEndsIt) {
    SlidesOn on;
    Window window(Window::phoneSize());
    auto* nav = new NavigationController(new ViewController, &window);
    window.setRootViewController(nav);
    window.makeKeyAndVisible();
    nav->pushViewController(new ViewController, true);
    QPointer<SlideOverlay> first = liveSlides(nav->view()).value(0);
    ASSERT_FALSE(first.isNull());
    auto* last = new ViewController;
    last->setTitle("Last");
    nav->pushViewController(last, true);
    EXPECT_EQ(liveSlides(nav->view()).size(), 1);
    EXPECT_FALSE(first && first->isVisible());
    EXPECT_EQ(nav->topViewController(), last);
    EXPECT_EQ(nav->navigationBar()->titleText(), "Last");
    EXPECT_TRUE(jl::runMainLoopUntil([&] { return liveSlides(nav->view()).isEmpty(); }, 3));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(nav->view()->findChildren<SlideOverlay*>().isEmpty()) << "no slide is left";
}
