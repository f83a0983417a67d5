// The names other devices publish on the local network (DNS-SD service names,
// any UTF-8 bytes of up to 63 bytes each as the daemon hands them over), reported
// to the peer browser and the peer directory in any order, and the senders named
// after them. The browser lists each name once, never this device's own, sorted
// without case once no more changes are coming; the directory keeps at most its
// cap; a sender's description is one line of printable text.
//
// The input is a list of events separated by zero bytes: the first byte of each
// says what happened, the rest is the name.
#include <QCollator>

#include "core/appstate.h"
#include "fuzzsupport.h"
#include "services/wifi/wifiexchange.h"
#include "services/wifi/wififrame.h"

using jl::wifi::BrowserViewController;
using jl::wifi::WifiExchange;

namespace {

// The daemon's longest service name, without its closing zero byte.
constexpr qsizetype kMaxNameBytes = 63;

WifiExchange* g_exchange = nullptr;

void checkBrowser(const BrowserViewController& browser, bool sorted) {
    QStringList services = browser.services();
    if (services.removeDuplicates() != 0) jlfuzz::broken("a peer listed twice");
    if (!browser.ownName().isEmpty() && services.contains(browser.ownName()))
        jlfuzz::broken("this device's own name listed as a peer");
    if (!sorted) return;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (qsizetype i = 1; i < services.size(); ++i)
        if (collator.compare(services[i - 1], services[i]) > 0)
            jlfuzz::broken("the peer list out of order");
}

void checkDescription(const QString& shown, const QString& address) {
    for (const QChar c : shown)
        if (!c.isPrint()) jlfuzz::broken("a sender described with a character not printed");
    if (shown.size() > 64 + address.size() + 3) jlfuzz::broken("a sender's description too long");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    static WifiExchange exchange;
    g_exchange = &exchange;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WifiExchange& exchange = *g_exchange;
    exchange.directory().stop();
    exchange.setWifiOwnName(QString());
    auto browser = std::make_unique<BrowserViewController>(exchange);
    static const QString addresses[] = {QStringLiteral("10.0.0.7"), QStringLiteral("fe80::1"),
                                        QStringLiteral("::ffff:10.0.0.7")};
    static const auto flight = std::make_shared<jl::FlightObject>();
    const QList<QByteArray> events = jlfuzz::bytes(data, size).split('\0');
    bool sorted = true;
    for (const QByteArray& event : events) {
        if (event.isEmpty()) continue;
        const quint8 what = quint8(event[0]);
        const QString name = QString::fromUtf8(event.mid(1, kMaxNameBytes));
        const QString address = addresses[(what >> 4) % 3];
        switch (what & 0x7) {
            case 0:
            case 1:
                browser->serviceFound(name, what & 1);
                sorted = !(what & 1);
                break;
            case 2:
                browser->serviceRemoved(name, what & 8);
                sorted = !(what & 8);
                break;
            case 3:
                // A new name of this device's own sorts the list again.
                if (name != browser->ownName()) sorted = true;
                exchange.setWifiOwnName(name);
                browser->setOwnName(name);
                break;
            case 4:
                exchange.directory().found(name);
                exchange.directory().resolved(name, address);
                break;
            case 5:
                exchange.directory().removed(name);
                break;
            case 6:
                browser->selectServiceAtIndex(name, flight);
                break;
            case 7:
                checkDescription(exchange.describeSender(name, address + QStringLiteral(":5")),
                                 address);
                break;
        }
        checkBrowser(*browser, sorted);
        for (const QString& a : addresses)
            if (exchange.directory().namesAt(a).size() > jl::wifi::PeerDirectory::kMaxPeers)
                jlfuzz::broken("the directory above its cap");
    }
    browser.reset();
    jlfuzz::settle();
    return 0;
}
