// DNS-SD through the daemon's Bonjour-compatible client library (dns_sd.h).
// Each operation's socket is watched from the main loop; the library's
// callbacks only collect what happened, and the handlers run once the library
// has returned, so that a handler may end the operation.
#include <arpa/inet.h>
#include <dns_sd.h>
#include <QByteArray>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QSysInfo>
#include <deque>

#include "localpeers.h"

namespace jl::net {

namespace {

// An unset and an empty variable both count as empty here, so a value the user has set is kept. It
// must run before the first library call, so each of the three entry functions at the end starts
// with it.
void quietCompatibilityWarning() {
    // The library warns on stderr at every first use unless told not to.
    if (qEnvironmentVariableIsEmpty("AVAHI_COMPAT_NOWARN")) qputenv("AVAHI_COMPAT_NOWARN", "1");
}

// "_x._tcp." and "local." as the daemon takes them: without the final dot.
QByteArray bare(const QString& s) {
    // Takes off one dot at most: "_x._tcp." becomes "_x._tcp", and "local" stays as it is. Callers
    // pass constData() of the result straight into a library call, where the temporary lives until
    // that call returns.
    QByteArray b = s.toUtf8();
    if (b.endsWith('.')) b.chop(1);
    return b;
}

// Codes without a wording of their own show their number, so that kDNSServiceErr_NoSuchName reads
// "DNS-SD error -65538".
QString errorText(DNSServiceErrorType e) {
    switch (e) {
        case kDNSServiceErr_Unknown:
            return QStringLiteral("the DNS-SD daemon does not answer");
        case kDNSServiceErr_NameConflict:
            return QStringLiteral("the name is taken");
        case kDNSServiceErr_BadParam:
            return QStringLiteral("bad parameter");
        default:
            return QStringLiteral("DNS-SD error %1").arg(int(e));
    }
}

// One DNSServiceRef and its socket on the main loop. Events queued by the
// callbacks run after DNSServiceProcessResult returned.
class Watched : public DnsSdOperation {
public:
    // By now the derived part is gone, so stop() must not call broke() or touch any handler.
    ~Watched() override { stop(); }

protected:
    // Takes over `ref` and has the main loop read its socket. One ref is held at a time: an
    // operation that goes on to another must call stop() first, or the old ref and notifier would
    // be overwritten and lost.
    bool watch(DNSServiceRef ref) {
        ref_ = ref;
        const int fd = DNSServiceRefSockFD(ref_);
        if (fd < 0) return false;
        notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read);
        // The notifier is also the connection's context, so the connection goes when it does. The
        // token is the flag of this watch alone: a later stop() clears it even if the operation
        // then starts a new watch.
        QObject::connect(notifier_, &QSocketNotifier::activated, notifier_, [this, token = alive_] {
            // A copy on the stack, since a handler run below may destroy the operation and with it
            // the member that holds the flag.
            const std::shared_ptr<bool> alive = token;
            const DNSServiceErrorType e = DNSServiceProcessResult(ref_);
            if (!*alive) return;
            // Queued behind what the callbacks have just collected, so the handlers get the last
            // good replies before the failure.
            if (e != kDNSServiceErr_NoError)
                queue([this] { broke(QStringLiteral("the DNS-SD daemon went away")); });
            drain(alive);
        });
        return true;
    }
    // Ends the current watch and leaves the object ready for another watch(). It may be called
    // twice, or with nothing running. Events still in pending_ are not dropped, so their functions
    // must cope with running after a stop.
    void stop() {
        *alive_ = false;
        // The old flag stays false for a drain() still on the stack, which then returns; the next
        // watch() captures this new one.
        alive_ = std::make_shared<bool>(true);
        // Possibly from inside the notifier's own signal: it goes later.
        if (notifier_) {
            // Disabled at once, because deleteLater() acts only back in the event loop, and the
            // socket is closed with the ref just below.
            notifier_->setEnabled(false);
            notifier_->deleteLater();
            notifier_ = nullptr;
        }
        if (ref_) DNSServiceRefDeallocate(ref_);
        ref_ = nullptr;
    }
    // The functions hold a bare pointer to the operation. That holds good because the queue is a
    // member and is destroyed with it.
    void queue(std::function<void()> f) { pending_.push_back(std::move(f)); }
    virtual void broke(const QString& why) = 0;

