/*
 * Offers three map styles as table rows, checks the stored one and writes a pick to the user
 * defaults. A pick moves the checkmark on the cells in place, stores the row plus 1 and then calls
 * backToRoot on the target, so the new value is there to be read. The phone form also paints a
 * picture of the opener's screen curled up over the rows and dismisses itself after a pick; the
 * tablet form is the table alone.
 */
#include "mapselectview.h"

#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <functional>

#include "core/mapstyle.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/view.h"

namespace jl {
namespace {

// The order is tied to the stored value, which is the row plus 1: the second key, row 1, is stored
// as 2. Reordering the keys would change what an already stored number shows.
const char* const kRowKeys[] = {"Standard", "Satelite", "Hybrid"};

// The opener's page turned up over the rows: its upper part, curled along the
// bottom edge with the page's pale underside showing. A tap lays it back down.
class CurledPage : public QWidget {
public:
    CurledPage(QWidget* parent, std::function<void()> tapped)
        : QWidget(parent), tapped_(std::move(tapped)) {}
    void setPage(const QPixmap& page) {
        page_ = page;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (page_.isNull()) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // At 320 by 240 the fold runs from y 232 on the left edge to y 90 on the right, bent
        // towards the point 176, 185.
        const double w = width(), h = height();
        // The fold runs from low on the left to high on the right; below it the
        // page is lifted away, above it the lifted flap lies on the page.
        const QPointF left(0, h - 8), right(w, h - 150), bend(w * 0.55, h - 55);
        QPainterPath page;
        page.moveTo(0, 0);
        page.lineTo(w, 0);
        page.lineTo(right);
        page.quadTo(bend, left);
        page.closeSubpath();
        // The shadow the lifted page throws on what lies under it.
        QPainterPath shadow;
        // The band follows the fold to the right and comes back lower, by 15 points on the right
        // edge and 8 on the left.
        shadow.moveTo(left);
        shadow.quadTo(bend, right);
        shadow.lineTo(w, h - 135);
        shadow.quadTo(QPointF(w * 0.58, h - 40), QPointF(0, h));
        shadow.closeSubpath();
        p.fillPath(shadow, QColor(0, 0, 0, 45));
        p.save();
        // The clip is for the picture only. restore() drops it before the flap is drawn, or the
        // half of the flap's outline that falls outside the page would be cut off along the fold.
        p.setClipPath(page);
        p.drawPixmap(0, 0, page_);
        p.restore();
        QPainterPath flap;
        flap.moveTo(left);
        flap.quadTo(bend, right);
        flap.quadTo(QPointF(w * 0.42, h - 135), left);
        flap.closeSubpath();
        QLinearGradient shade(bend, QPointF(w * 0.42, h - 120));
        shade.setColorAt(0, QColor(252, 252, 252));
        shade.setColorAt(1, QColor(206, 208, 214));
        p.fillPath(flap, shade);
        p.setPen(QPen(QColor(0, 0, 0, 70), 1));
        p.drawPath(flap);
    }
    void mousePressEvent(QMouseEvent*) override {
        if (tapped_) tapped_();
    }

private:
    QPixmap page_;
    std::function<void()> tapped_;
};

}  // namespace

MapSelectView::MapSelectView(bool tablet, QObject* parent)
    : ui::ViewController(parent), tablet_(tablet) {}

void MapSelectView::setCoveredPage(const QPixmap& page) {
    // The picture is kept as well as passed on: before viewDidLoad() there is no page to give it
    // to, and viewDidLoad() takes it from here. The cast holds because page_ is set in one place,
    // to a CurledPage.
    coveredPage_ = page;
    if (page_) static_cast<CurledPage*>(page_.data())->setPage(page);
}

MapSelectView::~MapSelectView() {
    if (table_) {
        table_->setDataSource(nullptr);
        table_->setDelegate(nullptr);
    }
}

void MapSelectView::viewDidLoad() {
    if (tablet_) {
        // Comes before reloadData() below, whose rows read the stored style.
        storeDefaultMapStyleIfUnset(false);
        setPreferredSize(QSize(320, 416));
        table_ = new ui::TableView(QRect(0, 0, 320, 416), ui::TableView::Style::Grouped, view());
    } else {
        ui::setBackgroundColor(view(), ui::groupTableViewBackgroundColor());
        // Over the rows the map's page is turned up; a tap there lays it back down
        // without a new choice.
        page_ = new CurledPage(view(), [this] { dismissModalViewControllerAnimated(true); });
        page_->setGeometry(0, 0, 320, 240);
        if (!coveredPage_.isNull()) static_cast<CurledPage*>(page_.data())->setPage(coveredPage_);
        table_ = new ui::TableView(QRect(0, 240, 320, 240), ui::TableView::Style::Grouped, view());
        table_->setScrollEnabled(false);
    }
    // Both forms need these set before reloadData(), which gets its rows through them.
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->reloadData();
}

void SettingsMapIPad::viewWillAppear(bool animated) {
    MapSelectView::viewWillAppear(animated);
    setPreferredSize(contentSizeForViewInPopover());
}

ui::TableViewCell* MapSelectView::cellForRowAtIndexPath(ui::TableView* table,
                                                        const ui::IndexPath& path) {
    const QString ident = QStringLiteral("Cell");
    // A reused cell may still carry another row's mark and text, so both are set on each call,
    // including the cases of no mark and no text.
    ui::TableViewCell* cell = table->dequeueReusableCellWithIdentifier(ident);
    if (!cell) {
        cell = new ui::TableViewCell(ui::TableViewCell::Style::Default, ident);
        cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::Blue);
    }
    const int row = path.row;
    // A stored 2 checks row 1; a stored value outside 1 to 3 checks none of the rows.
    cell->setAccessoryType(storedMapStyleValue() == row + 1
                               ? ui::TableViewCell::AccessoryType::Checkmark
                               : ui::TableViewCell::AccessoryType::None);
    cell->textLabel()->setText(row >= 0 && row < 3 ? tr_(QString::fromLatin1(kRowKeys[row]))
                                                   : QString());
    return cell;
}

