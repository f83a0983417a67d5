#pragma once
// The network module: everything that needs Qt's network library, as a Qt plugin
// (jetlore-net.so beside the executable) that the application loads when
// something first needs it, so that the library is not loaded before the first
// window is painted. Programs that link the module's code in (tests, tools,
// benchmarks) get the same plugin linked in statically.
//
// The plugin answers one interface a concern: the transfers (NetTransfers), the
// push connection (NetPush), the local URL channel a second start hands its URL
// over (NetHandOff), the network information (NetInformation) and the devices on
// the local network (NetLocalPeers). It resolves nothing from the executable: the
// few host functions it calls come in a table (NetHost), handed to it once
// right after loading (NetModule::attach).
//
// The callers do not use these interfaces themselves: fetch.h, push.h,
// urlreceiver.h, reachability.h and the Wi-Fi exchange (localpeers.h) go through
// them.
#include <QLoggingCategory>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtPlugin>
#include <functional>
#include <memory>

#include "platform/foundation/fetch.h"
#include "platform/system/localpeers.h"
#include "platform/system/push.h"

namespace jl {

// What the module may call of the host; every entry is set.
struct NetHost {
    // The deployment's setting `key` (empty when unset).
    QString (*setting)(const QString& key);
    // Whether the deployment allows plain http to `host`.
    bool (*plainHttpAllowed)(const QString& host);
    // Hands fn to the main loop; returns at once.
    void (*callOnMain)(std::function<void()> fn);
    // Runs fn on the main thread and waits for it (a direct call there).
    void (*callOnMainAndWait)(const std::function<void()>& fn);
    // A URL as it may be logged (no query).
    QString (*safeForLog)(const QUrl& url);
    // The jetlore.net logging category.
    const QLoggingCategory& (*log)();
};

// The module itself: takes the host's functions once, right after loading and
// before any other call.
class NetModule {
public:
    virtual ~NetModule() = default;
    virtual void attach(const NetHost& host) = 0;
};

// The transfers (see fetch.h).
class NetTransfers {
public:
    virtual ~NetTransfers() = default;
    virtual QString checkFetchableUrl(const QUrl& url, const HttpHeaders& headers) = 0;
    virtual QString checkRedirect(const QUrl& from, const QUrl& to, const HttpHeaders& headers) = 0;
    virtual HttpResponse fetchBlocking(const HttpRequest& request) = 0;
    virtual quint64 fetchAsync(const HttpRequest& request, FetchCallback done) = 0;
    virtual void cancelFetch(quint64 id) = 0;
    virtual void screenChosenAddress(const QUrl& url, const QUrl& answerURL,
                                     std::function<void(const QString& why)> done) = 0;
    // Whether `host` is written as a loopback address (127.0.0.0/8, ::1).
    virtual bool isLoopbackAddress(const QString& host) = 0;
};

// The push connection (see PushService).
class NetPush {
public:
    virtual ~NetPush() = default;
    virtual void open(const QUrl& url, PushService::Handlers handlers) = 0;
    virtual void close() = 0;
    virtual bool isOpen() = 0;
};

// The local socket a second start hands its URL over where no session bus runs
// (see URLReceiver), at `path`. Both ends take only a peer of this user; the
// server takes a few connections at once, closes an idle one and hands on each
// connection's first line (up to a cap).
class NetHandOff {
public:
    virtual ~NetHandOff() = default;
    // The listening server (a child of `parent`), or null when another process
    // listens already or the socket cannot be made.
    virtual QObject* listen(const QString& path, QObject* parent,
                            std::function<void(const QByteArray& line)> received) = 0;
    virtual bool send(const QString& path, const QByteArray& line) = 0;
};

// The network information (see Reachability).
class NetInformation {
public:
    virtual ~NetInformation() = default;
    // Loads the system's network information plugins (once, on any thread) without
    // making their backend: the first status or watch then makes it on its own
    // thread, whose loop delivers the backend's reports, and pays for no more.
    virtual void prepare() = 0;
    // 0 not reachable, 1 a local network.
    virtual int localNetworkStatus() = 0;
    // Calls `changed` on the receiver's thread whenever the system reports a
    // change, when it can.
    virtual QMetaObject::Connection watch(QObject* receiver, std::function<void()> changed) = 0;
};

// Devices on the local network (see localpeers.h).
class NetLocalPeers {
public:
    virtual ~NetLocalPeers() = default;
    // Listens on `address` (empty: every interface) and `port` (0: a free one);
    // null and `error` set when it cannot.
    virtual std::unique_ptr<TcpListener> listenTcp(const QString& address, quint16 port,
                                                   AcceptHandler accepted, QString* error) = 0;
    // Starts connecting at once; the stream's opened or failed handler tells how
    // it went.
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

// One module's concerns: a loaded module's, or the stand-in's that answers when
// none can be loaded. `owner` keeps a stand-in alive.
struct NetConcerns {
    NetTransfers* transfers = nullptr;
    NetPush* push = nullptr;
    NetHandOff* handOff = nullptr;
    NetInformation* information = nullptr;
    NetLocalPeers* localPeers = nullptr;
    std::shared_ptr<void> owner;
};

// The module's concerns, loaded on first use from any thread (once). When it
// cannot be loaded, the stand-in's, every call failing with the reason.
NetTransfers& netTransfers();
NetPush& netPush();
NetHandOff& netHandOff();
NetInformation& netInformation();
NetLocalPeers& netLocalPeers();
// Starts loading the module on a worker (once), so that a first use on the main
// thread finds it loaded, or waits only for the rest of the load. A process that
// ends meanwhile waits for the load when its application quits or is destroyed.
void prepareNetModule();
// Runs fn on the main thread once the module is loaded: at once when it is,
// otherwise from the main loop once the worker of prepareNetModule() (started
// here when it was not) has loaded it, in the order asked, one call a turn;
// dropped when context goes first. For work that may wait for the module rather
// than load it between two frames.
void whenNetModuleLoaded(QObject* context, std::function<void()> fn);
// Runs fn on the main thread once the module is loaded and it has loaded the
// system's network information plugins (NetInformation::prepare) on the worker
// of prepareNetModule(), after the module (started here when it was not, again
// when it had ended), as whenNetModuleLoaded runs its calls: for the local
// network's watch, which would load them between two frames.
void whenNetInformationPrepared(QObject* context, std::function<void()> fn);
// Whether the module has been loaded (or attempted); nothing is loaded by asking.
bool netModuleLoaded();
// Why the module could not be loaded; empty when it was (or was not tried yet).
QString netModuleError();
// Where the application looks for the module: beside its executable.
QString netModulePath();
// A quick check at start, without reading the file: whether the module is linked
// in or its file is there; `why` tells what is missing.
bool netModuleAvailable(QString* why);

// What answers when the module cannot be loaded: every transfer fails with `why`
// (an asynchronous one from the main loop, unless cancelled), the push
// registration fails with it, nothing listens or is sent, the network is not
// reachable.
NetConcerns unavailableNetModule(const QString& why);

// Loads the module from `path` and attaches the host (tests; the accessors use
// netModulePath()). False with `error` set when the file cannot be loaded or is
// no network module.
bool loadNetModuleFrom(const QString& path, NetConcerns* module, QString* error);

// The plugin's interface name, as its metadata carries it.
inline constexpr const char* kNetModuleIid = "org.jetlore.NetModule/1";

}  // namespace jl

Q_DECLARE_INTERFACE(jl::NetModule, "org.jetlore.NetModule/1")
Q_DECLARE_INTERFACE(jl::NetTransfers, "org.jetlore.NetTransfers/1")
Q_DECLARE_INTERFACE(jl::NetPush, "org.jetlore.NetPush/1")
Q_DECLARE_INTERFACE(jl::NetHandOff, "org.jetlore.NetHandOff/1")
Q_DECLARE_INTERFACE(jl::NetInformation, "org.jetlore.NetInformation/1")
Q_DECLARE_INTERFACE(jl::NetLocalPeers, "org.jetlore.NetLocalPeers/1")
