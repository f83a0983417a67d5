/*
 * Keeps JSON objects in files that only their owner can read or write, and reports failure through
 * the return value.
 */
#include "keptfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace jl::standin {

namespace {
// Larger files are refused before they are read into memory.
constexpr qint64 kMaxKeptBytes = 64 * 1024 * 1024;
}  // namespace

bool makeKeptFolder(const QString& folder) {
    if (!QDir().mkpath(folder)) return false;
    // Also resets the permissions of an existing folder; the execute bit is needed to enter it.
    return QFile::setPermissions(
        folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

std::optional<QJsonObject> readKept(const QString& path) {
    const QFileInfo info(path);
    // isFile() follows links, so links need their own test.
    if (!info.isFile() || info.isSymLink() || info.size() > kMaxKeptBytes) return std::nullopt;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll());
    if (!doc.isObject()) return std::nullopt;
    return doc.object();
}

bool writeKept(const QString& path, const QJsonObject& object) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // Owner-only before a byte is written: the file holds tokens and secrets.
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    f.write(QJsonDocument(object).toJson(QJsonDocument::Compact));
    // A failed write is remembered by QSaveFile and makes commit() return false, leaving the old
    // file in place.
    return f.commit();
}

}  // namespace jl::standin
