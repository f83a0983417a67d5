#pragma once
#include <QJsonObject>
#include <QString>
#include <optional>

namespace jl::standin {

// What the stand-ins keep between runs (jetlore-standin --data-dir): one JSON file
// per service in a folder of the user's alone (0700), each file the user's alone
// (0600), written through a new file renamed over the old one.

// Makes the folder (0700) when it is missing; false when it cannot be made.
bool makeKeptFolder(const QString& folder);
// The object a file holds; nothing when it is missing or not a JSON object.
std::optional<QJsonObject> readKept(const QString& path);
// Writes the object; false when it could not be written.
bool writeKept(const QString& path, const QJsonObject& object);

}  // namespace jl::standin
