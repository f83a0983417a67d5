#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

#include "platform/foundation/runloop.h"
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
