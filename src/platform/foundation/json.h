#pragma once
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <optional>

#include "platform/foundation/numbers.h"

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
