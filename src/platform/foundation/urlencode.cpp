/*
 * Percent-encodes and decodes single values and joins encoded pairs into a query text, escaping
 * the UTF-8 bytes rather than the characters.
 */
#include "urlencode.h"

#include <QByteArray>

namespace jl {

QString percentEncode(const QString& value) {
    return QString::fromLatin1(value.toUtf8().toPercentEncoding(QByteArray(), QByteArray("~")));
}

QString percentDecode(const QString& value) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(value.toLatin1()));
}

QueryBuilder::QueryBuilder(QByteArray keep) {
    for (char c : keep)
        if (c != '&' && c != '=' && c != '#' && c != '+' && c != '%') keep_.append(c);
}

// The separator goes in front of every pair but the first: ("a", "1 2") and then ("b", "&") give
// a=1%202&b=%26.
QueryBuilder& QueryBuilder::add(const QString& key, const QString& value) {
    if (!text_.isEmpty()) text_ += QLatin1Char('&');
    text_ += QString::fromLatin1(key.toUtf8().toPercentEncoding(keep_));
    text_ += QLatin1Char('=');
    text_ += QString::fromLatin1(value.toUtf8().toPercentEncoding(keep_));
    return *this;
}

}  // namespace jl
