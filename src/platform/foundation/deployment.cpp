#include "deployment.h"

#include <QFile>
#include <QSettings>

namespace jl {
namespace {

// Built-in defaults: everything points at the local stand-in.
QVariantMap builtInDefaults() {
    return QVariantMap{
        {QStringLiteral("standin/host"), QStringLiteral("127.0.0.1")},
        {QStringLiteral("standin/port"), QStringLiteral("8089")},
        {QStringLiteral("network/plain_http_hosts"), QStringLiteral("127.0.0.1,127.0.0.2,127.0.0.3,localhost")},
        // Flight-data service: an empty host means the stand-in. The logins are dummy
        // values of the right shape, accepted by the stand-in only.
        {QStringLiteral("flightdata/host"), QString()},
        {QStringLiteral("flightdata/scheme"), QStringLiteral("https")},
        {QStringLiteral("flightdata/login.guid"),
         QStringLiteral("5d1f0a3c9e2b7a64:-2b8e4f1a:13c2f9e7a04:7ff")},
        {QStringLiteral("flightdata/login.accountID"), QStringLiteral("4711")},
        {QStringLiteral("flightdata/login.userID"), QStringLiteral("jetlorestandin")},
        {QStringLiteral("flightdata/login.password"), QStringLiteral("STANDINX")},
    };
}

}  // namespace

Deployment& Deployment::shared() {
    static Deployment d;
    return d;
}

Deployment::Deployment() { reset(); }

void Deployment::reset() { values_ = builtInDefaults(); }

bool Deployment::load(const QString& file) {
    if (!QFile::exists(file)) return true;
    QSettings ini(file, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) return false;
    for (const QString& key : ini.allKeys()) values_.insert(key, ini.value(key).toString());
    return true;
}

QString Deployment::value(const QString& key) const { return values_.value(key).toString(); }

int Deployment::intValue(const QString& key) const { return values_.value(key).toInt(); }

bool Deployment::boolValue(const QString& key) const {
    const QString v = value(key).toLower();
    return v == QLatin1String("1") || v == QLatin1String("true") || v == QLatin1String("yes");
}

void Deployment::set(const QString& key, const QString& value) { values_.insert(key, value); }

QString Deployment::standinBase() const {
    return QStringLiteral("http://%1:%2").arg(value(QStringLiteral("standin/host")),
                                              value(QStringLiteral("standin/port")));
}

void Deployment::useStandinPort(int port) {
    set(QStringLiteral("standin/port"), QString::number(port));
}

bool Deployment::plainHttpAllowed(const QString& host) const {
    const QStringList hosts = value(QStringLiteral("network/plain_http_hosts"))
                                  .split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& h : hosts)
        if (h.trimmed().compare(host, Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace jl