    DNSServiceRef ref_ = nullptr;

private:
    // Runs the queued events in order until none is left or one of them stops the operation. After
    // a restart inside a handler, the rest waits for the new socket's next activity.
    void drain(const std::shared_ptr<bool>& alive) {
        // The flag comes first: once the operation is destroyed, pending_ may not be read any
        // more.
        while (*alive && !pending_.empty()) {
            // Moved out and popped before the call, so that neither the running function nor its
            // captures lie in a queue that the call may destroy.
            auto f = std::move(pending_.front());
            pending_.pop_front();
            f();  // may destroy this operation
        }
    }
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QSocketNotifier* notifier_ = nullptr;
    std::deque<std::function<void()>> pending_;
};

class Registration : public Watched {
public:
    explicit Registration(DnsSdRegisterHandlers h) : h_(std::move(h)) {}
    bool start(const QString& type, const QString& domain, const QString& name, quint16 port,
               QString* error) {
        // Kept as members, with the port and base name, because renamed() registers again long
        // after start() has returned.
        type_ = bare(type);
        domain_ = bare(domain);
        port_ = port;
        // An empty name is the device's: its host name (the daemon's client
        // library refuses an empty one).
        base_ = name.isEmpty() ? QSysInfo::machineHostName() : name;
        if (base_.isEmpty()) base_ = QStringLiteral("Jetlore");
        // The daemon may refuse a name it knows to be taken at once, or later
        // through the reply: both take the next name.
        if (registerAs(base_, error)) return true;
        // Only a conflict leads to another name; any other error ends the loop. As attempt_ starts
        // at 1, the names tried for "Desk" are "Desk (2)" up to "Desk (50)".
        while (conflict_ && ++attempt_ <= 50)
            if (registerAs(QStringLiteral("%1 (%2)").arg(base_).arg(attempt_), error)) return true;
        return false;
    }

private:
    // One attempt under exactly this name. It leaves in conflict_ whether the name was refused as
    // taken, which both retry loops read right after it.
    bool registerAs(const QString& name, QString* error) {
        DNSServiceRef ref = nullptr;
        const DNSServiceErrorType e = DNSServiceRegister(
            &ref, 0, kDNSServiceInterfaceIndexAny, name.toUtf8().constData(), type_.constData(),
            domain_.constData(), nullptr, htons(port_), 0, nullptr, &Registration::reply, this);
        conflict_ = e == kDNSServiceErr_NameConflict;
        if (e != kDNSServiceErr_NoError || !watch(ref)) {
            if (ref) DNSServiceRefDeallocate(ref);
            if (error) *error = errorText(e);
            return false;
        }
        return true;
    }
    // A taken name: the next of "NAME (2)", "NAME (3)", ...
    void renamed() {
        // The refused registration has to go before registerAs() can watch a new one.
        stop();
        QString error;
        // The count goes on from start(): if that ended with "Desk (3)" and the daemon refuses it
        // later, "Desk (4)" is next.
        while (++attempt_ <= 50) {
            if (registerAs(QStringLiteral("%1 (%2)").arg(base_).arg(attempt_), &error)) return;
            if (!conflict_) break;
        }
        broke(error);
    }
    static void DNSSD_API reply(DNSServiceRef, DNSServiceFlags, DNSServiceErrorType e,
                                const char* name, const char*, const char*, void* context) {
        auto* self = static_cast<Registration*>(context);
        if (e == kDNSServiceErr_NameConflict) {
            self->queue([self] { self->renamed(); });
            return;
        }
        if (e != kDNSServiceErr_NoError) {
            self->queue([self, e] { self->broke(errorText(e)); });
            return;
        }
        // The name is copied, since the library's string is good only during the callback. It is
        // the name really registered, which may carry a number the caller did not ask for.
        self->queue([self, n = QString::fromUtf8(name)] {
            if (auto f = self->h_.registered) f(n);
        });
    }
    // The handler is copied before the call, so it outlives the operation if it destroys it.
    void broke(const QString& why) override {
        if (auto f = h_.failed) f(why);
    }
    DnsSdRegisterHandlers h_;
    QByteArray type_, domain_;
    QString base_;
    quint16 port_ = 0;
    // Number of the last name tried; 1 stands for the plain name, without a suffix.
    int attempt_ = 1;
    bool conflict_ = false;
};

class Browse : public Watched {
public:
    explicit Browse(DnsSdBrowseHandlers h) : h_(std::move(h)) {}
    bool start(const QString& type, const QString& domain, QString* error) {
        DNSServiceRef ref = nullptr;
        const DNSServiceErrorType e =
            DNSServiceBrowse(&ref, 0, kDNSServiceInterfaceIndexAny, bare(type).constData(),
                             bare(domain).constData(), &Browse::reply, this);
        if (e != kDNSServiceErr_NoError || !watch(ref)) {
            if (ref) DNSServiceRefDeallocate(ref);
            if (error) *error = errorText(e);
            return false;
        }
        return true;
    }

private:
    static void DNSSD_API reply(DNSServiceRef, DNSServiceFlags flags, uint32_t,
                                DNSServiceErrorType e, const char* name, const char*, const char*,
                                void* context) {
        auto* self = static_cast<Browse*>(context);
        if (e != kDNSServiceErr_NoError) {
            self->queue([self, e] { self->broke(errorText(e)); });
            return;
        }
        // Without the add flag the service has gone. The second flag says that more replies follow
        // at once, so a handler can put off its update until it is false.
        const bool added = flags & kDNSServiceFlagsAdd;
        const bool more = flags & kDNSServiceFlagsMoreComing;
        self->queue([self, n = QString::fromUtf8(name), added, more] {
            if (auto f = self->h_.changed) f(n, added, more);
        });
    }
    void broke(const QString& why) override {
        if (auto f = h_.failed) f(why);
    }
    DnsSdBrowseHandlers h_;
};

// Resolves the service to its host and port, then asks for the host's IPv4
// address (the system's name lookup may not know .local names).
class Resolve : public Watched {
public:
    explicit Resolve(DnsSdResolveHandlers h) : h_(std::move(h)) {}
    bool start(const QString& name, const QString& type, const QString& domain, QString* error) {
        DNSServiceRef ref = nullptr;
        const DNSServiceErrorType e = DNSServiceResolve(
            &ref, 0, kDNSServiceInterfaceIndexAny, name.toUtf8().constData(),
            bare(type).constData(), bare(domain).constData(), &Resolve::resolved, this);
        if (e != kDNSServiceErr_NoError || !watch(ref)) {
            if (ref) DNSServiceRefDeallocate(ref);
            if (error) *error = errorText(e);
            return false;
        }
        return true;
    }

private:
    static void DNSSD_API resolved(DNSServiceRef, DNSServiceFlags, uint32_t interfaceIndex,
                                   DNSServiceErrorType e, const char*, const char* host,
                                   uint16_t port, uint16_t, const unsigned char*, void* context) {
        auto* self = static_cast<Resolve*>(context);
        if (e != kDNSServiceErr_NoError) {
            self->queue([self, e] { self->broke(errorText(e)); });
            return;
        }
        // The port arrives in network byte order and is turned round here; the host text is copied
        // because it ends with the callback.
        self->queue([self, h = QByteArray(host), p = ntohs(port), interfaceIndex] {
            self->lookUpAddress(h, p, interfaceIndex);
        });
    }
    // The second step, run from drain(). Several replies may be queued before the first is
    // handled, and stop() does not remove them, so a port already set marks the later ones as
    // surplus.
    void lookUpAddress(const QByteArray& host, quint16 port, uint32_t interfaceIndex) {
        if (port_) return;  // answered already
        port_ = port;
        host_ = QString::fromUtf8(host);
        if (host_.endsWith('.')) host_.chop(1);
        stop();
        // A host that is already a literal address needs no query.
        if (!QHostAddress(host_).isNull()) return finish(host_);
        DNSServiceRef ref = nullptr;
        const DNSServiceErrorType e =
            DNSServiceQueryRecord(&ref, 0, interfaceIndex, host.constData(), kDNSServiceType_A,
                                  kDNSServiceClass_IN, &Resolve::address, this);
        if (e != kDNSServiceErr_NoError || !watch(ref)) {
            if (ref) DNSServiceRefDeallocate(ref);
            finish(host_);  // the system's lookup may still know it
        }
    }
    static void DNSSD_API address(DNSServiceRef, DNSServiceFlags flags, uint32_t,
                                  DNSServiceErrorType e, const char*, uint16_t type, uint16_t,
                                  uint16_t length, const void* data, uint32_t, void* context) {
        auto* self = static_cast<Resolve*>(context);
        // Such answers are passed over without ending the query, which waits for a usable one. The
        // length check guards the four bytes read below.
        if (e != kDNSServiceErr_NoError || !(flags & kDNSServiceFlagsAdd) ||
            type != kDNSServiceType_A || length != 4)
            return;
        const auto* b = static_cast<const unsigned char*>(data);
        const QString ip = QStringLiteral("%1.%2.%3.%4").arg(b[0]).arg(b[1]).arg(b[2]).arg(b[3]);
        self->queue([self, ip] { self->finish(ip); });
    }
    // This and broke() share done_, so the caller gets one outcome, once, even with further events
    // queued. The query is stopped before the handler runs.
    void finish(const QString& host) {
        if (done_) return;
        done_ = true;
        stop();
        if (auto f = h_.resolved) f(host, port_);
    }
    void broke(const QString& why) override {
        if (done_) return;
        done_ = true;
        stop();
        if (auto f = h_.failed) f(why);
    }
    DnsSdResolveHandlers h_;
    QString host_;
    quint16 port_ = 0;
    bool done_ = false;
};

}  // namespace

