#include "view.h"

#include "image.h"

#include <fontconfig/fontconfig.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace jl::ui {

namespace {
// The views' tags, by view: a lookup here costs a hash probe, where a dynamic
// property is looked for first among the class's declared properties by name
// (some 75 names for a label), and cells' fills look up tags hundreds of times.
// A view leaves when it is destroyed.
QHash<const QObject*, int>& tags() {
    static auto* const all = new QHash<const QObject*, int>;  // outlives every view
    return *all;
}
}  // namespace

void setTag(QObject* view, int t) {
    auto it = tags().find(view);
    if (it != tags().end()) {
        *it = t;
        return;
    }
    tags().insert(view, t);
    QObject::connect(view, &QObject::destroyed, [view] { tags().remove(view); });
}

int tag(const QObject* view) { return tags().value(view, 0); }

QWidget* viewWithTag(QWidget* root, int t) {
    if (!root) return nullptr;
    if (tag(root) == t) return root;
    for (QObject* child : root->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (!w) continue;
        if (QWidget* found = viewWithTag(w, t)) return found;
    }
    return nullptr;
}

void setBackgroundColor(QWidget* view, const QColor& color) {
    QPalette p = view->palette();
    p.setColor(QPalette::Window, color);
    view->setPalette(p);
    view->setAutoFillBackground(color.alpha() > 0);
}

QColor backgroundColor(const QWidget* view) {
    return view->autoFillBackground() ? view->palette().color(QPalette::Window) : QColor();
}

void View::addSubview(QWidget* child) {
    child->setParent(this);
    child->show();
}

QFont systemFont(double points, bool bold) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(std::max(1, int(points + 0.5)));
    f.setBold(bold);
    // The phone draws its letters as designed, not fitted to the pixel grid; this
    // also spares running each font's hinting program for every size and glyph.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void useSystemFont() { QApplication::setFont(systemFont(kDefaultFontPixels)); }

bool useOwnFontConfiguration(const QString& file) {
    if (qEnvironmentVariableIsSet("FONTCONFIG_FILE") ||
        qEnvironmentVariableIsSet("FONTCONFIG_PATH"))
        return false;
    if (!QFileInfo(file).isFile()) return false;
    // Made the current configuration before anything asks fontconfig for one, so
    // that its first use takes this one instead of loading the system's.
    FcConfig* config = FcConfigCreate();
    if (!config) return false;
    const QByteArray path = QFile::encodeName(file);
    const bool ok =
        FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(path.constData()), FcTrue) &&
        FcConfigBuildFonts(config) && FcConfigSetCurrent(config);
    FcConfigDestroy(config);  // the current configuration holds a reference of its own
    return ok;
}

QSize sizeWithFont(const QString& text, const QFont& font, int maxWidth) {
    QFontMetrics fm(font);
    if (maxWidth <= 0) return fm.size(Qt::TextSingleLine, text);
    return fm.boundingRect(QRect(0, 0, maxWidth, 100000), Qt::TextWordWrap, text).size();
}

Label::Label(QWidget* parent) : QLabel(parent) {
    // Labels show what answers, peers and users wrote: as the characters they are,
    // never laid out as markup (a tag would fetch a picture, nested tables would
    // take the layout minutes).
    setTextFormat(Qt::PlainText);
    setFont(systemFont(baseSize_, bold_));
    applyColor();
    setAttribute(Qt::WA_TranslucentBackground);
}

Label::Label(const QRect& frame, QWidget* parent) : Label(parent) { setGeometry(frame); }

Label::Label(const QRect& frame, double points, bool bold, const QColor& colour, QWidget* parent)
    : QLabel(parent), textColor_(colour), baseSize_(points), bold_(bold) {
    setTextFormat(Qt::PlainText);
    setFont(systemFont(baseSize_, bold_));
    applyColor();
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(frame);
}

void Label::setTextAlignment(TextAlignment a) {
    Qt::Alignment h = a == TextAlignment::Left     ? Qt::AlignLeft
                      : a == TextAlignment::Center ? Qt::AlignHCenter
                                                   : Qt::AlignRight;
    setAlignment(h | Qt::AlignVCenter);
}

