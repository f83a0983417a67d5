// jetlore-inspect wifi-receive --port N [--count K]
// jetlore-inspect wifi-send --host H --port N ANSWER.xml [--flight I] [--sender NAME]
//
// The Wi-Fi exchange without DNS-SD. wifi-receive runs the application's
// receiver on 127.0.0.1:N and prints one JSON line per connection:
//   {"peer": "ADDR:PORT", "sender": NAME|null, "flight": {archive key: value, ...}}
//   {"peer": "ADDR:PORT", "refused": REASON}
// and ends after K lines (1 by default). wifi-send sends one flight of an answer
// file with the application's sender and exits 0 once every byte was written.
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <cstdio>

#include "commands.h"
#include "core/appstate.h"
#include "core/flightobject.h"
#include "services/status/statusservice.h"
#include "services/wifi/wifiexchange.h"

namespace inspect {
namespace {

using namespace jl;

// Compact form keeps a record on a single line, as a consumer reading line by line needs.
void printLine(const QJsonObject& o) {
    std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
    // Output to a pipe is normally buffered in blocks. Without the flush, a program waiting for a
    // line could miss it while this process sits in its event loop.
    std::fflush(stdout);
}

// Accepts 0 to max inclusive and writes *out only on success: with max 65535, "65535" is stored,
// while "65536", "-1" and "x" leave the old value.
bool number(const QString& text, int max, int* out) {
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < 0 || v > max) return false;
    *out = v;
    return true;
}

}  // namespace

int cmdWifiReceive(const QStringList& args) {
    // -1 marks a port that was not given, which the check after the loop catches.
    int port = -1, count = 1;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // ++i consumes the value inside the condition, but a still refers to the option's name. A
        // bad port therefore cannot match the --count test and ends in the usage text.
        if (a == QLatin1String("--port") && i + 1 < args.size() &&
            number(args.at(++i), 65535, &port))
            continue;
        // number accepts 0, so the extra test is what demands at least one line.
        if (a == QLatin1String("--count") && i + 1 < args.size() &&
            number(args.at(++i), 1000000, &count) && count > 0)
            continue;
        std::fprintf(stderr, "usage: jetlore-inspect wifi-receive --port N [--count K]\n");
        return 2;
    }
    if (port < 0) {
        std::fprintf(stderr, "usage: jetlore-inspect wifi-receive --port N [--count K]\n");
        return 2;
    }
    AppDelegateState state;
    AppDelegateState::setShared(&state);
    wifi::WifiExchange exchange;
    QString error;
    if (!exchange.listen(QStringLiteral("127.0.0.1"), quint16(port), &error)) {
        std::fprintf(stderr, "jetlore-inspect: cannot listen: %s\n", qPrintable(error));
        return 1;
    }
    // Goes to stderr so that stdout carries JSON lines only.
    std::fprintf(stderr, "listening on 127.0.0.1:%u\n", unsigned(exchange.port()));
    int lines = 0;
    // Shared by both handlers, so refusals count as well: with --count 2, one flight and one
    // refusal end the run. exit only asks the event loop to stop, and exec then returns 0.
    auto counted = [&] {
        if (++lines >= count) QCoreApplication::exit(0);
    };
    QObject::connect(&exchange, &wifi::WifiExchange::flightReceived, [&] {
        // The flight is read and printed before promptAnswered is called. Without a flight object
        // the line still appears, with a null sender and an empty flight.
        const auto f = exchange.wifiFlightObject();
        QJsonObject o{{"peer", exchange.wifiFlightPeer()},
                      {"sender", f && !f->wifiSenderName.isNull() ? QJsonValue(f->wifiSenderName)
                                                                  : QJsonValue()},
                      {"flight", f ? wifi::describeFlight(*f) : QJsonObject()}};
        printLine(o);
        // Ready for the next sender.
        exchange.promptAnswered();
        counted();
    });
    QObject::connect(&exchange, &wifi::WifiExchange::connectionRefused,
                     [&](const QString& peer, const QString& reason) {
                         printLine({{"peer", peer}, {"refused", reason}});
                         counted();
                     });
    // The handlers capture locals by reference; these stay valid because exec runs inside this
    // function.
    return QCoreApplication::exec();
}

int cmdWifiSend(const QStringList& args) {
    const char* usage =
        "usage: jetlore-inspect wifi-send --host H --port N ANSWER.xml [--flight I] "
        "[--sender NAME]\n";
    QString host, file, sender;
    int port = -1, index = 0;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--host") && i + 1 < args.size()) {
            host = args.at(++i);
        } else if (a == QLatin1String("--port") && i + 1 < args.size()) {
            // number leaves port alone on failure, so it is reset here; otherwise --port 80 --port
            // x would go on with 80.
            if (!number(args.at(++i), 65535, &port)) port = -1;
        } else if (a == QLatin1String("--flight") && i + 1 < args.size()) {
            if (!number(args.at(++i), 1000000, &index)) index = -1;
        } else if (a == QLatin1String("--sender") && i + 1 < args.size()) {
            sender = args.at(++i);
        } else if (file.isEmpty() && !a.startsWith(QLatin1String("--"))) {
            file = a;
        } else {
            // index doubles as the error mark for an unknown argument or a second file; it is
            // tested after the loop.
            index = -1;
        }
    }
    // Port 0 passes number but is refused here, since a sender needs a real port to connect to.
    if (host.isEmpty() || port <= 0 || file.isEmpty() || index < 0) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "jetlore-inspect: cannot read the answer file\n");
        return 1;
    }
    AppDelegateState state;
    AppDelegateState::setShared(&state);
    StatusService status{state};
    // The flights in the order the answer lists them.
    const FlightList documentOrder = status.runOnAnswer(in.read(64 * 1024 * 1024));
    // The upper bound is known only once the answer is parsed. An answer without flights refuses
    // even the default index 0.
    if (index >= documentOrder.size()) {
        std::fprintf(stderr, "jetlore-inspect: the answer has %d flights\n",
                     int(documentOrder.size()));
        return 1;
    }
    const std::shared_ptr<FlightObject> flight = documentOrder.at(index);
    wifi::WifiExchange exchange;
    exchange.setWifiOwnName(sender);
    // Each of the three signals connected here ends the event loop: sendFinished with status 0,
    // sendFailed and serverAlert with 1.
    QObject::connect(&exchange, &wifi::WifiExchange::sendFinished,
                     [] { QCoreApplication::exit(0); });
    QObject::connect(&exchange, &wifi::WifiExchange::sendFailed, [] {
        std::fprintf(stderr, "jetlore-inspect: the send failed\n");
        QCoreApplication::exit(1);
    });
    QObject::connect(&exchange, &wifi::WifiExchange::serverAlert, [](const QString& why) {
        std::fprintf(stderr, "jetlore-inspect: %s\n", qPrintable(why));
        QCoreApplication::exit(1);
    });
    // Starts the send from inside the event loop. QCoreApplication::exit has no effect before exec
    // runs, so a failure reported directly from sendFlight would otherwise be lost and the process
    // would keep waiting.
    QTimer::singleShot(0, [&] { exchange.sendFlight(flight, host, quint16(port)); });
    return QCoreApplication::exec();
}

}  // namespace inspect
