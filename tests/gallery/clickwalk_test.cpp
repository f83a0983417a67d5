// Every screen of the gallery, both families, made as the screenshot tool makes it
// (tools/screenshots): a person's click at the middle of each control on show
// reaches that control, or lands on what covers it on purpose.
//
// The controls: buttons of every kind (QAbstractButton: the bars' and toolbars'
// buttons, the clear buttons over cards, a row's accessory), the rows of tables
// (TableViewCell), each segment of a segmented control, switches, text fields and
// text views, pickers and maps. "On show": shown, and the point inside every view
// around it (a row scrolled out of its table is not on show). A control under a
// view that paints all of itself over the point (another screen, a bar) cannot be
// seen there, and what an alert box, an action sheet or a popover leaves outside
// it takes no click until it closes: neither is clicked. A control that can be
// seen and that a click does not reach fails the walk, unless it is listed below
// with the reason.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/mapview/mapview.h"
#include "platform/ui/alertview.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/pickerview.h"
#include "platform/ui/popover.h"
#include "platform/ui/segmentedcontrol.h"
#include "platform/ui/switch.h"
#include "platform/ui/tableview.h"
#include "shots.h"
#include "support/widgetclicks.h"

namespace {

// Controls a click misses on purpose, each with the reason. `shot`, `control` and
// `landsOn` are patterns: the shot's name, the control and the view the click
// lands on as the walk names them.
struct Covered {
    const char* shot;
    const char* control;
    const char* landsOn;
    const char* reason;
};
const Covered kCovered[] = {
    {"^tablet-JetloreDetails", "^jl::map::MapView", "'fullMapButton'",
     "the route map of the detail screen's map card is a picture of the route: the clear "
     "button laid over the whole card takes its clicks and opens the full map"},
};

struct Target {
    QWidget* control;
    QPoint at;  // in the control
    QString what;
};

// The part of `w` (in its own coordinates) inside every view around it.
QRect shownPart(const QWidget* w) {
    QRect r = w->rect();
    QPoint origin;  // w's origin in the coordinates of the view reached so far
    for (const QWidget* v = w; !v->isWindow(); v = v->parentWidget()) {
        origin += v->pos();
        r &= v->parentWidget()->rect().translated(-origin);
    }
    return r;
}

QString describe(const QWidget* w) {
    QString out = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) out += QStringLiteral(" '%1'").arg(w->objectName());
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        if (!b->text().isEmpty()) out += QStringLiteral(" \"%1\"").arg(b->text());
    return out;
}

// Where a person clicks `control`: the middle of it, or of the part of it on show.
void addTarget(QList<Target>& out, QWidget* control, const QRect& area, const QString& what) {
    const QRect shown = shownPart(control) & area;
    if (shown.isEmpty()) return;
    const QPoint middle = area.center();
    out.append({control, shown.contains(middle) ? middle : shown.center(), what});
}

QList<Target> targets(QWidget* window) {
    QList<Target> out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow()) continue;
        if (auto* seg = qobject_cast<jl::ui::SegmentedControl*>(w)) {
            for (int i = 0; i < seg->numberOfSegments(); ++i)
                addTarget(
                    out, seg, seg->rectForSegment(i),
                    describe(seg) +
                        QStringLiteral(" segment \"%1\"").arg(seg->titleForSegmentAtIndex(i)));
        } else if (auto* cell = qobject_cast<jl::ui::TableViewCell*>(w)) {
            QString what = describe(cell);
            for (QWidget* p = cell->parentWidget(); p; p = p->parentWidget())
                if (auto* table = qobject_cast<jl::ui::TableView*>(p)) {
                    const jl::ui::IndexPath i = table->indexPathForCell(cell);
                    what += QStringLiteral(" row %1/%2").arg(i.section).arg(i.row);
                    break;
                }
            addTarget(out, cell, cell->rect(), what);
        } else if (qobject_cast<QAbstractButton*>(w) || qobject_cast<jl::ui::Switch*>(w) ||
                   qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
                   qobject_cast<jl::ui::PickerView*>(w) || qobject_cast<jl::ui::DatePicker*>(w) ||
                   qobject_cast<jl::map::MapView*>(w)) {
            addTarget(out, w, w->rect(), describe(w));
        }
    }
    return out;
}