void Label::setTextColor(const QColor& c) {
    textColor_ = c;
    applyColor();
}

void Label::setHighlightedTextColor(const QColor& c) {
    highlightedColor_ = c;
    applyColor();
}

void Label::setHighlighted(bool on) {
    if (highlighted_ == on) return;
    highlighted_ = on;
    applyColor();
}

void Label::applyColor() {
    const QBrush wanted(highlighted_ ? highlightedColor_ : textColor_);
    // Where the label's own palette already holds that colour in every group,
    // setting it again would leave the palette as it is: a cell's fill sets the
    // colours its labels mostly have, and each palette set costs a palette resolve.
    const QPalette& now = palette();
    bool held = testAttribute(Qt::WA_SetPalette);
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        held = held && now.isBrushSet(group, QPalette::WindowText) &&
               now.brush(group, QPalette::WindowText) == wanted;
    if (held) return;
    QPalette p = now;
    p.setBrush(QPalette::WindowText, wanted);
    setPalette(p);
}

void Label::setFontSize(double points, bool bold) {
    baseSize_ = points;
    bold_ = bold;
    setFont(systemFont(points, bold));
    fitFont();
}

void Label::setShadow(const QColor& color, const QPoint& offset) {
    shadowColor_ = color;
    shadowOffset_ = offset;
    update();
}

void Label::setNumberOfLines(int n) { setWordWrap(n != 1); }

void Label::setAdjustsFontSizeToFitWidth(bool on, double minimumSize) {
    shrink_ = on;
    minimumSize_ = minimumSize;
    fitFont();
}

void Label::setText(const QString& text) {
    QLabel::setText(text);
    fitFont();
}

void Label::resizeEvent(QResizeEvent* e) {
    QLabel::resizeEvent(e);
    fitFont();
}

namespace {

// Texts that QPainter::drawText lays out as one plain line when not wrapped: no
// line breaks, tabs or length variants, written left to right, in a font of a
// pixel size with no lines drawn over its text.
bool laysOutAsOneLine(const QFont& font, const QString& text) {
    if (text.isEmpty() || font.pixelSize() <= 0 || font.underline() || font.overline() ||
        font.strikeOut())
        return false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n' || u == u'\r' || u == u'\t' || u == 0x9c || u == QChar::LineSeparator ||
            u == QChar::ParagraphSeparator)
            return false;
    }
    return !text.isRightToLeft();
}

// Such a text laid out in its font as QPainter::drawText lays it out (left to
// right, one line as wide as it needs, at the top left), kept per font and text:
// laying out shapes the text, and the labels measure a text (fitting, eliding,
// narrowing) and then draw it, rows repeat the same texts in the same fonts, and
// a screen built again shows them again. Its advance is what
// QFontMetricsF::horizontalAdvance answers for the text.
const QTextLayout* keptLine(const QFont& font, const QString& text) {
    if (!laysOutAsOneLine(font, text)) return nullptr;
    static QHash<std::pair<QFont, QString>, std::shared_ptr<QTextLayout>> kept;
    auto key = std::make_pair(font, text);
    if (auto it = kept.constFind(key); it != kept.constEnd()) return it->get();
    if (kept.size() >= 4096) kept.clear();
    auto layout = std::make_shared<QTextLayout>(text, font);
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout->endLayout();
    return kept.insert(std::move(key), std::move(layout))->get();
}

