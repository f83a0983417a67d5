// The Wi-Fi exchange: a received frame read, decoded and prompted, beside a
// plain alert box with the same text (the baseline); and, where an Avahi daemon
// answers (scripts/bench runs this program under scripts/private-mdns when it
// can), how long a second instance takes to list a peer that just started.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <cstring>

#include "core/flightobject.h"
#include "figures.h"
#include "platform/foundation/runloop.h"
#include "platform/ui/alertview.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"
#include "services/wifi/wifiexchange.h"
#include "services/wifi/wififrame.h"

namespace {

using namespace jl;

// The sender's name here must match the literal in plainPrompt: both boxes then read "Anna's Phone
// wants to share...", so the comparison is between equal texts.
std::shared_ptr<FlightObject> sampleFlight() {
    auto f = std::make_shared<FlightObject>();
    f->FlightHistoryId = QStringLiteral("245233611");
    f->AirlineCode = QStringLiteral("AA");
    f->AirlineName = QStringLiteral("American Airlines");
    f->FlightNumber = QStringLiteral("117");
    f->AirportCode = QStringLiteral("JFK");
    f->AirportName = QStringLiteral("John F Kennedy International Airport");
    f->City = QStringLiteral("New York");
    f->DAirportCode = QStringLiteral("LAX");
    f->DAirportName = QStringLiteral("Los Angeles International Airport");
    f->DCity = QStringLiteral("Los Angeles");
    f->ScheduledGateDepartureDate = QStringLiteral("2011-06-15 16:00:00");
    f->ScheduledGateArrivalDate = QStringLiteral("2011-06-15 19:10:00");
    f->DepartureGate = QStringLiteral("B3");
    f->notes = QStringLiteral("Seat 32A, window.");
    f->wifiSenderName = QStringLiteral("Anna's Phone");
    return f;
}

// The frame is encoded on the first call and kept, so later rounds time the receiving side only,
// not the archiving.
const QByteArray& frameBytes() {
    static const QByteArray b = wifi::frame(wifi::archiveFlight(*sampleFlight()));
    return b;
}

const QString kQuestion =
    QStringLiteral("wants to share flight information with you. Do you want to save this flight?");

// The receiving side's work for one frame: the reader, the decoder, the prompt
// shown and painted.
void receiveAndPrompt(ui::Window& window) {
    // A new reader for each frame, so no state carries over from one round to the next; the whole
    // frame is fed in one piece.
    wifi::FrameReader reader;
    reader.feed(frameBytes());
    auto flight = wifi::decodeFlight(reader.takePayload());
    auto* box = new ui::AlertView(QString(), flight->wifiSenderName + ' ' + kQuestion,
                                  QStringLiteral("Accept"), {QStringLiteral("Ignore")});
    box->show();
    window.repaint();
    // Closing the box is part of the work on both sides, and it keeps boxes from piling up over
    // the rounds.
    ui::AlertView::dismissAll();
}

void plainPrompt(ui::Window& window) {
    auto* box = new ui::AlertView(QString(), QStringLiteral("Anna's Phone ") + kQuestion,
                                  QStringLiteral("Accept"), {QStringLiteral("Ignore")});
    box->show();
    window.repaint();
    ui::AlertView::dismissAll();
}

void BM_ReadAndDecodeFrame(benchmark::State& s) {
    for (auto _ : s) {
        wifi::FrameReader reader;
        reader.feed(frameBytes());
        // The decoded flight is otherwise unused; DoNotOptimize keeps the compiler from dropping
        // the work that makes it.
        benchmark::DoNotOptimize(wifi::decodeFlight(reader.takePayload()));
    }
}
BENCHMARK(BM_ReadAndDecodeFrame)->Unit(benchmark::kMicrosecond);

int reportFigures() {
    bench::Figures fig;
    ui::Window window(ui::Window::phoneSize());
    window.makeKeyAndVisible();
    // Events pending from showing the window are handled here, so that they do not fall into the
    // first timed round.
    QCoreApplication::processEvents();
    const bench::Pair prompt = bench::interleaved(
        51, [&] { receiveAndPrompt(window); }, [&] { plainPrompt(window); });
    // Dividing by 1e6 turns nanoseconds into milliseconds: 2,500,000 would be shown as 2.5 against
    // the goal of 5.0. The plain box's time and the ratio are only detail text.
    fig.timeBelow("Wi-Fi: a received frame read, decoded and prompted", prompt.measured / 1e6, 5.0,
                  "plain alert box " + std::to_string(prompt.baseline / 1e6) + " ms (" +
                      std::to_string(prompt.ratio()) + "x)");

    // A peer listed after its start: only where a daemon answers.
    wifi::WifiExchange a;
    bool noDaemon = false;
    // Connected before setupWifi, so that an alert raised during the setup itself is caught too.
    QObject::connect(&a, &wifi::WifiExchange::serverAlert, [&] { noDaemon = true; });
    a.setupWifi();
    // Ends at whichever comes first, the alert or a name of its own; if neither comes in time, the
    // empty name below counts as no daemon.
    runMainLoopUntil([&] { return noDaemon || !a.wifiOwnName().isEmpty(); }, 5);
    if (noDaemon || a.wifiOwnName().isEmpty()) {
        std::printf(
            "FIGURE\tWi-Fi: a new peer listed after its start\tn/a\t< 2000 ms\t"
            "skipped (no Avahi daemon; scripts/private-mdns gives one)\n");
        // The skipped figure is printed as n/a and not added to fig, so the status rests on the
        // prompt figure alone.
        return fig.status();
    }
    a.startBrowser();
    runMainLoopFor(1.2);  // the browser's first answers are in
    QElapsedTimer t;
    // The clock starts before the second instance exists, so the time covers its construction and
    // setup as well as its discovery by the first.
    t.start();
    wifi::WifiExchange b;
    b.setupWifi();
    // The name is read afresh at each check, because it is empty until the setup gives one; an
    // empty name is never looked up among the peers.
    const bool listed = runMainLoopUntil(
        [&] { return !b.wifiOwnName().isEmpty() && a.peers().contains(b.wifiOwnName()); }, 10);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    std::printf("b=%s a=%s peers=%s\n", qPrintable(b.wifiOwnName()), qPrintable(a.wifiOwnName()),
                qPrintable(a.peers().join(",")));
    // A peer that was not listed is entered as 1e9 ms, far over the 2000 ms goal, so the figure
    // misses it whatever the wait took.
    fig.timeBelow("Wi-Fi: a new peer listed after its start", listed ? ms : 1e9, 2000.0,
                  listed ? "published and browsed through the Avahi daemon" : "NOT LISTED");
    return fig.status();
}

}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication is constructed, which is when Qt picks its platform; a value already
    // in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::useSystemFont();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return reportFigures();
}
