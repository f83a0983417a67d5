/*
 * Builds the header, shadow, picture and label pieces that information screens lay over their
 * views, and turns phone and web texts into URLs, or into nothing when they do not qualify. The
 * builders hand each widget to its parent, which then owns it; the header pieces sit at fixed
 * places in a layout 320 wide.
 */
#include "airport/infochrome.h"

#include <QRegularExpression>

#include "platform/foundation/strings.h"
#include "platform/ui/imageview.h"

namespace jl::airport {

ui::View* addHeaderBackground(QWidget* parent) {
    auto* v = new ui::View(QRect(0, 0, 320, 55), parent);
    addImage(v, QRect(0, 0, 320, 55), QStringLiteral("airInfoTopbg.png"));
    return v;
}

QWidget* addShadowStrip(QWidget* parent) {
    return addImage(parent, QRect(0, 55, 320, 7), QStringLiteral("shadow.png"));
}

QWidget* addImage(QWidget* parent, const QRect& frame, const QString& name) {
    auto* image = new ui::ImageView(frame, name, parent);
    // Touches pass through to the view beneath, so a decorative picture laid over a table does not
    // block it.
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
    l->raise();
    return l;
}

// Height of the wrapped text at this width, at most maxHeight; an empty text takes no room at all.
int textHeight(const QString& text, double size, int width, int maxHeight) {
    if (text.isEmpty()) return 0;
    return std::min(maxHeight, ui::sizeWithFont(text, ui::systemFont(size), width).height());
}

// Keeps digits and dialling signs and drops the rest, so "+1 (23) 45" becomes "+1(23)45". A text
// without a single digit gives none.
std::optional<QUrl> telephoneURL(const QString& number) {
    QString dial;
    bool digit = false;
    for (const QChar c : number) {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9') digit = true;
        if ((u >= '0' && u <= '9') || u == '+' || u == '*' || u == '#' || u == ',' || u == ';' ||
            u == '(' || u == ')' || u == '-' || u == '.')
            dial += c;
    }
    if (!digit) return std::nullopt;
    QUrl url;
    url.setScheme(QStringLiteral("tel"));
    // Decoded mode lets a # in the number be escaped instead of starting a fragment.
    url.setPath(dial, QUrl::DecodedMode);
    return url;
}

std::optional<QUrl> webURL(const QString& value) {
    const QString v = value.trimmed();
    if (v.isEmpty()) return std::nullopt;
    // A scheme is letters, digits and + - . before the first colon, without a
    // dot of a host name ("www.example.com:8080" has none).
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+\\-]*):"));
    const auto m = scheme.match(v);
    QUrl url;
    const QString rest = m.hasMatch() ? v.mid(m.capturedLength()) : QString();
    const bool port = !rest.isEmpty() && rest.front().isDigit();  // "localhost:8080"
    if (m.hasMatch() && !port) {
        const QString s = m.captured(1).toLower();
        if (s != QLatin1String("http") && s != QLatin1String("https")) return std::nullopt;
        url = QUrl(v, QUrl::TolerantMode);
    } else {
        url = QUrl(QStringLiteral("http://") + v, QUrl::TolerantMode);
    }
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    return url;
}

}  // namespace jl::airport
