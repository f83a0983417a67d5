/*
 * Parses JSON bytes under a size cap and reads members leniently, since a number may come as a
 * text and a flag as a number or a word. jsonInt and jsonDouble only add a fallback to jsonInteger
 * and jsonNumber, which answer nothing when a value does not convert. jsonObject and jsonArray
 * give an empty container for a missing key or another type.
 */
#include "json.h"

#include <cmath>

namespace jl {

JsonResult parseJson(const QByteArray& bytes, qsizetype maxBytes) {
    JsonResult r;
    if (bytes.size() > maxBytes) {
        r.error = QStringLiteral("JSON text too large");
        return r;
    }
    QJsonParseError err;
    r.document = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError) {
        r.error = err.errorString();
        r.document = QJsonDocument();
    } else if (r.document.isNull()) {
        r.error = QStringLiteral("empty JSON text");
    }
    return r;
}

QString jsonString(const QJsonObject& o, const QString& key, const QString& fallback) {
    const QJsonValue v = o.value(key);
    if (v.isString()) return v.toString();
    // Fifteen significant digits keep 0.1 as "0.1", but a longer whole number turns to exponent
    // form: 1234567890123456 gives "1.23456789012346e+15". jsonText() writes such a number in
    // full.
    if (v.isDouble()) return QString::number(v.toDouble(), 'g', 15);
    if (v.isBool()) return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return fallback;
}

double jsonDouble(const QJsonObject& o, const QString& key, double fallback) {
    return jsonNumber(o, key).value_or(fallback);
}

qint64 jsonInt(const QJsonObject& o, const QString& key, qint64 fallback) {
    return jsonInteger<qint64>(o.value(key)).value_or(fallback);
}

template <typename T>
std::optional<T> jsonInteger(const QJsonValue& v) {
    if (v.isDouble()) return checkedInteger<T>(v.toDouble());
    if (v.isString()) {
        bool ok = false;
        // The text is read as a double first, so "1e3" counts as 1000.
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok) return checkedInteger<T>(d);
    }
    return std::nullopt;
}
// The template's body is visible in this file alone, so other files can link only to the types
// instantiated here; a further type needs its own line.
template std::optional<int> jsonInteger<int>(const QJsonValue&);
template std::optional<qint64> jsonInteger<qint64>(const QJsonValue&);

bool jsonBool(const QJsonObject& o, const QString& key, bool fallback) {
    const QJsonValue v = o.value(key);
    if (v.isBool()) return v.toBool();
    if (v.isDouble()) return v.toDouble() != 0;
    if (v.isString()) {
        const QString s = v.toString().toLower();
        // A text never reaches the fallback: "on" reads as false even when the fallback is true.
        return s == QLatin1String("true") || s == QLatin1String("1") || s == QLatin1String("yes");
    }
    return fallback;
}

QJsonObject jsonObject(const QJsonObject& o, const QString& key) { return o.value(key).toObject(); }

QJsonArray jsonArray(const QJsonObject& o, const QString& key) { return o.value(key).toArray(); }

QString jsonText(const QJsonValue& v) {
    if (v.isString()) return v.toString();
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Below this bound, which lies just under 2^53, a double holds whole numbers exactly, so
        // they can be printed digit by digit: 1e15 gives "1000000000000000", where the format
        // below would give "1e+15".
        if (d == std::trunc(d) && std::fabs(d) < 9.0e15)
            if (const auto whole = checkedInteger<qint64>(d)) return QString::number(*whole);
        return QString::number(d, 'g', 15);
    }
    return {};
}

std::optional<double> jsonNumber(const QJsonObject& o, const QString& key) {
    const QJsonValue v = o.value(key);
    if (v.isDouble()) return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        double d = v.toString().trimmed().toDouble(&ok);
        if (ok) return d;
    }
    return std::nullopt;
}

QByteArray toJson(const QJsonObject& o, bool compact) {
    return QJsonDocument(o).toJson(compact ? QJsonDocument::Compact : QJsonDocument::Indented);
}

}  // namespace jl
