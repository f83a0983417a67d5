#include "core/contactlinks.h"

#include <QRegularExpression>

namespace jl::links {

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
    url.setPath(dial, QUrl::DecodedMode);
    return url;
}

std::optional<QUrl> dialDigitsURL(const QString& number) {
    QString dial;
    bool digit = false;
    for (const QChar c : number) {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9') digit = true;
        if ((u >= '0' && u <= '9') || u == '+' || u == '*' || u == '#' || u == ',') dial += c;
    }
    if (!digit) return std::nullopt;
    const QUrl url(QStringLiteral("tel://") + dial, QUrl::StrictMode);
    if (url.isValid() && url.host() == dial) return url;
    QUrl tel;
    tel.setScheme(QStringLiteral("tel"));
    tel.setPath(dial, QUrl::DecodedMode);
    return tel;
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

}  // namespace jl::links
