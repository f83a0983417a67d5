#pragma once
// The network module: everything that needs Qt's network library (the
// transfers, the push connection, the local URL channel, the network
// information). The application loads it as a shared module next to its
// executable when something first needs it, so that the library is not loaded
// before the first window is painted. Programs that
// link the module's code in (tests, tools, benchmarks) use that copy.
//
// The callers do not use this interface themselves: fetch.h, push.h,
// urlreceiver.h and reachability.h go through it.
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QUrl>
#include <cstddef>
#include <functional>
#include <memory>

#include "platform/foundation/fetch.h"
#include "platform/services/localpeers.h"
#include "platform/services/push.h"

namespace jl {

class NetModule {
public:
    virtual ~NetModule() = default;

    // The transfers (see fetch.h).
    virtual QString checkFetchableUrl(const QUrl& url, const HttpHeaders& headers) = 0;
    virtual QString checkRedirect(const QUrl& from, const QUrl& to, const HttpHeaders& headers) = 0;
    virtual HttpResponse fetchBlocking(const HttpRequest& request) = 0;
    virtual quint64 fetchAsync(const HttpRequest& request, FetchCallback done) = 0;
    virtual void cancelFetch(quint64 id) = 0;
    // Whether `host` is written as a loopback address (127.0.0.0/8, ::1).
    virtual bool isLoopbackAddress(const QString& host) = 0;

    // The push connection (see PushService).
    virtual void pushRegister(const QUrl& url, PushService::Handlers handlers) = 0;
    virtual void pushUnregister() = 0;
    virtual bool pushConnected() = 0;

    // The local socket a second start hands its URL over where no session bus
    // runs (see URLReceiver), at `path`. Both ends take only a peer of this
    // user; the server takes a few connections at once, closes an idle one and
    // hands on each connection's first line (up to a cap). listenLocal answers
    // the listening server (a child of `parent`), or null when another process
    // listens already or the socket cannot be made.
    virtual QObject* listenLocal(const QString& path, QObject* parent,
                                 std::function<void(const QByteArray& line)> received) = 0;
    virtual bool sendLocal(const QString& path, const QByteArray& line) = 0;

    // The network information (see Reachability): 0 not reachable, 1 a local
    // network. watchNetwork calls `changed` on the receiver's thread whenever the
    // system reports a change, when it can.
    virtual int localNetworkStatus() = 0;
    virtual QMetaObject::Connection watchNetwork(QObject* receiver,
                                                 std::function<void()> changed) = 0;

    // Devices on the local network (see localpeers.h). listenTcp listens on
    // `address` (empty: every interface) and `port` (0: a free one); null and
    // `error` set when it cannot. connectTcp starts connecting at once; the
    // stream's opened or failed handler tells how it went.
    virtual std::unique_ptr<TcpListener> listenTcp(const QString& address, quint16 port,
                                                   AcceptHandler accepted, QString* error) = 0;
    virtual std::unique_ptr<TcpStream> connectTcp(const QString& host, quint16 port) = 0;
    // DNS-SD through the system's daemon. Null and `error` set when the operation
    // cannot start (no daemon runs, for one).
    virtual std::unique_ptr<DnsSdOperation> dnssdRegister(const QString& type,
                                                          const QString& domain,
                                                          const QString& name, quint16 port,
                                                          DnsSdRegisterHandlers handlers,
                                                          QString* error) = 0;
    virtual std::unique_ptr<DnsSdOperation> dnssdBrowse(const QString& type, const QString& domain,
                                                        DnsSdBrowseHandlers handlers,
                                                        QString* error) = 0;
    virtual std::unique_ptr<DnsSdOperation> dnssdResolve(const QString& name, const QString& type,
                                                         const QString& domain,
                                                         DnsSdResolveHandlers handlers,
                                                         QString* error) = 0;
};

// The module, loaded on first use from any thread (once). When it cannot be
// loaded, an instance whose every call fails, naming the reason.
NetModule& netModule();
// Whether the module has been loaded (or attempted); nothing is loaded by asking.
bool netModuleLoaded();
// Why the module could not be loaded; empty when it was (or was not tried yet).
QString netModuleError();
// Where the application looks for the module: beside its executable.
QString netModulePath();
// A quick check at start: whether the module is linked in or its file is there;
// `why` tells what is missing.
bool netModuleAvailable(QString* why);

// What netModule() answers when the module cannot be loaded: every transfer fails
// with `why` (an asynchronous one from the main loop, unless cancelled), the push
// registration fails with it, nothing listens or is sent, the network is not
// reachable.
std::unique_ptr<NetModule> unavailableNetModule(const QString& why);

// Loads the module from `path` (tests; netModule() uses netModulePath()). Answers
// null and sets `error` when the file cannot be loaded or is no network module.
NetModule* loadNetModuleFrom(const QString& path, QString* error);

// The entry point a module exports, and the hook by which a program that links
// the module's code in provides it.
using NetModuleEntry = NetModule* (*)();
inline constexpr const char* kNetModuleEntry = "jetlore_net_module";
void provideLinkedNetModule(NetModuleEntry entry);

}  // namespace jl
