// An image view whose opaque drawing covers it says so, so that what lies under it
// is not painted, and leaves out what the views above it cover with their own
// pixels. Either way the window shows what it showed when every view painted all
// of itself: each scene is compared with the same scene drawn by a view that
// paints its whole drawing every time. A click goes through an image view to what
// lies under it, unless a control lies inside the image.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <functional>

#include "platform/ui/image.h"
#include "platform/ui/imageview.h"
#include "platform/ui/view.h"
#include "support/widgetclicks.h"

using namespace jl::ui;

namespace imageview_test {

// Paints its drawing over all of itself on every paint.
class WholeImage : public QWidget {
public:
    WholeImage(const QRect& frame, const QPixmap& pixmap, QWidget* parent)
        : QWidget(parent), pixmap_(pixmap) {
        setGeometry(frame);
    }
    void setImage(const QPixmap& pixmap) {
        pixmap_ = pixmap;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        drawPixmapAt(p, rect(), pixmap_);
    }

private:
    QPixmap pixmap_;
};

// A drawing where every pixel differs from its neighbours; translucent ones vary
// their alpha too.
QPixmap pattern(const QSize& size, bool opaque) {
    QImage image(size, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           opaque ? qRgb(x * 3 % 256, y * 5 % 256, (x + y) % 256)
                                  : qPremultiply(qRgba(x % 256, y % 256, 90, (x * 7 + y) % 256)));
    return QPixmap::fromImage(image);
}

QWidget* filled(QWidget* parent, const QRect& frame, const QColor& colour) {
    auto* w = new QWidget(parent);
    w->setGeometry(frame);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
    return w;
}

const QRect kDrawing(10, 10, 180, 140);

// What stands above the drawing: a holder that paints nothing, with views in it.
enum class Above {
    Nothing,
    OpaqueChild,
    HiddenOpaqueChild,
    TranslucentChild,
    MaskedOpaqueChild,
    FadedOpaqueChild,
    OpaqueGrandchildPartlyOutside,
    OpaqueSibling,
};

void build(QWidget* window, Above above) {
    auto* holder = new QWidget(window);
    holder->setGeometry(30, 20, 120, 100);
    switch (above) {
        case Above::Nothing:
            break;
        case Above::OpaqueChild:
            filled(holder, QRect(0, 0, 120, 100), Qt::blue);
            break;
        case Above::HiddenOpaqueChild:
            filled(holder, QRect(0, 0, 120, 100), Qt::blue)->hide();
            break;
        case Above::TranslucentChild:
            filled(holder, QRect(10, 10, 80, 60), QColor(0, 0, 255, 128));
            break;
        case Above::MaskedOpaqueChild:
            filled(holder, QRect(0, 0, 120, 100), Qt::blue)
                ->setMask(QRegion(QRect(20, 20, 60, 50), QRegion::Ellipse));
            break;
        case Above::FadedOpaqueChild:
            filled(holder, QRect(0, 0, 120, 100), Qt::blue)
                ->setGraphicsEffect(new QGraphicsOpacityEffect);
            break;
        case Above::OpaqueGrandchildPartlyOutside: {
            auto* inner = new QWidget(holder);
            inner->setGeometry(10, 10, 60, 50);
            filled(inner, QRect(20, 20, 100, 100), Qt::blue);
            break;
        }
        case Above::OpaqueSibling:
            filled(window, QRect(40, 40, 50, 50), Qt::blue)->show();
            break;
    }
    holder->show();
}

void setDrawing(QWidget* view, const QPixmap& drawing) {
    if (auto* v = qobject_cast<ImageView*>(view))
        v->setImage(drawing);
    else
        static_cast<WholeImage*>(view)->setImage(drawing);
}

// The window as painted, after `change` (if any) and another paint. The view
// shows another drawing first, with nothing above it: pixels of the window left
// unpainted since keep that one's.
QImage painted(bool imageView, const QPixmap& drawing, Above above,
               const std::function<void(QWidget*)>& change = {}) {
    QWidget window;
    window.resize(200, 160);
    QPalette p = window.palette();
    p.setColor(QPalette::Window, Qt::yellow);
    window.setPalette(p);
    window.setAutoFillBackground(true);
    QWidget* view = nullptr;
    QImage first = pattern(kDrawing.size(), true).toImage();
    first.invertPixels();
    if (imageView) {
        auto* v = new ImageView(&window);
        v->setGeometry(kDrawing);
        v->setImage(QPixmap::fromImage(first));
        view = v;
    } else {
        view = new WholeImage(kDrawing, QPixmap::fromImage(first), &window);
    }
    window.show();
    QCoreApplication::processEvents();
    build(&window, above);
    setDrawing(view, drawing);
    QCoreApplication::processEvents();
    if (change) {
        change(view);
        QCoreApplication::processEvents();
    }
    const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
    EXPECT_EQ(shown.size(), window.size());
    return shown.convertToFormat(QImage::Format_RGB32);
}

}  // namespace imageview_test

