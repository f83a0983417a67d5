#include "urlencode.h"

#include <QByteArray>

namespace jl {

QString percentEncode(const QString& value) {
    return QString::fromLatin1(value.toUtf8().toPercentEncoding(QByteArray(), QByteArray("~")));
}

QString percentDecode(const QString& value) {
    return QString::fromUtf8(QByteArray::fromPercentEncoding(value.toLatin1()));
}

}  // namespace jl
