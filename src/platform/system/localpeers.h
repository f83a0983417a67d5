#pragma once
// Talking to devices on the local network: TCP connections driven from the main
// loop, a TCP listener, and DNS-SD (publishing a service, browsing for services,
// resolving one). The network module implements them (netLocalPeers().listenTcp,
// connectTcp, dnssdRegister, dnssdBrowse, dnssdResolve); tests put their own
// streams in through the same interfaces.
//
// Every handler is called on the main thread, from the main loop, never from
// inside a call of the caller's (a handler may destroy the object it belongs to).
// Destroying an object stops it: a stream is closed, a listener stops listening,
// a DNS-SD operation ends, and none of them calls a handler afterwards.
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace jl {

// One TCP connection.
class TcpStream {
public:
    struct Handlers {
        std::function<void()> opened;                    // an outgoing connection was made
        std::function<void()> readable;                  // bytes arrived
        std::function<void()> written;                   // queued bytes went out (progress)
        std::function<void()> ended;                     // the peer closed the connection
        std::function<void(const QString& why)> failed;  // a connection or transfer error
    };
    virtual ~TcpStream() = default;
    virtual void setHandlers(Handlers handlers) = 0;
    // Up to `max` received bytes into `buffer`; -1 once the stream is unusable.
    virtual qint64 read(char* buffer, qint64 max) = 0;
    virtual qint64 bytesAvailable() const = 0;
    // Queues bytes to go out; answers how many were taken, -1 on an error.
    virtual qint64 write(const char* data, qint64 size) = 0;
    // Queued bytes not yet handed to the system.
    virtual qint64 bytesToWrite() const = 0;
    // The other end as "ADDRESS:PORT" (empty before it is known).
    virtual QString peer() const = 0;
};

// A TCP listener: hands each accepted connection to its handler.
class TcpListener {
public:
    virtual ~TcpListener() = default;
    virtual quint16 port() const = 0;
};
using AcceptHandler = std::function<void(std::unique_ptr<TcpStream> connection)>;

// A running DNS-SD operation; destroying it stops it.
class DnsSdOperation {
public:
    virtual ~DnsSdOperation() = default;
};

struct DnsSdRegisterHandlers {
    // The service is published under `name` (the one the system chose when the
    // name asked for was empty or taken).
    std::function<void(const QString& name)> registered;
    std::function<void(const QString& why)> failed;
};

struct DnsSdBrowseHandlers {
    // A service of the type was found (added) or went away; moreComing says that
    // more changes follow at once.
    std::function<void(const QString& name, bool added, bool moreComing)> changed;
    std::function<void(const QString& why)> failed;
};

struct DnsSdResolveHandlers {
    // The service's address (an IP address when one could be learnt, else its
    // host name) and port.
    std::function<void(const QString& host, quint16 port)> resolved;
    std::function<void(const QString& why)> failed;
};

}  // namespace jl