using namespace imageview_test;

TEST(ImageView, LeavesOutOnlyWhatViewsAboveCoverWithTheirOwnPixels) {
    const struct {
        const char* name;
        Above above;
    } cases[] = {
        {"nothing", Above::Nothing},
        {"an opaque child", Above::OpaqueChild},
        {"a hidden opaque child", Above::HiddenOpaqueChild},
        {"a translucent child", Above::TranslucentChild},
        {"a masked opaque child", Above::MaskedOpaqueChild},
        {"an opaque child drawn faded", Above::FadedOpaqueChild},
        {"an opaque grandchild partly outside its parent", Above::OpaqueGrandchildPartlyOutside},
        {"an opaque sibling", Above::OpaqueSibling},
    };
    for (bool opaque : {true, false})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (opaque ? ", opaque drawing" : ", translucent"));
            const QPixmap drawing = pattern(kDrawing.size(), opaque);
            EXPECT_EQ(painted(true, drawing, c.above), painted(false, drawing, c.above));
        }
}

// The view says it paints all its pixels exactly while its drawing is opaque and
// drawn at the view's size, through every change of drawing, size and visibility.
TEST(ImageView, SaysItCoversItselfOnlyWhileItsDrawingIsOpaqueAtItsSize) {
    const QPixmap opaque = pattern(kDrawing.size(), true);
    const QPixmap translucent = pattern(kDrawing.size(), false);
    const struct {
        const char* name;
        std::function<void(ImageView*)> change;
        bool covers;
    } cases[] = {
        {"opaque drawing at its size", [](ImageView*) {}, true},
        {"given a translucent drawing", [&](ImageView* v) { v->setImage(translucent); }, false},
        {"made larger than its drawing", [](ImageView* v) { v->resize(200, 150); }, false},
        {"given an opaque drawing of another size",
         [](ImageView* v) { v->setImage(pattern(QSize(50, 50), true)); }, false},
        {"resized while hidden, then shown",
         [](ImageView* v) {
             v->hide();
             v->resize(200, 150);
             v->show();
         },
         false},
        {"given the opaque drawing again after a translucent one",
         [&](ImageView* v) {
             v->setImage(translucent);
             v->setImage(opaque);
         },
         true},
        {"given its drawing while hidden, then shown",
         [&](ImageView* v) {
             v->setImage(translucent);
             v->hide();
             v->setImage(opaque);
             v->show();
         },
         true},
        {"named opaque drawing at its size",
         [](ImageView* v) {
             v->resize(1024, 748);
             v->setImageNamed(QStringLiteral("hbg.png"));
         },
         !imageNamed(QStringLiteral("hbg.png"), QSize(1024, 748), 1).hasAlphaChannel()},
        {"named translucent drawing", [](ImageView* v) { v->setImageNamed("arrow.png"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(1100, 800);
        auto* view = new ImageView(&window);
        view->setGeometry(kDrawing);
        view->setImage(opaque);
        window.show();
        c.change(view);
        EXPECT_EQ(view->testAttribute(Qt::WA_OpaquePaintEvent), c.covers);
    }
}

// A view named while it is not shown takes its drawing when it is shown or asked
// for it: it answers and shows the last name it was given, at the size it had
// then, as a view named while shown does.
TEST(ImageView, AViewNamedWhileHiddenShowsItsLastName) {
    QWidget window;
    window.resize(100, 100);
    window.show();
    const QString mark = QStringLiteral("apnsimg_gray.png"),
                  night = QStringLiteral("overnight.png");
    const struct {
        const char* what;
        QStringList names;
        QSize after;  // the size the view takes after its last name
    } cases[] = {
        {"named once", {night}, QSize(20, 20)},
        {"named again", {night, mark}, QSize(20, 20)},
        {"named, then resized", {mark}, QSize(24, 16)},
        {"named twice, then resized", {mark, night}, QSize(30, 30)},
        {"named, asked for its drawing, named again", {night, QString(), mark}, QSize(20, 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* view = new ImageView(&window);
        view->setGeometry(10, 10, 20, 20);
        view->hide();
        for (const QString& name : c.names) {
            if (name.isEmpty())
                EXPECT_FALSE(view->image().isNull());  // asked while not shown
            else
                view->setImageNamed(name);
        }
        view->resize(c.after);
        view->show();
        auto* shownFirst = new ImageView(&window);
        shownFirst->setGeometry(40, 10, 20, 20);
        shownFirst->show();
        shownFirst->setImageNamed(c.names.last());
        shownFirst->resize(c.after);
        QCoreApplication::processEvents();
        EXPECT_EQ(view->imageName(), c.names.last());
        EXPECT_TRUE(view->image().toImage() ==
                    imageNamed(c.names.last(), QSize(20, 20), view->devicePixelRatioF()).toImage());
        EXPECT_TRUE(view->image().toImage() == shownFirst->image().toImage());
        EXPECT_TRUE(view->grab().toImage() == shownFirst->grab().toImage());
        delete view;
        delete shownFirst;
    }
}

// Painted with an opaque drawing first, then given another: what lies under the
// view shows through the new one as it did for a view that paints all of itself.
TEST(ImageView, ANewDrawingShowsWhatLiesUnderItAsBefore) {
    const QPixmap opaque = pattern(kDrawing.size(), true);
    const struct {
        const char* name;
        QPixmap next;
        QSize size;
    } cases[] = {
        {"a translucent drawing", pattern(kDrawing.size(), false), kDrawing.size()},
        {"an opaque drawing stretched", pattern(QSize(40, 30), true), kDrawing.size()},
        {"the view made larger", opaque, QSize(190, 150)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto change = [&](QWidget* v) {
            setDrawing(v, c.next);
            v->resize(c.size);
        };
        EXPECT_EQ(painted(true, opaque, Above::OpaqueChild, change),
                  painted(false, opaque, Above::OpaqueChild, change));
    }
}

// Painted again in a region of several rectangles (as where other views overlap
// it), the view draws each pixel of the region once and nothing outside it: the
// window shows what it shows with a view that paints its whole drawing with the
// region as its clip, for opaque and translucent drawings, at the view's size and
// stretched, with and without an opaque view above it.
TEST(ImageView, PaintsEachRectangleOfARegionOnce) {
    const QRect ring[] = {
        {20, 15, 140, 20}, {20, 35, 25, 80}, {135, 35, 25, 80}, {20, 115, 140, 20}};
    const struct {
        const char* name;
        QRegion region;
    } regions[] = {
        {"two rectangles apart", QRegion(5, 5, 40, 30) + QRegion(100, 90, 70, 45)},
        {"an L of two rectangles", QRegion(0, 0, 180, 30) + QRegion(0, 30, 50, 110)},
        {"a ring of four rectangles",
         [&] {
             QRegion r;
             for (const QRect& x : ring) r += x;
             return r;
         }()},
    };
    const struct {
        const char* name;
        QPixmap drawing;
    } drawings[] = {
        {"opaque", pattern(kDrawing.size(), true)},
        {"translucent", pattern(kDrawing.size(), false)},
        {"opaque, stretched", pattern(QSize(70, 50), true)},
        {"translucent, stretched", pattern(QSize(70, 50), false)},
    };
    for (Above above : {Above::Nothing, Above::OpaqueChild})
        for (const auto& d : drawings)
            for (const auto& r : regions) {
                SCOPED_TRACE(std::string(d.name) + ", " + r.name +
                             (above == Above::Nothing ? "" : ", under an opaque view"));
                const auto repaint = [&](QWidget* v) { v->repaint(r.region); };
                EXPECT_EQ(painted(true, d.drawing, above, repaint),
                          painted(false, d.drawing, above, repaint));
            }
}

// A click on an image goes to what lies under it while nothing inside the image
// takes clicks. A view inside it that does (however deep among plain views and
// other images, laid there before or after it shows) gets its own clicks; once
// that view is gone, clicks go through again.
TEST(ImageView, AClickReachesTheControlInsideItAndGoesThroughWhileThereIsNone) {
    struct Scene {
        QWidget window;
        QPushButton* under = nullptr;  // a button under the image
        ImageView* image = nullptr;
        QPushButton* inside = nullptr;  // a button inside the image, if any
    };
    const auto button = [](QWidget* parent) {
        auto* b = new QPushButton(QStringLiteral("In"), parent);
        b->setGeometry(10, 10, 40, 30);
        return b;
    };
    const auto image = [](QWidget* parent, const QRect& frame) {
        auto* v = new ImageView(parent);
        v->setGeometry(frame);
        v->setImage(pattern(frame.size(), false));
        return v;
    };
    const struct {
        const char* name;
        std::function<void(Scene&)> beforeShown, afterShown;
        bool clicksInside;  // the button inside gets the click, else the one under
    } cases[] = {
        {"labels only",
         [&](Scene& s) {
             new QLabel(QStringLiteral("Text"), s.image);
             new QLabel(QStringLiteral("More"), image(s.image, QRect(0, 0, 80, 40)));
         },
         {},
         false},
        {"a button", [&](Scene& s) { s.inside = button(s.image); }, {}, true},
        {"a button in a plain view",
         [&](Scene& s) { s.inside = button(new QWidget(new View(QRect(0, 0, 90, 90), s.image))); },
         {},
         true},
        {"a button in an image inside it",
         [&](Scene& s) { s.inside = button(image(s.image, QRect(0, 0, 90, 90))); },
         {},
         true},
        {"a button laid on it once it shows",
         {},
         [&](Scene& s) {
             s.inside = button(s.image);
             s.inside->show();
         },
         true},
        {"a button laid on a plain view in it once it shows",
         [](Scene& s) { new View(QRect(0, 0, 90, 90), s.image); },
         [&](Scene& s) {
             s.inside = button(s.image->findChild<View*>());
             s.inside->show();
         },
         true},
        {"a button taken away once it shows", [&](Scene& s) { s.inside = button(s.image); },
         [](Scene& s) {
             delete s.inside;
             s.inside = nullptr;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene s;
        s.window.resize(200, 160);
        s.under = new QPushButton(QStringLiteral("Under"), &s.window);
        s.under->setGeometry(10, 10, 180, 140);
        s.image = image(&s.window, QRect(20, 20, 160, 120));
        if (c.beforeShown) c.beforeShown(s);
        s.window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&s.window));
        if (c.afterShown) c.afterShown(s);
        QCoreApplication::processEvents();
        int inside = 0, under = 0;
        if (s.inside) QObject::connect(s.inside, &QPushButton::clicked, [&] { ++inside; });
        QObject::connect(s.under, &QPushButton::clicked, [&] { ++under; });
        // Where the button inside lies (or lay).
        const QPoint at = s.image->mapTo(&s.window, QPoint(30, 25));
        QPushButton* meant = c.clicksInside ? s.inside : s.under;
        ASSERT_NE(meant, nullptr);
        jltest::clickInWindow(meant, meant->mapFrom(&s.window, at));
        EXPECT_EQ(inside, c.clicksInside ? 1 : 0);
        EXPECT_EQ(under, c.clicksInside ? 0 : 1);
    }
}
