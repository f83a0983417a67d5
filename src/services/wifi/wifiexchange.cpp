/*
 * Sends a flight to another device on the local network and receives one, each as a single frame
 * over TCP. setupWifi opens a listener and publishes its port; the browser lists the peers found,
 * resolves the chosen one and hands its address to sendFlight, which ends in writeMore. An
 * accepted connection is read by readFrom until a flight is decoded, and flightReceived follows
 * after a short delay. There is one slot per direction, in_ and out_, and awaitingAnswer_ keeps
 * further flights out while one waits. Streams leave their slot through retire, and one timer
 * watches for stalls and ends the pause after a header.
 */
#include "wifiexchange.h"

#include <QCollator>
#include <QLoggingCategory>
#include <algorithm>

#include "core/flightobject.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/device.h"
#include "platform/foundation/logging.h"
#include "platform/foundation/numbers.h"
#include "platform/foundation/runloop.h"
#include "platform/system/netmodule.h"

namespace jl::wifi {

namespace {
// The size of readFrom's stack buffer and so the most one read takes; a longer frame needs several
// rounds of its loop.
constexpr int kReadChunk = 64 * 1024;

// Called by the constructor and by frameDeadline, so the default is there whichever runs first.
void registerWifiDefaults() {
    static const bool once = [] {
        Deployment::registerDefaults({{QStringLiteral("wifi/frame_deadline"),
                                       QString::number(WifiExchange::kFrameDeadlineSeconds)}});
        return true;
    }();
    (void)once;
}

// The address of "ADDRESS:PORT" or "[ADDRESS]:PORT", without the port.
QString hostOf(const QString& peer) {
    QString host = peer;
    // The last colon belongs to the port unless the text ends with a bracket: "[a::b]:80" is cut
    // to "[a::b]" and then to "a::b", while "[a::b]" keeps its colons.
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0 && !host.endsWith(QLatin1Char(']'))) host.truncate(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    return host;
}

// An address as written by the connection and the resolve: an IPv4 address
// mapped into IPv6 is the IPv4 one.
QString plainAddress(const QString& address) {
    QString a = address.trimmed().toLower();
    if (a.startsWith(QLatin1String("::ffff:")) && a.count(QLatin1Char('.')) == 3) a = a.mid(7);
    return a;
}

// An unknown (empty) address equals nothing, not even another empty one.
bool sameAddress(const QString& a, const QString& b) {
    return !a.isEmpty() && plainAddress(a) == plainAddress(b);
}

// A claimed name as the prompt shows it: brackets of any kind go, so that the
// only bracketed text is the address the exchange saw.
QString withoutBrackets(const QString& name) {
    // A bracket becomes a space, so the words beside it do not run together, and simplified() then
    // merges the spaces: "Desk(2)" becomes "Desk 2".
    QString out;
    for (const QChar c : name) {
        const QChar::Category cat = c.category();
        if (cat == QChar::Punctuation_Open || cat == QChar::Punctuation_Close)
            out.append(QLatin1Char(' '));
        else
            out.append(c);
    }
    return out.simplified();
}
}  // namespace

// ---- the peer directory ----------------------------------------------------------

void PeerDirectory::start(const QString& type, const QString& domain) {
    // stop() clears type_, so it has to come before the new type is stored; found() reads type_
    // and domain_ for each resolve.
    stop();
    type_ = type;
    domain_ = domain;
    DnsSdBrowseHandlers h;
    h.changed = [this](const QString& name, bool added, bool) {
        if (added)
            found(name);
        else
            removed(name);
    };
    h.failed = [](const QString& why) { qCInfo(lcNet) << "peer directory ended:" << why; };
    QString error;
    browse_ = netLocalPeers().dnssdBrowse(type, domain, std::move(h), &error);
    if (!browse_) qCInfo(lcNet) << "no peer directory:" << error;
}

// Dropping the entries also drops the resolves they own.
void PeerDirectory::stop() {
    browse_.reset();
    entries_.clear();
    type_.clear();
}

// A name already known and any name beyond kMaxPeers are ignored, which bounds the number of
// resolves running at once.
void PeerDirectory::found(const QString& name) {
    if (entries_.count(name) || int(entries_.size()) >= kMaxPeers) return;
    Entry& e = entries_[name];
    if (type_.isEmpty()) return;  // no browse: the caller tells the address
    DnsSdResolveHandlers h;
    // The handlers hold the name and not the entry: they look it up again and do nothing when it
    // has been removed.
    h.resolved = [this, name](const QString& host, quint16) { resolved(name, host); };
    h.failed = [this, name](const QString& why) {
        qCInfo(lcNet) << "peer directory: not resolved:" << why;
        auto it = entries_.find(name);
        if (it != entries_.end()) it->second.resolve.reset();
    };
    e.resolve = netLocalPeers().dnssdResolve(name, type_, domain_, std::move(h), nullptr);
}

void PeerDirectory::removed(const QString& name) { entries_.erase(name); }

// The reset comes last because the resolve owns the handler this call comes from; `name` and
// `address` may not outlive it.
void PeerDirectory::resolved(const QString& name, const QString& address) {
    auto it = entries_.find(name);
    if (it == entries_.end()) return;
    it->second.address = address;
    it->second.resolve.reset();
}

// Several names can share one address. Entries still without an address, because their resolve is
// running or failed, are passed over.
QStringList PeerDirectory::namesAt(const QString& address) const {
    QStringList names;
    for (const auto& [name, e] : entries_)
        if (!e.address.isEmpty() && sameAddress(e.address, address)) names << name;
    return names;
}

// ---- the browser ----------------------------------------------------------------

BrowserViewController::BrowserViewController(WifiExchange& exchange) : exchange_(exchange) {
    resolveTimer_.setSingleShot(true);
    connect(&resolveTimer_, &QTimer::timeout, this, [this] { resolveFailed(); });
    QTimer::singleShot(int(kInitialWait * 1000), this, [this] { initialWaitOver_ = true; });
}

// The handlers of both operations use this object, so the operations end before its members do.
BrowserViewController::~BrowserViewController() {
    resolve_.reset();
    browse_.reset();
}

// Returns whether the search began. A search that fails, at once or later, is only logged; the
// names found so far stay listed.
bool BrowserViewController::searchForServicesOfType(const QString& type, const QString& domain) {
    DnsSdBrowseHandlers h;
    h.changed = [this](const QString& name, bool added, bool moreComing) {
        if (added)
            serviceFound(name, moreComing);
        else
            serviceRemoved(name, moreComing);
    };
    h.failed = [](const QString& why) { qCInfo(lcNet) << "peer search ended:" << why; };
    QString error;
    browse_ = netLocalPeers().dnssdBrowse(type, domain, std::move(h), &error);
    if (!browse_) qCInfo(lcNet) << "no peer search:" << error;
    return bool(browse_);
}

// The stable sort leaves names that differ only in case in the order they were in.
void BrowserViewController::sortServices() {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(services_.begin(), services_.end(), [&](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
}

// The device's own publication is found like any other; it is set aside in ownEntry_ and not
// listed. While more results are on their way the sorting waits, but the screens are told each
// time.
void BrowserViewController::serviceFound(const QString& name, bool moreComing) {
    if (!ownName_.isEmpty() && name == ownName_)
        ownEntry_ = name;
    else if (!services_.contains(name))
        services_.append(name);
    if (!moreComing) sortServices();
    exchange_.refreshWifiPeers();
}

void BrowserViewController::serviceRemoved(const QString& name, bool moreComing) {
    // Goes through the exchange, which ends an outgoing connection as well and then calls
    // stopCurrentResolve here.
    if (name == currentResolve_) exchange_.stopCurrentResolve();
    services_.removeAll(name);
    if (ownEntry_ == name) ownEntry_.clear();
    if (!moreComing) sortServices();
    exchange_.refreshWifiPeers();
}

// The own name may become known, or change, after the search has found it. With A and C listed, B
// set aside and C as the new name, B returns to the list, C is taken out, and A and B remain.
void BrowserViewController::setOwnName(const QString& name) {
    if (name == ownName_) return;
    ownName_ = name;
    if (!ownEntry_.isEmpty()) {
        services_.append(ownEntry_);
        ownEntry_.clear();
    }
    const qsizetype at = services_.indexOf(name);
    if (!name.isEmpty() && at >= 0) {
        ownEntry_ = services_.takeAt(at);
    }
    sortServices();
}

void BrowserViewController::selectServiceAtIndex(const QString& name,
                                                 std::shared_ptr<FlightObject> flight) {
    // The peer may have gone since the screen drew its list; then nothing is started.
    if (!services_.contains(name)) return;
    // Ends an earlier choice first; called later, it would clear the name and the flight stored
    // below.
    stopCurrentResolve();
    currentResolve_ = name;
    flightToSend_ = std::move(flight);
    DnsSdResolveHandlers h;
    h.resolved = [this](const QString& host, quint16 port) {
        // The resolve goes with its handler: what it said is taken first.
        std::shared_ptr<FlightObject> flight = std::move(flightToSend_);
        const QString address = host;
        WifiExchange& exchange = exchange_;
        resolveTimer_.stop();
        resolve_.reset();
        exchange.sendFlight(std::move(flight), address, port);
    };
    h.failed = [this](const QString& why) {
        qCInfo(lcNet) << "peer not resolved:" << why;
        resolveFailed();
    };
    QString error;
    resolve_ = exchange_.resolve(name, std::move(h), &error);
    if (!resolve_) {
        qCInfo(lcNet) << "peer not resolved:" << error;
        // Ends as an unanswered resolve does, from the loop.
        QTimer::singleShot(0, this, [this] { resolveFailed(); });
        return;
    }
    resolveTimer_.start(kResolveTimeoutMs);
}

// The exchange passes its stop on only to the browser it holds. The second call covers one that
// dropBrowser has already let go.
void BrowserViewController::resolveFailed() {
    exchange_.stopCurrentResolve();
    stopCurrentResolve();
}

// Ends the resolve and forgets the flight waiting for it; a connection already made belongs to the
// exchange and is not touched.
void BrowserViewController::stopCurrentResolve() {
    resolveTimer_.stop();
    resolve_.reset();
    currentResolve_.clear();
    flightToSend_.reset();
}

// ---- the exchange ---------------------------------------------------------------

WifiExchange::WifiExchange(QObject* parent) : QObject(parent) {
    registerWifiDefaults();
    // All limits are looked at on this tick, so each takes effect up to a second late.
    stallTimer_.setInterval(1000);
    connect(&stallTimer_, &QTimer::timeout, this, [this] { checkStalls(); });
}

// The delayed flightReceived is cancelled first. The streams are destroyed directly, since the
// timer retire relies on would not fire for an object that is gone.
WifiExchange::~WifiExchange() {
    cancelPerforms(this);
    bvc_.reset();
    directory_.stop();
    publication_.reset();
    listener_.reset();
    in_ = Connection{};
    out_ = Connection{};
    retired_.clear();
}

// Read again at each check, so a changed setting also counts for a running connection. Text that
// is no number, zero and negative values give the default.
double WifiExchange::frameDeadline() {
    registerWifiDefaults();
    bool ok = false;
    const double s =
        Deployment::shared().value(QStringLiteral("wifi/frame_deadline")).toDouble(&ok);
    // A deadline no whole number of milliseconds holds is no setting.
    return ok && s > 0 && checkedMSecs(s) ? s : kFrameDeadlineSeconds;
}

QString WifiExchange::serviceType() {
    return QStringLiteral("_%1._tcp.").arg(QStringLiteral("JetlorePro"));
}

qint64 WifiExchange::nowMs() { return Clock::now().toMSecsSinceEpoch(); }

quint16 WifiExchange::port() const { return listener_ ? listener_->port() : 0; }

// The browser takes the name before the signal goes out, so a slot that reads the peers no longer
// sees this device among them. An unchanged name is not signalled.
void WifiExchange::setWifiOwnName(const QString& name) {
    if (wifiOwnName_ == name) return;
    wifiOwnName_ = name;
    if (bvc_) bvc_->setOwnName(name);
    emit ownNameChanged(name);
}

// The browser is destroyed at once, unlike in dropBrowser, so this must not be called from one of
// its handlers. The name is cleared without ownNameChanged.
void WifiExchange::reset() {
    wifiOwnName_.clear();
    bvc_.reset();
    stopServer();
    stopCurrentResolve();
    stopRecCurrentResolve();
    awaitingAnswer_ = false;
}

bool WifiExchange::listen(const QString& address, quint16 port, QString* error) {
    listener_ = netLocalPeers().listenTcp(
        address, port, [this](std::unique_ptr<TcpStream> s) { acceptConnection(std::move(s)); },
        error);
    return bool(listener_);
}

void WifiExchange::setupWifi() {
    stopServer();
    stopCurrentResolve();
    // A failure is said once a session: the window comes and goes often.
    auto alertOnce = [this](const QString& title) {
        if (shownAlerts_.contains(title)) return;
        shownAlerts_.append(title);
        emit serverAlert(title);
    };
    QString error;
    // Port 0 lets the system choose a free port. The listener has to exist before the publication,
    // which announces the number port() then reads from it.
    if (!listen(QString(), 0, &error)) {
        qCWarning(lcNet) << "Wi-Fi listener:" << error;
        alertOnce(QStringLiteral("Failed creating server"));
        return;
    }
    DnsSdRegisterHandlers h;
    h.registered = [this](const QString& name) {
        published_ = true;
        setWifiOwnName(name);
        // A repeated registration only updates the name; a running directory keeps what it has
        // found.
        if (!directory_.isRunning()) directory_.start(serviceType(), serviceDomain());
    };
    // The daemon went away: no peer can find the port any more.
    h.failed = [this](const QString& why) {
        qCInfo(lcNet) << "publication ended:" << why;
        stopServer();
    };
    publication_ = netLocalPeers().dnssdRegister(serviceType(), serviceDomain(), QString(), port(),
                                                 std::move(h), &error);
    if (!publication_) {
        qCWarning(lcNet) << "Wi-Fi publication:" << error;
        // Without a publication no peer can find the port, so the listener is closed as well.
        stopServer();
        alertOnce(QStringLiteral("Failed enabling Bonjour server"));
    }
}

// Ends being found and taking new connections; transfers in in_ and out_ go on.
void WifiExchange::stopServer() {
    directory_.stop();
    publication_.reset();
    published_ = false;
    listener_.reset();
}

// ---- the browser, as the share screens see it

void WifiExchange::startBrowser() {
    if (bvc_) return;
    bvc_ = std::make_unique<BrowserViewController>(*this);
    bvc_->searchForServicesOfType(serviceType(), serviceDomain());
    // The name may still be empty here; setWifiOwnName passes it on once the publication has one.
    bvc_->setOwnName(wifiOwnName_);
}

void WifiExchange::dropBrowser() {
    if (!bvc_) return;
    // The browser may be the caller (its resolve's end): it goes from the loop.
    BrowserViewController* old = bvc_.release();
    // bvc_ is already null, so peers() is empty from here on, though the old browser's search
    // lasts until it is deleted.
    old->stopCurrentResolve();
    old->deleteLater();
}

QStringList WifiExchange::peers() const { return bvc_ ? bvc_->services() : QStringList(); }

std::unique_ptr<DnsSdOperation> WifiExchange::resolve(const QString& name,
                                                      DnsSdResolveHandlers handlers,
                                                      QString* error) {
    if (resolver_) return resolver_(name, std::move(handlers), error);
    return netLocalPeers().dnssdResolve(name, serviceType(), serviceDomain(), std::move(handlers),
                                        error);
}

// The claimed name comes from the sender, so it stands alone only when the directory lists it at
// the sender's address or no address is known. For a claimed "Desk": one other name listed there,
// "Lamp", gives "Lamp"; none or several others give "Desk (ADDRESS)"; without a usable name the
// address is shown.
QString WifiExchange::describeSender(const QString& claimed, const QString& peer) const {
    const QString address = hostOf(peer);
    const QString name = displayableName(claimed);
    QStringList listed;
    for (const QString& n : directory_.namesAt(address))
        if (n != wifiOwnName_) listed << displayableName(n);
    // The address's own published name: the claimed one where it is among them.
    if (!name.isEmpty() && listed.contains(name)) return name;
    if (listed.size() == 1) return listed.first();
    const QString plain = withoutBrackets(name);
    if (plain.isEmpty()) return address;
    if (address.isEmpty()) return plain;
    return QStringLiteral("%1 (%2)").arg(plain, address);
}

// ---- connections

void WifiExchange::retire(std::unique_ptr<TcpStream> stream) {
    // A stream is often given up from within one of its own handlers. Keeping it until the loop's
    // next pass lets that handler return before the stream is destroyed.
    if (!stream) return;
    retired_.push_back(std::move(stream));
    QTimer::singleShot(0, this, [this] { retired_.clear(); });
}

void WifiExchange::wire(Connection& c, bool incoming) {
    TcpStream* s = c.stream.get();
    // Finds the slot again at each event. A retired stream no longer matches its slot, so its late
    // events get null and do nothing.
    auto mine = [this, s, incoming]() -> Connection* {
        Connection& c = incoming ? in_ : out_;
        return c.stream.get() == s ? &c : nullptr;
    };
    TcpStream::Handlers h;
    h.opened = [this, mine] {
        if (Connection* c = mine()) {
            c->opened = true;
            c->lastProgressMs = nowMs();
            if (c == &out_) {
                isStreamClosed_ = false;
                writeMore();
            }
        }
    };
    h.readable = [this, mine, incoming] {
        if (Connection* c = mine()) readFrom(*c, incoming);
    };
    h.written = [this, mine] {
        if (Connection* c = mine()) {
            c->lastProgressMs = nowMs();
            // Goes on with what is left of the frame, or notices that the stream's buffer is empty
            // and the send is finished.
            if (c == &out_) writeMore();
        }
    };
    h.ended = [this, mine, incoming] {
        if (!mine()) return;
        // A complete frame makes readFrom give up the stream, so an end seen here came before the
        // frame was whole.
        if (incoming)
            dropIncoming(QStringLiteral("closed mid-frame"));
        else
            outgoingEnded();
    };
    h.failed = [this, mine, incoming](const QString& why) {
        Connection* c = mine();
        if (!c) return;
        qCInfo(lcNet) << "Wi-Fi connection:" << why;
        if (incoming) {
            dropIncoming(QStringLiteral("connection error"));
        } else if (!c->opened) {
            // The connection never opened, so the user gets an alert about connecting and
            // sendFailed is not emitted; after opening, the same event is a failed send.
            stopCurrentResolve();
            isStreamClosed_ = true;
            emit serverAlert(QStringLiteral("Failed connecting to server"));
        } else {
            failSend("connection error");
        }
    };
    // Both times start now, before the connection is open, so one that never opens runs into the
    // idle limit too.
    c.startedMs = c.lastProgressMs = nowMs();
    c.stream->setHandlers(std::move(h));
    updateStallTimer();
}

void WifiExchange::acceptConnection(std::unique_ptr<TcpStream> stream) {
    if (!stream) return;
    const QString peer = stream->peer();
    if (in_.stream || awaitingAnswer_) {
        // One incoming connection at a time, and none while a received flight
        // waits for its answer: the sender's connection ends before its payload.
        retire(std::move(stream));
        emit connectionRefused(peer, QStringLiteral("busy"));
        return;
    }
    in_ = Connection{};
    in_.stream = std::move(stream);
    in_.peer = peer;
    // An accepted stream is already connected; reading does not wait for the opened event.
    in_.opened = true;
    wire(in_, true);
}

// Serves both directions: a frame the peer sends back over the outgoing connection is taken as a
// received flight too. `c` is in_ or out_ itself and is emptied by the drop and stop calls, so
// what is needed from it is copied before them.
void WifiExchange::readFrom(Connection& c, bool incoming) {
    char buffer[kReadChunk];
    while (c.stream) {
        // Asks for no more than the reader still wants of this frame, so it is never fed bytes
        // beyond its end.
        const qsizetype want = std::min<qsizetype>(c.reader.wanted(), kReadChunk);
        if (want <= 0) break;
        const qint64 n = c.stream->read(buffer, want);
        if (n <= 0) break;
        c.lastProgressMs = nowMs();
        c.received += n;
        c.reader.feed(buffer, qsizetype(n));
    }
    if (c.reader.state() == FrameReader::State::Refused) {
        const QString why = c.reader.refusal();
        qCInfo(lcNet) << "Wi-Fi frame refused:" << why;
        if (incoming)
            dropIncoming(why);
        else
            dropOutgoing("the peer sent no frame");
        return;
    }
    // Part of a frame stays in the reader until the next readable event.
    if (c.reader.state() != FrameReader::State::Complete) return;
    const QByteArray payload = c.reader.takePayload();
    QString error;
    auto flight = decodeFlight(payload, &error);
    // awaitingAnswer_ can have been set since this connection began, by a flight that came over
    // the other one; this flight is then dropped as busy.
    if (!flight || awaitingAnswer_) {
        if (!flight) qCInfo(lcNet) << "Wi-Fi frame dropped:" << error;
        const QString why =
            flight ? QStringLiteral("busy") : QStringLiteral("not a flight: ") + error;
        if (incoming)
            dropIncoming(why);
        else
            dropOutgoing("the peer sent no flight");
        return;
    }
    wifiFlightObject_ = flight;
    wifiFlightPeer_ = c.peer;
    senderDescription_ = describeSender(flight->wifiSenderName, c.peer);
    awaitingAnswer_ = true;
    // 0.5 seconds for an incoming flight on a device that is no tablet; 0.2 on a tablet or for a
    // flight that came over the outgoing connection. The flight and its sender's description are
    // stored before, ready for the slots of flightReceived.
    const double delay = incoming && !DeviceProfile::current().isTablet() ? 0.5 : 0.2;
    performAfterDelay(this, delay, [this] { emit flightReceived(); });
    // The connection closes on the loop's next pass.
    if (incoming)
        stopRecCurrentResolve();
    else
        stopCurrentResolve();
}

void WifiExchange::dropIncoming(const QString& reason) {
    // Copied first, because the stop empties in_. The signal comes last, when the slot is free
    // again.
    const QString peer = in_.peer;
    stopRecCurrentResolve();
    emit connectionRefused(peer, reason);
}

void WifiExchange::stopRecCurrentResolve() {
    retire(std::move(in_.stream));
    in_ = Connection{};
    updateStallTimer();
}

// ---- sending

void WifiExchange::sendFlight(std::shared_ptr<FlightObject> flight, const QString& host,
                              quint16 port) {
    if (!flight) {
        stopCurrentResolve();
        return;
    }
    // Written into the caller's own flight object, since the archive made below takes the name
    // from there.
    flight->wifiSenderName = bvc_ ? bvc_->ownName() : wifiOwnName_;
    sendOver(netLocalPeers().connectTcp(host, port), archiveFlight(*flight));
}

void WifiExchange::sendOver(std::unique_ptr<TcpStream> stream, const QByteArray& payload) {
    stopCurrentResolve();
    if (!stream) {
        emit serverAlert(QStringLiteral("Failed connecting to server"));
        return;
    }
    // Starts from zero: stopCurrentResolve has kept the counts of the send before this one.
    out_ = Connection{};
    out_.peer = stream->peer();
    out_.stream = std::move(stream);
    out_.frame = frame(payload);
    out_.sent = 0;
    // Nothing is written yet; the opened event makes the first call of writeMore.
    wire(out_, false);
}

// Called again at each opened and written event and after the pause, and each time goes on at
// out_.sent. The stream may take fewer bytes than offered: with 1000 due and 400 taken, the next
// call offers the other 600.
void WifiExchange::writeMore() {
    if (!out_.stream || !out_.opened || out_.sent < 0 || out_.finished) return;
    // The header first; the payload once the pause after it is over.
    const qint64 upTo =
        out_.payloadDue ? out_.frame.size() : std::min<qint64>(kHeaderBytes, out_.frame.size());
    if (out_.sent < upTo) {
        const qint64 n = out_.stream->write(out_.frame.constData() + out_.sent, upTo - out_.sent);
        if (n < 0) {
            failSend("write error");
            return;
        }
        if (n > 0) {
            out_.sent += n;
            out_.lastProgressMs = nowMs();
        }
    }
    // headerDoneMs is set once, so later calls during the pause do not begin it anew.
    if (!out_.payloadDue && out_.sent == upTo && out_.headerDoneMs == 0) {
        out_.headerDoneMs = nowMs();
        stallTimer_.start();  // its next tick ends the pause
    }
    // The stream having taken all bytes is not enough: its own buffer has to be empty too, or a
    // later written event comes back here.
    if (out_.sent == out_.frame.size() && out_.stream->bytesToWrite() == 0) {
        out_.finished = true;
        emit sendFinished();
    }
}

// sendFailed goes out while the connection is still in its slot; the clean-up follows.
void WifiExchange::failSend(const char* why) {
    qCInfo(lcNet) << "Wi-Fi send failed:" << why;
    emit sendFailed();
    stopCurrentResolve();
    isStreamClosed_ = true;
}

void WifiExchange::outgoingEnded() {
    // Ended before every byte was handed over: the receiver refused it (busy) or
    // went away.
    if (!out_.finished) {
        failSend("the connection ended");
        return;
    }
    // All bytes were handed over, so the peer's closing is the normal end of a send, and the
    // browser has done its work.
    stopCurrentResolve();
    isStreamClosed_ = true;
    dropBrowser();
}

// Once the send is finished, a useless answer from the peer does not make it a failed one; the
// connection just ends, and the browser stays.
void WifiExchange::dropOutgoing(const char* why) {
    if (!out_.finished) {
        failSend(why);
        return;
    }
    stopCurrentResolve();
    isStreamClosed_ = true;
}

// Ends the outgoing connection and the browser's resolve together. The browser's method of the
// same name does not call back, so the two do not loop.
void WifiExchange::stopCurrentResolve() {
    retire(std::move(out_.stream));
    Connection last;
    // What was sent is still told by sendComplete().
    last.frame = out_.frame;
    last.sent = out_.sent;
    last.finished = out_.finished;
    out_ = std::move(last);
    if (bvc_) bvc_->stopCurrentResolve();
    updateStallTimer();
}

// ---- stalls

void WifiExchange::checkStalls() {
    const qint64 now = nowMs();
    const qint64 limit = qint64(kStallSeconds * 1000);
    // The deadline counts from the start and the idle limit below from the last bytes. A sender
    // that keeps trickling bytes never becomes idle, but still meets the deadline.
    if (in_.stream && now - in_.startedMs > qint64(frameDeadline() * 1000))
        dropIncoming(QStringLiteral("frame deadline"));
    if (in_.stream && now - in_.lastProgressMs > limit) dropIncoming(QStringLiteral("idle"));
    if (out_.stream && !out_.finished && now - out_.lastProgressMs > limit) failSend("stalled");
    // Ends the pause: payloadDue raises writeMore's limit from the header to the whole frame.
    if (out_.stream && !out_.payloadDue && out_.headerDoneMs > 0 &&
        now - out_.headerDoneMs >= qint64(kHeaderPauseSeconds * 1000)) {
        out_.payloadDue = true;
        writeMore();
    }
    updateStallTimer();
}

// A finished send needs no watching. A timer already running is left alone, as starting it again
// would put off its next tick.
void WifiExchange::updateStallTimer() {
    const bool needed = in_.stream || (out_.stream && !out_.finished);
    if (needed && !stallTimer_.isActive())
        stallTimer_.start();
    else if (!needed)
        stallTimer_.stop();
}

// ---- the share screens' list

WifiPeerList::WifiPeerList(WifiExchange& exchange) : exchange_(&exchange) {
    connect(&exchange, &WifiExchange::peersChanged, this, &PeerList::peersChanged);
}

bool WifiPeerList::hasBrowser() const { return exchange_ && exchange_->hasBrowser(); }
void WifiPeerList::startBrowser() {
    if (exchange_) exchange_->startBrowser();
}
void WifiPeerList::dropBrowser() {
    if (exchange_) exchange_->dropBrowser();
}
QStringList WifiPeerList::peers() const { return exchange_ ? exchange_->peers() : QStringList(); }
// The index is turned into a name from the list as it is now. A row beyond its end, as from a list
// that has since shrunk, is ignored.
void WifiPeerList::selectServiceAtIndex(int index, std::shared_ptr<FlightObject> flight) {
    if (!exchange_ || !exchange_->browser()) return;
    const QStringList names = exchange_->peers();
    if (index < 0 || index >= names.size()) return;
    exchange_->browser()->selectServiceAtIndex(names.at(index), std::move(flight));
}

}  // namespace jl::wifi
