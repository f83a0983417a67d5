#include <gtest/gtest.h>

#include <QBackingStore>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>

#include "platform/foundation/clock.h"
#include "platform/foundation/runloop.h"
#include "platform/ui/view.h"
#include "platform/ui/viewcontroller.h"
#include "platform/ui/window.h"

using namespace jl::ui;

namespace {

// Notes whether any widget of the window has been painted.
class PaintSeen : public QObject {
public:
    explicit PaintSeen(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~PaintSeen() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType() &&
            static_cast<QWidget*>(o)->window() == window_)
            seen = true;
        return false;
    }
    bool seen = false;

private:
    QWidget* window_;
};

}  // namespace

TEST(FirstFrame, CallsWaitForTheWindowsFirstFrameInOrder) {
    Window window(Window::phoneSize());
    window.setRootViewController(new ViewController(&window));
    PaintSeen paint(&window);
    window.makeKeyAndVisible();
    ASSERT_FALSE(window.hasPainted());

    QStringList log;
    QObject context;
    auto* gone = new QObject;
    afterFirstFrame(window.rootViewController()->view(), &context,
                    [&] { log << (paint.seen ? "a after paint" : "a before paint"); });
    window.afterFirstFrame(gone, [&] { log << "gone"; });
    window.afterFirstFrame(&context, [&] { log << "b"; });
    delete gone;  // its call goes with it
    EXPECT_TRUE(log.isEmpty()) << "nothing runs before the loop turns";

    ASSERT_TRUE(jl::runMainLoopUntil([&] { return log.size() >= 2; }, 5));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.hasPainted());
    EXPECT_EQ(log, (QStringList{"a after paint", "b"}));

    // Once painted, a call runs as soon as the loop turns.
    window.afterFirstFrame(&context, [&] { log << "c"; });
    afterFirstFrame(&window, &context, [&] { log << "d"; });
    EXPECT_EQ(log.size(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (QStringList{"a after paint", "b", "c", "d"}));
}

