#include "core/contactlinks.h"

#include <QRegularExpression>
#include <algorithm>

namespace jl::links {

namespace {

// The keypad digit of a Latin letter (ITU E.161), or 0 for anything else.
char keypadDigit(char16_t c) {
    static const char digits[] = "22233344455566677778889999";  // A to Z
    if (c >= 'a' && c <= 'z') c = char16_t(c - 'a' + 'A');
    return c >= 'A' && c <= 'Z' ? digits[c - 'A'] : 0;
}

bool isLetter(char16_t c) { return keypadDigit(c) != 0; }

// A number has at least this many digits before a word after it can be a label
// rather than letters that spell the rest of it ("1 800 fly delta").
constexpr int kWholeNumberDigits = 7;

// The number without the label written after it: a bracketed part at its end
// that holds no digit ("555 1234 (main)"), and words of letters alone after a
// whole number ("555 1234 main"). None when a word of letters has digits after
// it: no one number can be told ("911 or 112").
std::optional<QString> withoutLabel(QString main) {
    static const QRegularExpression bracketed(
        QStringLiteral("\\s*\\([^()0-9]*[A-Za-z][^()0-9]*\\)$"));
    if (const auto m = bracketed.match(main); m.hasMatch() && m.capturedStart() > 0)
        main.truncate(m.capturedStart());
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = main.split(blanks, Qt::SkipEmptyParts);
    int digits = 0;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words[i];
        const bool letters =
            std::all_of(w.begin(), w.end(), [](QChar c) { return isLetter(c.unicode()); });
        if (!letters) {
            digits += int(std::count_if(w.begin(), w.end(), [](QChar c) { return c.isDigit(); }));
            continue;
        }
        for (qsizetype j = i + 1; j < words.size(); ++j)
            if (std::any_of(words[j].begin(), words[j].end(), [](QChar c) { return c.isDigit(); }))
                return std::nullopt;  // a word between numbers: "or", "and"
        if (digits >= kWholeNumberDigits) return words.mid(0, i).join(QLatin1Char(' '));
        return main;
    }
    return main;
}

}  // namespace

std::optional<QUrl> telephoneURL(const QString& number) {
    QString main = number.trimmed();
    // An extension after the number: its mark starts a word and only its digits follow.
    static const QRegularExpression extension(
        QStringLiteral("^(.*[^A-Za-z])(?:ext\\.?|x)\\s*([0-9]+)$"),
        QRegularExpression::CaseInsensitiveOption);
    QString ext;
    if (const auto m = extension.match(main); m.hasMatch()) {
        main = m.captured(1);
        ext = m.captured(2);
    }
    // A mark left standing (no digits, or more than digits after it) is no number.
    static const QRegularExpression mark(QStringLiteral("(?:^|[^A-Za-z])(?:ext|x)(?:[^A-Za-z]|$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    if (mark.match(main).hasMatch()) return std::nullopt;
    if (const auto number = withoutLabel(main))
        main = *number;
    else
        return std::nullopt;

    QString dial;
    int digits = 0;
    for (const QChar c : main) {
        const char16_t u = c.unicode();
        if (c.isSpace()) continue;
        if (u >= '0' && u <= '9') {
            dial += c;
            ++digits;
        } else if (isLetter(u)) {
            if (!digits) return std::nullopt;  // a word, not a number that spells one
            dial += QLatin1Char(keypadDigit(u));
            ++digits;
        } else if (u == '+') {
            if (!dial.isEmpty()) return std::nullopt;
            dial += c;
        } else if (u == '(' || u == ')' || u == '-' || u == '.' || u == '*' || u == '#') {
            dial += c;
        } else {
            return std::nullopt;
        }
    }
    if (!digits || digits > 15) return std::nullopt;
    if (!ext.isEmpty()) dial += QStringLiteral(";ext=") + ext;
    QUrl url;
    url.setScheme(QStringLiteral("tel"));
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

}  // namespace jl::links
