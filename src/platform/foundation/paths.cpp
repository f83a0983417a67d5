#include "paths.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QStringList>

#include "privatefiles.h"

namespace jl {
namespace {
QMutex g_mutex;
QString g_documents, g_bundle, g_caches, g_config;

QString xdg(const char* var, const QString& fallback) {
    QString v = qEnvironmentVariable(var);
    if (v.isEmpty()) v = QDir::homePath() + fallback;
    return v + QStringLiteral("/jetlore");
}

// The folder is made the owner's alone once per run (and again when it was
// removed meanwhile); caller holds g_mutex.
QString ensured(const QString& dir) {
    static QStringList done;
    if (!done.contains(dir) || !QFileInfo(dir).isDir()) {
        if (files::ensurePrivateFolder(dir)) {
            if (!done.contains(dir)) done << dir;
        } else {
            QDir().mkpath(dir);  // not ours to change: the checks that follow report it
        }
    }
    return dir;
}
}  // namespace

QString Paths::documents() {
    QMutexLocker l(&g_mutex);
    if (g_documents.isEmpty()) g_documents = xdg("XDG_DATA_HOME", "/.local/share");
    return ensured(g_documents);
}

QString Paths::bundle() {
    QMutexLocker l(&g_mutex);
    if (g_bundle.isEmpty()) {
        g_bundle = qEnvironmentVariable("JETLORE_BUNDLE");
        if (g_bundle.isEmpty()) g_bundle = QStringLiteral(JETLORE_DEFAULT_BUNDLE_DIR);
    }
    return g_bundle;
}

QString Paths::caches() {
    QMutexLocker l(&g_mutex);
    if (g_caches.isEmpty()) g_caches = xdg("XDG_CACHE_HOME", "/.cache");
    return ensured(g_caches);
}

QString Paths::config() {
    QMutexLocker l(&g_mutex);
    if (g_config.isEmpty()) g_config = xdg("XDG_CONFIG_HOME", "/.config");
    return g_config;
}

void Paths::setDocuments(const QString& dir) {
    QMutexLocker l(&g_mutex);
    g_documents = dir;
}
void Paths::setBundle(const QString& dir) {
    QMutexLocker l(&g_mutex);
    g_bundle = dir;
}
void Paths::setCaches(const QString& dir) {
    QMutexLocker l(&g_mutex);
    g_caches = dir;
}
void Paths::setConfig(const QString& dir) {
    QMutexLocker l(&g_mutex);
    g_config = dir;
}

QString Paths::inDocuments(const QString& name) { return documents() + QLatin1Char('/') + name; }
QString Paths::inBundle(const QString& name) { return bundle() + QLatin1Char('/') + name; }

}  // namespace jl