void MapSelectView::didSelectRowAtIndexPath(ui::TableView* table, const ui::IndexPath& path) {
    table->deselectRowAtIndexPath(path, true);
    // Read before the new value is written, since it tells which row loses its mark. With 1 stored
    // and row 2 picked, row 0 is cleared, row 2 is checked and 3 is stored.
    const qint64 stored = storedMapStyleValue();
    const int row = path.row;
    if (stored != row + 1) {
        // The row of the stored style: only a style the rows show has one.
        if (stored >= 1 && stored <= 3) {
            // Where the table gives no cell there is nothing to change; cellForRowAtIndexPath()
            // sets the right mark when that row is built.
            if (auto* old = table->cellForRowAtIndexPath({path.section, int(stored - 1)}))
                old->setAccessoryType(ui::TableViewCell::AccessoryType::None);
        }
        if (auto* cell = table->cellForRowAtIndexPath(path))
            cell->setAccessoryType(ui::TableViewCell::AccessoryType::Checkmark);
    }
    // Stored before the target is called, because the target reads it there. The direct connection
    // finishes that call before the phone form is dismissed. Picking the row already checked still
    // stores and still calls the target.
    UserDefaults::standard().setInteger(kSelectMapStyleKey, row + 1);
    if (target_) QMetaObject::invokeMethod(target_, "backToRoot", Qt::DirectConnection);
    if (!tablet_) dismissModalViewControllerAnimated(true);
}

QString MapSelectView::titleForHeaderInSection(ui::TableView*, int) {
    // The tablet takes the table's own title; the phone gives an empty one here and builds a label
    // in viewForHeaderInSection().
    return tablet_ ? tr_(QStringLiteral("Choose Map Style")) : QString();
}

QWidget* MapSelectView::viewForHeaderInSection(ui::TableView*, int) {
    if (tablet_) return nullptr;
    auto* header = new ui::View(QRect(0, 0, 320, 35));
    auto* label = new ui::Label(QRect(20, 5, 280, 30), header);
    label->setText(tr_(QStringLiteral("Choose Map Style")));
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setFontSize(16, true);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setShadow(Qt::white, QPoint(0, 1));
    return header;
}

QWidget* MapSelectView::viewForFooterInSection(ui::TableView*, int section) {
    if (section != 0) return nullptr;
    auto* footer = new ui::View(QRect(0, 0, 320, 35));
    auto* label = new ui::Label(QRect(20, 5, 280, 30), footer);
    label->setText(tr_(QStringLiteral("Maps displayed in the application are estimates")));
    label->setNumberOfLines(0);
    label->setFontSize(12);
    if (tablet_) {
        label->setTextColor(Qt::gray);
        label->setTextAlignment(ui::TextAlignment::Left);
    } else {
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setAdjustsFontSizeToFitWidth(true);
    }
    return footer;
}

double MapSelectView::heightForFooterInSection(ui::TableView*, int section) {
    // 35 is the height of the footer view built above. Tablet sections after the first have no
    // such view and keep a gap of 10.
    return tablet_ && section != 0 ? 10 : 35;
}

}  // namespace jl