// Draws a kept line where QPainter::drawText(rect, flags, text) draws that text
// (flags of alignment only): placed by the alignment, clipped to `rect` when it
// reaches out of it, in the painter's pen.
void drawLine(QPainter& p, const QTextLayout& layout, const QRect& rect, int flags) {
    const QTextLine line = layout.lineAt(0);
    const QRectF r(rect);
    const qreal height = line.ascent() + line.descent(), width = line.naturalTextWidth();
    qreal yoff = 0, xoff = 0;
    if (flags & Qt::AlignBottom)
        yoff = r.height() - height;
    else if (flags & Qt::AlignVCenter)
        yoff = (r.height() - height) / 2;
    if (flags & Qt::AlignRight)
        xoff = r.width() - width;
    else if (flags & Qt::AlignHCenter)
        xoff = (r.width() - width) / 2;
    const bool clip = !r.contains(QRectF(r.x() + xoff, r.y() + yoff, width, height));
    if (clip) {
        p.save();
        p.setClipRect(r, Qt::IntersectClip);
    }
    const qreal advance = line.horizontalAdvance();
    xoff = 0;
    if (flags & Qt::AlignRight)
        xoff = r.width() - advance;
    else if (flags & Qt::AlignHCenter)
        xoff = (r.width() - advance) / 2;
    line.draw(&p, QPointF(r.x() + xoff, r.y() + yoff));
    if (clip) p.restore();
}

// Flags drawLine places text by.
bool placesByAlignmentOnly(int flags) {
    return !(flags & ~int(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)) &&
           !(flags & (Qt::AlignJustify | Qt::AlignAbsolute));
}

// How wide `text` is on one line in `font` (QFontMetricsF::horizontalAdvance),
// kept per font and text: measuring shapes the text, and a screen built again (a
// turn builds the detail screen's labels anew) measures the same texts in the
// same fonts. Texts with a line separator or a length variant mark are measured
// by Qt in parts and are not kept.
std::optional<qreal> advanceOf(const QFont& font, const QString& text) {
    if (const QTextLayout* line = keptLine(font, text)) return line->lineAt(0).horizontalAdvance();
    if (text.contains(QChar::LineSeparator) || text.contains(QChar(0x9c))) return std::nullopt;
    static QHash<std::pair<QFont, QString>, qreal> kept;
    auto key = std::make_pair(font, text);
    if (auto it = kept.constFind(key); it != kept.constEnd()) return *it;
    if (kept.size() >= 4096) kept.clear();
    const qreal advance = QFontMetricsF(font).horizontalAdvance(text);
    kept.insert(std::move(key), advance);
    return advance;
}

}  // namespace

int textWidth(const QFont& font, const QString& text) {
    const auto advance = advanceOf(font, text);
    return advance ? qRound(*advance) : QFontMetrics(font).horizontalAdvance(text);
}

QString Label::displayedText() const {
    const QString t = text();
    if (wordWrap() || t.contains(QLatin1Char('\n')) ||
        (textFormat() != Qt::PlainText && Qt::mightBeRichText(t)))
        return t;
    // One line that does not fit ends in an ellipsis, at a letter's edge; one no
    // wider than the label is shown whole (the test Qt's eliding makes first).
    const int width = contentsRect().width();
    if (const auto advance = advanceOf(font(), t); advance && *advance <= width) return t;
    return QFontMetrics(font()).elidedText(t, Qt::ElideRight, width);
}

bool Label::paintsAsPlainLabel() const {
    // QLabel draws plain text through its style's drawItemText into its contents
    // rectangle, which is the label's own without a frame, margin or indent.
    return !wordWrap() && margin() == 0 && indent() <= 0 && frameWidth() == 0 && !buddy() &&
           isEnabled() &&
           !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard)) &&
           qstrcmp(style()->metaObject()->className(), "QFusionStyle") == 0;
}

