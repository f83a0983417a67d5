/*
 * Answers settings from two layers: the values loaded or set on the shared instance, and behind
 * them a table of defaults kept once for the process. Reads go through lookup(), which tries the
 * first layer and then the second, and the typed getters convert what it finds. Loading or setting
 * thus hides a default without changing it, and reset() uncovers it again.
 */
#include "deployment.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <mutex>

namespace jl {
namespace {

// The platform's own defaults: everything points at the local stand-in.
QVariantMap& defaults() {
    static QVariantMap d{
        {QStringLiteral("standin/host"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("standin/port"), QStringLiteral("8089")},
        {QStringLiteral("network/plain_http_hosts"),
         QStringLiteral("127.0.0.1,127.0.0.2,127.0.0.3,127.0.0.4,127.0.0.5,localhost")},
    };
    return d;
}

// A function-local static is built at its first use, so code that registers defaults during static
// initialisation finds the mutex ready.
std::mutex& defaultsMutex() {
    static std::mutex m;
    return m;
}

}  // namespace

Deployment& Deployment::shared() {
    static Deployment d;
    return d;
}

Deployment::Deployment() = default;

void Deployment::registerDefaults(const QVariantMap& more) {
    std::lock_guard lock(defaultsMutex());
    // insert() replaces, so of two defaults registered for one key the later one counts.
    for (auto it = more.begin(); it != more.end(); ++it) defaults().insert(it.key(), it.value());
}

void Deployment::reset() { values_.clear(); }

QVariant Deployment::lookup(const QString& key) const {
    auto it = values_.constFind(key);
    if (it != values_.constEnd()) return *it;
    std::lock_guard lock(defaultsMutex());
    // A key in neither layer gives an invalid QVariant, which the getters turn into an empty text,
    // 0 or false.
    return defaults().value(key);
}

bool Deployment::load(const QString& file, QString* why) {
    if (!QFile::exists(file)) return true;
    // A pipe reads as no size and is read as it comes.
    if (QFileInfo(file).size() > kMaxFileBytes) {
        if (why) *why = QStringLiteral("larger than %1 KiB").arg(kMaxFileBytes / 1024);
        return false;
    }
    QSettings ini(file, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        if (why)
            *why = ini.status() == QSettings::FormatError ? QStringLiteral("not an INI file")
                                                          : QStringLiteral("no access");
        return false;
    }
    // Runs only after the size and status checks, so a refused file leaves the values as they
    // were. Keys the file lacks keep what was loaded or set before.
    for (const QString& key : ini.allKeys()) {
        // A value with commas and no quotes (`plain_http_hosts=127.0.0.1,localhost`)
        // comes from the INI reader as a list, which reads as no text at all: it is
        // kept as its items, comma-separated.
        const QVariant v = ini.value(key);
        values_.insert(key, v.typeId() == QMetaType::QStringList
                                ? v.toStringList().join(QStringLiteral(", "))
                                : v.toString());
    }
    return true;
}

QString Deployment::value(const QString& key) const { return lookup(key).toString(); }

int Deployment::intValue(const QString& key) const { return lookup(key).toInt(); }

bool Deployment::boolValue(const QString& key) const {
    const QString v = value(key).toLower();
    return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes");
}

void Deployment::set(const QString& key, const QString& value) { values_.insert(key, value); }

QString Deployment::standinBase() const {
    return QStringLiteral("http://%1:%2")
        .arg(value(QStringLiteral("standin/host")), value(QStringLiteral("standin/port")));
}

void Deployment::useStandinPort(int port) {
    set(QStringLiteral("standin/port"), QString::number(port));
}

bool Deployment::plainHttpAllowed(const QString& host) const {
    const QStringList hosts = value(QStringLiteral("network/plain_http_hosts"))
                                  .split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Items are trimmed because load() joins an unquoted list with ", ": "a,b" is stored as "a, b"
    // and splits into "a" and " b".
    for (const QString& h : hosts)
        if (h.trimmed().compare(host, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace jl
