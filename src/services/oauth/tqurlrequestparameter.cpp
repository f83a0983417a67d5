/*
 * Turns request parameters into escaped query text and back, and supplies the URL builders and
 * host checks that go with them. Parsing comes in two forms: the dictionary keeps one value per
 * name, the parameter list keeps repeats, and the two URL builders inherit that difference.
 * Parsing decodes values and writing escapes them again, so callers hand over plain values, not
 * encoded ones.
 */
#include "tqurlrequestparameter.h"

#include <QStringList>

#include "platform/foundation/urlencode.h"

namespace jl {

int TQURLRequestParameter::compare(const TQURLRequestParameter& other) const {
    const int byName = name_.compare(other.name_);
    if (byName != 0) return byName;
    return value_.compare(other.value_);
}

QString TQURLRequestParameter::URLEncodedParameterString() const {
    // A null and an empty value both come out as "name=".
    return oauthurl::escape(name_) + QLatin1Char('=') +
           (value_.isNull() ? QString() : oauthurl::escape(value_));
}

QString TQURLRequestParameter::parameterStringForParameters(
    const QList<TQURLRequestParameter>& params) {
    QStringList parts;
    parts.reserve(params.size());
    for (const auto& p : params) parts << p.URLEncodedParameterString();
    return parts.join(QLatin1Char('&'));
}

QString TQURLRequestParameter::parameterStringForDictionary(const Dictionary& dict) {
    return parameterStringForParameters(parametersFromDictionary(dict));
}

QList<TQURLRequestParameter> TQURLRequestParameter::parametersFromDictionary(
    const Dictionary& dict) {
    QList<TQURLRequestParameter> out;
    for (const auto& [k, v] : dict) out.append({k, v});
    return out;
}

TQURLRequestParameter::Dictionary TQURLRequestParameter::parameterDictionaryFromString(
    const QString& text) {
    Dictionary out;
    if (text.isEmpty()) return out;
    for (const QString& pair : text.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const int eq = int(pair.indexOf(QLatin1Char('=')));
        const QString name = eq < 0 ? pair : pair.left(eq);
        // Splitting comes before decoding, so a "%26" inside a value does not end the pair. Only
        // the first "=" divides: "a=b=c" is name "a" with value "b=c". Without "=" the value is
        // null.
        const QString value = eq < 0 ? QString() : percentDecode(pair.mid(eq + 1));
        bool replaced = false;
        for (auto& entry : out)
            if (entry.first == name) {
                // A repeated name keeps its first place and takes the last value: "a=1&b=2&a=3"
                // gives a=3, b=2.
                entry.second = value;
                replaced = true;
                break;
            }
        if (!replaced) out.append({name, value});
    }
    return out;
}

QList<TQURLRequestParameter> TQURLRequestParameter::parametersFromString(const QString& text) {
    // Repeats are not merged here: "a=1&a=2" stays two parameters.
    QList<TQURLRequestParameter> out;
    if (text.isEmpty()) return out;
    for (const QString& pair : text.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const int eq = int(pair.indexOf(QLatin1Char('=')));
        out.append(
            {eq < 0 ? pair : pair.left(eq), eq < 0 ? QString() : percentDecode(pair.mid(eq + 1))});
    }
    return out;
}

QString dictionaryValue(const TQURLRequestParameter::Dictionary& dict, const QString& name) {
    for (const auto& [k, v] : dict)
        if (k == name) return v;
    // Null also comes back for a name that was parsed without "=", so isNull() does not tell that
    // from a missing name.
    return {};
}

namespace oauthurl {

QString escape(const QString& text) {
    // Qt leaves exactly the unreserved characters (letters, digits, "-._~") as they are.
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

QString absoluteNormalizedString(const QUrl& url) {
    QString s = url.toString(QUrl::FullyEncoded);
    // A bare host and the same host with "/" thus give one text, and so one signature.
    if (url.path().isEmpty() && !url.hasQuery()) s += QLatin1Char('/');
    return s;
}

QUrl urlByAddingParameterDictionary(const QUrl& url,
                                    const TQURLRequestParameter::Dictionary& dict) {
    if (dict.isEmpty()) return url;
    const QString text = url.toString(QUrl::FullyEncoded);
    if (!url.hasQuery())
        return QUrl(
            text + QLatin1Char('?') + TQURLRequestParameter::parameterStringForDictionary(dict),
            QUrl::StrictMode);
    // Merging needs the old query taken apart: "a=1&b=2" with b=9 and c=3 added gives
    // "a=1&b=2&c=3".
    auto merged =
        TQURLRequestParameter::parameterDictionaryFromString(url.query(QUrl::FullyEncoded));
    for (const auto& [k, v] : dict)
        if (dictionaryValue(merged, k).isNull()) merged.append({k, v});
    const QString base = text.left(text.indexOf(QLatin1Char('?')));
    return QUrl(
        base + QLatin1Char('?') + TQURLRequestParameter::parameterStringForDictionary(merged),
        QUrl::StrictMode);
}

QUrl urlByAddingParameters(const QUrl& url, const QList<TQURLRequestParameter>& params) {
    QList<TQURLRequestParameter> all =
        TQURLRequestParameter::parametersFromString(url.query(QUrl::FullyEncoded));
    all.append(params);
    const QString text = url.toString(QUrl::FullyEncoded);
    const int q = int(text.indexOf(QLatin1Char('?')));
    const QString base = q < 0 ? text : text.left(q);
    if (all.isEmpty()) return QUrl(base);
    return QUrl(base + QLatin1Char('?') + TQURLRequestParameter::parameterStringForParameters(all),
                QUrl::StrictMode);
}

bool isIPAddress(const QString& host) {
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    for (const QString& p : parts) {
        // At most three characters keep toInt() within 999, and the test against 127 refuses
        // digits of other scripts, which isDigit() accepts.
        if (p.isEmpty() || p.size() > 3) return false;
        for (QChar c : p)
            if (!c.isDigit() || c.unicode() > 127) return false;
        if (p.toInt() > 254) return false;
    }
    return true;
}

bool domainMatches(const QString& host, const QString& pattern) {
    if (host.isEmpty() || pattern.isEmpty()) return false;
    if (isIPAddress(host) && host == pattern) return true;
    // A longer host must end in the pattern: "maps.site" and ".site" meet at 4, and 4 + 5 is the
    // host's length, 9.
    if (host.size() > pattern.size()) {
        const int at = int(host.indexOf(pattern));
        return at >= 0 && at + pattern.size() == host.size();
    }
    // A pattern one character longer covers the bare domain: ".site" without its first character
    // is "site". Case is ignored here but not in the suffix test above.
    if (pattern.size() == host.size() + 1)
        return pattern.mid(1).compare(host, Qt::CaseInsensitive) == 0;
    return false;
}

}  // namespace oauthurl
}  // namespace jl
