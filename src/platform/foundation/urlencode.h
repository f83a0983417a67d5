#pragma once
#include <QByteArray>
#include <QString>

namespace jl {

// Percent-encodes one value for a URL query or path segment. Letters, digits and
// "-._~" stay as they are, so codes, numbers and dates encode to themselves;
// everything else (including "&", "=", "#", "+", "/", spaces) is escaped as UTF-8.
QString percentEncode(const QString& value);
QString percentDecode(const QString& value);

// Builds a URL query text pair by pair, each key and value percent-encoded as
// UTF-8. Only letters, digits, "-._~" and the characters named in `keep` stay as
// they are; "&", "=", "#", "+" and "%" are always escaped, so no value can add a
// parameter or end the query.
class QueryBuilder {
public:
    explicit QueryBuilder(QByteArray keep = {});
    QueryBuilder& add(const QString& key, const QString& value);
    QString toString() const { return text_; }

private:
    QByteArray keep_;
    QString text_;
};

}  // namespace jl
