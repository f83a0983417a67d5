#pragma once
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

namespace jl {

// JSON helpers over Qt's reader. Readers of outside bytes cap the size and report
// every malformed input as an error.
struct JsonResult {
    QJsonDocument document;
    QString error;  // empty on success
    bool ok() const { return error.isEmpty(); }
};

constexpr qsizetype kDefaultJsonLimit = 8 * 1024 * 1024;

JsonResult parseJson(const QByteArray& bytes, qsizetype maxBytes = kDefaultJsonLimit);

// Typed getters that answer a default for an absent key or a value of another type.
QString jsonString(const QJsonObject& o, const QString& key, const QString& fallback = {});
double jsonDouble(const QJsonObject& o, const QString& key, double fallback = 0);
qint64 jsonInt(const QJsonObject& o, const QString& key, qint64 fallback = 0);
bool jsonBool(const QJsonObject& o, const QString& key, bool fallback = false);
QJsonObject jsonObject(const QJsonObject& o, const QString& key);
QJsonArray jsonArray(const QJsonObject& o, const QString& key);
// The one conversion of a number read from JSON to a whole number of type T:
// truncated toward zero, nothing when it is not finite or T cannot hold it.
// Every reader converts through it (a cast of an out-of-range double is
// undefined behaviour).
template <typename T>
std::optional<T> checkedInteger(double d) {
    static_assert(std::is_integral_v<T>);
    if (!std::isfinite(d)) return std::nullopt;
    const double t = std::trunc(d);
    // Both bounds as doubles: the lowest is a power of two (exact), max()+1 too.
    constexpr double lo = double(std::numeric_limits<T>::lowest());
    constexpr double hiExclusive = 2.0 * double(std::numeric_limits<T>::max() / 2 + 1);
    if (t < lo || t >= hiExclusive) return std::nullopt;
    return T(t);
}
// A number, or a text that reads as one, as a whole number of type T.
template <typename T>
std::optional<T> jsonInteger(const QJsonValue& v);

// A value that may come as a number or as a numeric text.
std::optional<double> jsonNumber(const QJsonObject& o, const QString& key);
// A text or number as text: texts as they are, whole numbers without a fraction,
// other numbers with up to 15 digits; null for anything else.
QString jsonText(const QJsonValue& v);

QByteArray toJson(const QJsonObject& o, bool compact = true);

}  // namespace jl