// The waits run one a turn of the loop: what one leaves queued (a paint, a part
// of its work) runs before the next, so that together they never hold the window
// for longer than the longest of them. A call made while they run queues behind
// them.
TEST(FirstFrame, TheWaitsRunOneATurnInTheirOrder) {
    Window window(Window::phoneSize());
    window.setRootViewController(new ViewController(&window));
    window.makeKeyAndVisible();
    ASSERT_FALSE(window.hasPainted());

    QStringList log;
    QObject context;
    window.afterFirstFrame(&context, [&] {
        log << "a";
        QTimer::singleShot(0, &context, [&] { log << "left by a"; });
        window.afterFirstFrame(&context, [&] { log << "asked by a"; });
    });
    window.afterFirstFrame(&context, [&] {
        log << "b";
        QTimer::singleShot(0, &context, [&] { log << "left by b"; });
    });
    window.afterFirstFrame(&context, [&] { log << "c"; });
    ASSERT_TRUE(jl::runMainLoopUntil([&] { return log.size() >= 6; }, 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (QStringList{"a", "left by a", "b", "left by b", "c", "asked by a"}));

    // Once they have run, a call runs as soon as the loop turns.
    window.afterFirstFrame(&context, [&] { log << "d"; });
    QCoreApplication::processEvents();
    EXPECT_EQ(log.last(), "d");
}

// A frame asked for while a wait runs (the window's update, an animation's next
// frame: a timer due at once) comes before the next wait, which a call posted for
// the next turn would go ahead of.
TEST(FirstFrame, AFrameAskedForDuringAWaitComesBeforeTheNext) {
    Window window(Window::phoneSize());
    window.setRootViewController(new ViewController(&window));
    window.makeKeyAndVisible();
    ASSERT_FALSE(window.hasPainted());

    QStringList log;
    QObject context;
    QTimer frame;
    frame.setSingleShot(true);
    QObject::connect(&frame, &QTimer::timeout, [&] { log << "frame"; });
    window.afterFirstFrame(&context, [&] {
        log << "a";
        frame.start(0);
    });
    window.afterFirstFrame(&context, [&] { log << "b"; });
    ASSERT_TRUE(jl::runMainLoopUntil([&] { return log.size() >= 3; }, 5));
    EXPECT_EQ(log, (QStringList{"a", "frame", "b"})) << qPrintable(log.join(", "));
}

TEST(FirstFrame, WithoutAShownWindowCallsRunWhenTheLoopTurns) {
    QStringList log;
    QObject context;
    Window hidden(Window::phoneSize());  // never shown: it will not paint
    QWidget loose;                       // in no application window
    afterFirstFrame(&hidden, &context, [&] { log << "hidden"; });
    afterFirstFrame(&loose, &context, [&] { log << "loose"; });
    afterFirstFrame(nullptr, &context, [&] { log << "none"; });
    EXPECT_TRUE(log.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (QStringList{"hidden", "loose", "none"}));
}

TEST(FirstFrame, AWindowThatIsNotPaintedHoldsNothingBackForLong) {
    Window window(Window::phoneSize());  // never shown, as one the window system keeps hidden
    QStringList log;
    window.afterFirstFrame(&window, [&] { log << "a"; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(log.isEmpty());
    ASSERT_TRUE(jl::runMainLoopUntil([&] { return !log.isEmpty(); },
                                     3 * Window::kFirstFrameWaitMs / 1000.0));
    EXPECT_FALSE(window.hasPainted());
    window.afterFirstFrame(&window, [&] { log << "b"; });
    QCoreApplication::processEvents();
    EXPECT_EQ(log, (QStringList{"a", "b"}));
    // Its frame, when it comes late, is still seen as painted.
    window.show();
    EXPECT_TRUE(jl::runMainLoopUntil([&] { return window.hasPainted(); }, 5));
    EXPECT_EQ(log, (QStringList{"a", "b"})) << "each call once";
}

// What the window shows is what its backing store holds: the whole window after
// its first frame, after a later pass that paints only what changed, and after a
// turn gives the store another size (a new store's pixels are faulted in before
// a pass fills them; the pixels a store keeps stay).
TEST(FirstFrame, TheStoreHoldsTheWholeWindowAfterTheFirstFrameAndATurn) {
    jl::Clock::setNow(QDateTime(QDate(2011, 6, 15), QTime(12, 0)));
    Window window(Window::tabletSize());
    auto* root = new ViewController(&window);
    window.setRootViewController(root);
    setBackgroundColor(root->view(), QColor(30, 90, 160));
    auto* label = new QLabel(QStringLiteral("Flights"), root->view());
    label->setGeometry(40, 40, 300, 40);
    PaintSeen paint(&window);
    window.makeKeyAndVisible();
    ASSERT_TRUE(jl::runMainLoopUntil([&] { return window.hasPainted(); }, 5));
    QCoreApplication::processEvents();

    auto stored = [&] {
        QPaintDevice* device = window.backingStore()->paintDevice();
        if (!device || device->devType() != QInternal::Image) return QImage();
        return static_cast<QImage*>(device)->convertToFormat(QImage::Format_RGB32);
    };
    auto shown = [&] { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    EXPECT_EQ(stored().size(), window.size());
    EXPECT_TRUE(stored() == shown()) << "the first frame is not the whole window";

    // A later pass paints only what changed over the pixels the store kept.
    paint.seen = false;
    label->setText(QStringLiteral("Trips"));
    ASSERT_TRUE(jl::runMainLoopUntil([&] { return paint.seen; }, 5));
    QCoreApplication::processEvents();
    EXPECT_TRUE(stored() == shown()) << "the kept pixels did not stay";

    paint.seen = false;
    window.setPortrait(true);
    ASSERT_TRUE(jl::runMainLoopUntil([&] { return paint.seen; }, 5));
    QCoreApplication::processEvents();
    EXPECT_EQ(stored().size(), window.size());
    EXPECT_TRUE(stored() == shown()) << "the turned window is not the whole window";
    jl::Clock::reset();
}
