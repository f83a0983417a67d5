#include "paths.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <vector>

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

// What a configured folder came to: the folder itself, or the session's own
// folder in place of a refused one.
struct Resolved {
    QString path;
    QString refusal;  // why the configured folder was refused; empty when it is used
};
QHash<QString, Resolved>& resolved() {
    static QHash<QString, Resolved> map;
    return map;
}

// A private temporary folder for a session whose folder was refused, removed at
// the end of the process.
QString sessionFolder() {
    static std::vector<std::unique_ptr<QTemporaryDir>> made;
    made.push_back(
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/jetlore-session-")));
    return made.back()->isValid() ? made.back()->path()
                                  : QDir::tempPath() + QStringLiteral("/jetlore-session-unmade");
}

// The folder to use for a configured one, looked at once per run (and again when
// it was removed meanwhile); caller holds g_mutex.
QString ensured(const QString& dir) {
    const auto hit = resolved().constFind(dir);
    if (hit != resolved().constEnd() && (!hit->refusal.isEmpty() || QFileInfo(hit->path).isDir()))
        return hit->path;
    const files::FolderState state = files::claimPrivateFolder(dir, /*throughLink=*/true);
    switch (state) {
        case files::FolderState::Private:
            resolved().insert(dir, {dir, {}});
            return dir;
        case files::FolderState::OtherOwner:
        case files::FolderState::OpenToOthers: {
            const QString session = sessionFolder();
            resolved().insert(dir, {session, files::describe(state)});
            return session;
        }
        case files::FolderState::NotAFolder:
            break;
    }
    return dir;  // not usable at all: the checks that follow report it
}
}  // namespace

QList<Paths::Refusal> Paths::refusals() {
    documents();
    caches();
    QMutexLocker l(&g_mutex);
    QList<Refusal> out;
    auto add = [&out](const QString& folder, bool isDocuments) {
        const auto hit = resolved().constFind(folder);
        if (hit != resolved().constEnd() && !hit->refusal.isEmpty())
            out << Refusal{folder, hit->refusal, isDocuments};
    };
    add(g_documents, true);
    add(g_caches, false);
    return out;
}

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