void Label::paintEvent(QPaintEvent* e) {
    const QString t = text();
    const bool plain = !(textFormat() != Qt::PlainText && Qt::mightBeRichText(t));
    const QString shown = displayedText();
    if ((shown == t && !shadowColor_.isValid()) || !plain || t.isEmpty()) {
        // What QLabel draws for a plain text on one line, from the kept line.
        const bool plainToQLabel = textFormat() == Qt::PlainText ||
                                   (textFormat() == Qt::AutoText && !Qt::mightBeRichText(t));
        const QTextLayout* line =
            shown == t && !shadowColor_.isValid() && plainToQLabel && paintsAsPlainLabel()
                ? keptLine(font(), t)
                : nullptr;
        const int flags = int(alignment());
        if (!line || !placesByAlignmentOnly(flags)) {
            QLabel::paintEvent(e);
            return;
        }
        QPainter p(this);
        QStyleOption option;
        option.initFrom(this);
        p.setPen(QPen(option.palette.brush(foregroundRole()), p.pen().widthF()));
        drawLine(p, *line, contentsRect(), flags);
        return;
    }
    // The shadow is the text once more in its colour under the text, drawn here:
    // a graphics effect would render the label offscreen on every paint.
    QPainter p(this);
    p.setFont(font());
    const QRect r = contentsRect();
    const int flags = int(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    const QTextLayout* line = placesByAlignmentOnly(flags) && p.layoutDirection() == Qt::LeftToRight
                                  ? keptLine(p.font(), shown)
                                  : nullptr;
    const auto draw = [&](const QRect& at) {
        if (line)
            drawLine(p, *line, at, flags);
        else
            p.drawText(at, flags, shown);
    };
    if (shadowColor_.isValid()) {
        p.setPen(shadowColor_);
        draw(r.translated(shadowOffset_));
    }
    p.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    draw(r);
}

void Label::fitFont() {
    if (!shrink_ || width() <= 0) return;
    // A label made, given its text and shown is asked for the same fit again (its
    // shrinking, then its first resize): the font found then still holds.
    const QString t = text();
    if (fit_.width == width() && fit_.base == baseSize_ && fit_.minimum == minimumSize_ &&
        fit_.bold == bold_ && fit_.text == t && fit_.font == font())
        return;
    // The largest size, half a point at a time down from the base, at which the
    // text is narrower than the label (a text exactly as wide is still elided when
    // painted), or the first size at or below the minimum.
    double size = baseSize_;
    QFont f = systemFont(size, bold_);
    const int room = width();
    const int full = textWidth(f, t);
    if (size > minimumSize_ && full >= room) {
        const auto wideAt = [&](double s) { return textWidth(systemFont(s, bold_), t) >= room; };
        // A text's width grows with its size, near enough in proportion: the search
        // starts at the size the base's width points to and goes down, or up while
        // the next size is still narrow, instead of trying every size from the base
        // (each a font loaded the first time it is used).
        const double lowest = baseSize_ - 0.5 * std::ceil((baseSize_ - minimumSize_) / 0.5);
        const double guess = baseSize_ * (room - 1) / full;
        size = std::clamp(baseSize_ - 0.5 * std::ceil((baseSize_ - guess) / 0.5), lowest,
                          baseSize_ - 0.5);
        if (wideAt(size)) {
            while (size > minimumSize_ && wideAt(size)) size -= 0.5;
        } else {
            while (size + 0.5 < baseSize_ && !wideAt(size + 0.5)) size += 0.5;
        }
        f = systemFont(size, bold_);
    }
    if (f != font()) setFont(f);
    fit_ = {t, width(), baseSize_, minimumSize_, bold_, font()};
}

Button::Button(Type type, QWidget* parent) : QPushButton(parent), type_(type) {
    setFont(systemFont(15, true));
    if (type_ == Type::Custom) setFlat(true);
}

void Button::setImage(const QString& resourceName) {
    QIcon icon(resourceName);
    setIcon(icon);
    if (!size().isEmpty()) setIconSize(size());
}

void Button::setBackgroundImage(const QString& imageName, bool highlighted) {
    (highlighted ? backgroundHighlighted_ : backgroundNormal_) = imageName;
    update();
}

void Button::paintEvent(QPaintEvent* e) {
    if (backgroundNormal_.isEmpty() && backgroundHighlighted_.isEmpty()) {
        QPushButton::paintEvent(e);
        return;
    }
    QPainter p(this);
    const QString name =
        isDown() && !backgroundHighlighted_.isEmpty() ? backgroundHighlighted_ : backgroundNormal_;
    const QPixmap bg = imageNamed(name, size(), devicePixelRatioF());
    if (!bg.isNull()) drawPixmapAt(p, rect(), bg);
    p.setFont(font());
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(rect(), Qt::AlignCenter, text());
}

void Button::setTitleColor(const QColor& c) {
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, c);
    setPalette(p);
}

void Button::addTarget(std::function<void()> action) {
    connect(this, &QPushButton::clicked, this, [action] { action(); });
}

}  // namespace jl::ui
