/*
 * Builds the chrome pieces at fixed coordinates for a 320-point-wide screen and measures text for
 * callers. The header picture and the shadow strip both go through addImage, so neither takes
 * mouse events, and the empty-state line is an addLabel result with its own colour, shadow and
 * stacking.
 */
#include "screenkit/infochrome.h"

#include "platform/foundation/strings.h"
#include "platform/ui/imageview.h"

namespace jl::airport {

ui::View* addHeaderBackground(QWidget* parent) {
    auto* v = new ui::View(QRect(0, 0, 320, 55), parent);
    addImage(v, QRect(0, 0, 320, 55), QStringLiteral("airInfoTopbg.png"));
    return v;
}

QWidget* addShadowStrip(QWidget* parent) {
    // The strip starts at y 55, exactly where the 55-point header ends.
    return addImage(parent, QRect(0, 55, 320, 7), QStringLiteral("shadow.png"));
}

QWidget* addImage(QWidget* parent, const QRect& frame, const QString& name) {
    auto* image = new ui::ImageView(frame, name, parent);
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    return image;
}

ui::Label* addLabel(QWidget* parent, const QRect& frame, const QString& text, double size,
                    bool bold, ui::TextAlignment align) {
    auto* l = new ui::Label(frame, parent);
    l->setFontSize(size, bold);
    l->setTextAlignment(align);
    l->setText(text);
    return l;
}

ui::Label* addNoInfoLabel(QWidget* parent) {
    auto* l = addLabel(parent, QRect(20, 170, 280, 40), tr_(QStringLiteral("Noinfoavailable")), 18,
                       false, ui::TextAlignment::Center);
    l->setObjectName(QStringLiteral("Noinfoavailable"));
    l->setTextColor(Qt::darkGray);
    l->setShadow(Qt::white, QPoint(1, 1));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Raises it only above siblings that exist now; widgets added to the parent later stack over
    // it.
    l->raise();
    return l;
}

int textHeight(const QString& text, double size, int width, int maxHeight) {
    // Empty text takes no room; otherwise a measured 90 with a maxHeight of 60 gives 60.
    if (text.isEmpty()) return 0;
    return std::min(maxHeight, ui::sizeWithFont(text, ui::systemFont(size), width).height());
}

}  // namespace jl::airport
