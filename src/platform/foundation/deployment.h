#pragma once
#include <QString>
#include <QVariant>

namespace jl {

// Deployment settings: hosts, ports, schemes, service logins, API and consumer keys,
// the mail-in address, store links. Read from one INI file (--config FILE, default
// <config>/deployment.ini). Keys are "group/name". A key the file lacks reads its
// default. The platform's own defaults are the stand-in's address and the hosts
// allowed plain http; every service registers the defaults of its own keys from
// its own code (registerDefaults), pointing at the local stand-in with dummy
// credentials. Values are never logged.
class Deployment {
public:
    static Deployment& shared();

    // Adds defaults for a service's keys (a service calls this before it reads
    // them). A default never replaces a loaded or set value.
    static void registerDefaults(const QVariantMap& defaults);

    // Loads an INI file over the defaults. Returns false when the file exists but
    // cannot be read, or is larger than kMaxFileBytes (then nothing of it is
    // taken); `why` then says which. A value of several items (commas without
    // quotes) reads as its items separated by ", ".
    bool load(const QString& file, QString* why = nullptr);
    // A deployment's settings are a few KiB; the INI reader takes seconds over a
    // few MiB.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;
    void reset();  // back to the defaults only

    QString value(const QString& key) const;
    int intValue(const QString& key) const;
    bool boolValue(const QString& key) const;
    void set(const QString& key, const QString& value);  // tests and command-line overrides

    // Base URL of the local stand-in: "http://127.0.0.1:<port>" from "standin/host"
    // and "standin/port".
    QString standinBase() const;
    // Points every service default at a stand-in on this port (scripts/run, tests).
    void useStandinPort(int port);

    // Whether plain http is allowed for a host (TLS is the rule; the stand-in on
    // loopback and hosts listed in "network/plain_http_hosts" are the exceptions).
    bool plainHttpAllowed(const QString& host) const;

private:
    Deployment();
    QVariant lookup(const QString& key) const;
    QVariantMap values_;  // loaded or set; defaults apart
};

}  // namespace jl