// Null means failure; judge by that and not by the text, as a refused first name leaves its
// message in `error` even when a numbered one then succeeds. Handlers run later, from the main
// loop, and destroying the returned object ends the registration.
std::unique_ptr<DnsSdOperation> dnssdRegister(const QString& type, const QString& domain,
                                              const QString& name, quint16 port,
                                              DnsSdRegisterHandlers handlers, QString* error) {
    quietCompatibilityWarning();
    auto op = std::make_unique<Registration>(std::move(handlers));
    if (!op->start(type, domain, name, port, error)) return nullptr;
    return op;
}

std::unique_ptr<DnsSdOperation> dnssdBrowse(const QString& type, const QString& domain,
                                            DnsSdBrowseHandlers handlers, QString* error) {
    quietCompatibilityWarning();
    auto op = std::make_unique<Browse>(std::move(handlers));
    if (!op->start(type, domain, error)) return nullptr;
    return op;
}

std::unique_ptr<DnsSdOperation> dnssdResolve(const QString& name, const QString& type,
                                             const QString& domain, DnsSdResolveHandlers handlers,
                                             QString* error) {
    quietCompatibilityWarning();
    auto op = std::make_unique<Resolve>(std::move(handlers));
    if (!op->start(name, type, domain, error)) return nullptr;
    return op;
}

}  // namespace jl::net
