#include "userdefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <cstdio>

#include "numbers.h"
#include "paths.h"
#include "privatefiles.h"

namespace jl {
namespace {
QMutex g_sharedMutex;
std::unique_ptr<UserDefaults> g_shared;
QString g_sharedPath;
bool g_sharedInMemory = false;
}  // namespace

UserDefaults& UserDefaults::standard() {
    QMutexLocker l(&g_sharedMutex);
    if (!g_shared) {
        QString path = g_sharedInMemory         ? QString()
                       : g_sharedPath.isEmpty() ? Paths::config() + QStringLiteral("/defaults.ini")
                                                : g_sharedPath;
        g_shared = std::make_unique<UserDefaults>(path);
    }
    return *g_shared;
}

void UserDefaults::setStandardPath(const QString& file) {
    QMutexLocker l(&g_sharedMutex);
    g_sharedPath = file;
    g_sharedInMemory = false;
    g_shared.reset();
}

void UserDefaults::setStandardInMemory() {
    QMutexLocker l(&g_sharedMutex);
    g_sharedInMemory = true;
    g_shared.reset();
}

UserDefaults::UserDefaults(const QString& file) {
    if (file.isEmpty()) return;  // in memory
    const QString folder = QFileInfo(file).absolutePath();
    if (!files::ensurePrivateFolder(folder)) QDir().mkpath(folder);
    // Settings reads only a regular file of its own: a link, a FIFO or a folder
    // at the name goes aside (a FIFO would hold the start, a link would be read).
    if (files::exists(file) && !files::isRegularFile(file)) {
        const QString aside = files::moveAside(file, QStringLiteral("not-a-file"));
        std::fprintf(stderr, "jetlore: %s is not a regular file; %s\n", qPrintable(file),
                     aside.isEmpty() ? "it cannot be moved aside, the settings start empty"
                                     : qPrintable(QStringLiteral("moved to ") + aside));
    }
    // Nor a file larger than it ever writes: read, it would hold the start for
    // seconds; it goes aside whole, never written over.
    if (files::isRegularFile(file) && QFileInfo(file).size() > kMaxFileBytes) {
        const QString aside = files::moveAside(file, QStringLiteral("too-large"));
        std::fprintf(stderr, "jetlore: %s is larger than %lld KiB; %s\n", qPrintable(file),
                     kMaxFileBytes / 1024,
                     aside.isEmpty()
                         ? "it cannot be moved aside, the settings of this session are not kept"
                         : qPrintable(QStringLiteral("moved to ") + aside +
                                      QStringLiteral(", the settings start empty")));
        if (aside.isEmpty()) return;  // in memory: the file is neither read nor written
    }
    // Made the owner's alone before the first write: Qt keeps a file's mode when
    // it writes it again.
    if (!files::exists(file))
        files::writeAtomically(file, QByteArray());
    else
        files::makePrivate(file);
    settings_ = std::make_unique<QSettings>(file, QSettings::IniFormat);
}

UserDefaults::~UserDefaults() {
    if (settings_) settings_->sync();
}

bool UserDefaults::hasKey(const QString& key) const {
    QMutexLocker l(&mutex_);
    return settings_ ? settings_->contains(key) : memory_.contains(key);
}

QVariant UserDefaults::objectForKey(const QString& key) const {
    QMutexLocker l(&mutex_);
    return settings_ ? settings_->value(key) : memory_.value(key);
}

qint64 UserDefaults::integerForKey(const QString& key) const {
    QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        const QString s = v.toString();
        if (s == QLatin1String("true")) return 1;
        if (s == QLatin1String("false")) return 0;
        bool ok = false;
        qint64 n = s.toLongLong(&ok);
        if (ok) return n;
        // A number no whole number holds reads as a missing one.
        return checkedInteger<qint64>(s.toDouble()).value_or(0);
    }
    return v.toLongLong();
}

bool UserDefaults::boolForKey(const QString& key) const {
    QVariant v = objectForKey(key);
    if (!v.isValid()) return false;
    const QString s = v.toString().toLower();
    if (s == QLatin1String("true") || s == QLatin1String("yes")) return true;
    if (s == QLatin1String("false") || s == QLatin1String("no") || s.isEmpty()) return false;
    return s.toDouble() != 0.0;
}

double UserDefaults::doubleForKey(const QString& key) const { return objectForKey(key).toDouble(); }

QString UserDefaults::stringForKey(const QString& key) const {
    return objectForKey(key).toString();
}

QByteArray UserDefaults::dataForKey(const QString& key) const {
    return objectForKey(key).toByteArray();
}

void UserDefaults::setObject(const QString& key, const QVariant& value) {
    QMutexLocker l(&mutex_);
    if (!settings_) {
        memory_.insert(key, value);
        return;
    }
    // A value the store already holds, of the same type, leaves it unchanged: the
    // next synchronize() then has nothing to write (the start-up steps set several
    // keys to what they were, and every write of the file is flushed to disk).
    if (settings_->contains(key)) {
        const QVariant old = settings_->value(key);
        if (old.metaType() == value.metaType() && old == value) return;
    }
    settings_->setValue(key, value);
}

void UserDefaults::removeObject(const QString& key) {
    QMutexLocker l(&mutex_);
    if (settings_)
        settings_->remove(key);
    else
        memory_.remove(key);
}

bool UserDefaults::synchronize() {
    QMutexLocker l(&mutex_);
    if (!settings_) return true;
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

QString UserDefaults::fileName() const {
    QMutexLocker l(&mutex_);
    return settings_ ? settings_->fileName() : QString();
}

}  // namespace jl