// Whether `w` paints every pixel of its rectangle.
bool coversItself(const QWidget* w) {
    if (w->testAttribute(Qt::WA_OpaquePaintEvent)) return true;
    if (!w->autoFillBackground()) return false;
    const QBrush& b = w->palette().brush(w->backgroundRole());
    return b.style() != Qt::NoBrush && b.isOpaque();
}

// Whether `hit`, which a click meant for `control` reaches, hides the control
// there: it or a view around it, on the way up to the first view that also holds
// the control, paints all of itself.
bool hides(const QWidget* hit, const QWidget* control) {
    for (const QWidget* v = hit; v && !v->isAncestorOf(control) && v != control;
         v = v->parentWidget())
        if (coversItself(v)) return true;
    return false;
}

// The layers of the boxes and popovers on show that take every click outside them.
QList<const QWidget*> modalLayers() {
    QList<const QWidget*> out;
    for (jl::ui::AlertView* box : jl::ui::AlertView::visibleAlerts())
        if (box->overlay()) out << box->overlay();
    for (jl::ui::PopoverController* popover : jl::ui::PopoverController::visiblePopovers())
        if (popover->panel() && popover->panel()->parentWidget())
            out << popover->panel()->parentWidget();
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QWidget* sheet : top->findChildren<QWidget*>(QStringLiteral("ActionSheet")))
            if (sheet->isVisible() && sheet->parentWidget()) out << sheet->parentWidget();
    return out;
}

// Whether `hit` lies in a layer that takes the clicks outside a box or popover
// while `control` lies outside it.
bool outsideModal(const QWidget* hit, const QWidget* control) {
    for (const QWidget* layer : modalLayers())
        if ((layer == hit || layer->isAncestorOf(hit)) && !layer->isAncestorOf(control))
            return true;
    return false;
}

bool coveredOnPurpose(const QString& shot, const QString& control, const QString& landsOn) {
    const auto matches = [](const char* pattern, const QString& text) {
        return QRegularExpression(QString::fromLatin1(pattern)).match(text).hasMatch();
    };
    for (const Covered& c : kCovered)
        if (matches(c.shot, shot) && matches(c.control, control) && matches(c.landsOn, landsOn))
            return true;
    return false;
}

std::vector<std::string> shotNames() {
    std::vector<std::string> out;
    for (const auto& s : jl::shots::registry()) out.push_back(s.name.toStdString());
    std::sort(out.begin(), out.end());
    return out;
}

class GalleryClicks : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        // The gallery's device is set to US English, as the tool sets it.
        saved_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

}  // namespace

TEST_P(GalleryClicks, AClickAtTheMiddleOfEachControlOnShowReachesIt) {
    const QString name = QString::fromStdString(GetParam());
    const jl::shots::Shot* shot = nullptr;
    for (const auto& s : jl::shots::registry())
        if (s.name == name) shot = &s;
    ASSERT_NE(shot, nullptr);
    jl::shots::Env env(name.section(QLatin1Char('-'), 0, 0), shot->systemVersion);
    QWidget* made = shot->make(env);
    ASSERT_NE(made, nullptr) << "the shot could not be made";
    jl::shots::Env::settle();

    QStringList missed;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible()) continue;
        for (const Target& t : targets(window)) {
            if (jltest::clickReaches(t.control, t.at)) continue;
            const QWidget* hit = jltest::widgetHitAt(t.control, t.at);
            if (hides(hit, t.control) || outsideModal(hit, t.control) ||
                coveredOnPurpose(name, t.what, describe(hit)))
                continue;
            missed << QStringLiteral("%1 at (%2,%3) lands on %4")
                          .arg(t.what)
                          .arg(t.at.x())
                          .arg(t.at.y())
                          .arg(describe(hit));
        }
    }
    EXPECT_TRUE(missed.isEmpty()) << missed.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Gallery, GalleryClicks, ::testing::ValuesIn(shotNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string out = info.param;
                             for (char& c : out)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return out;
                         });
