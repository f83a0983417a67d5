// jetlore-standin: the local stand-ins of every outside service, on 127.0.0.1.
#include <httplib.h>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QUrl>
#include <csignal>

#include "core/tripitsettings.h"
#include "core/tripsyncsettings.h"
#include "failuremodes.h"
#include "keptfiles.h"
#include "oauthprovider.h"
#include "services.h"
#include "sharingservices.h"
#include "standin.h"
#include "tripitservice.h"
#include "tripsyncservice.h"

namespace {
// Null until main has made the application, and on the push path, which never makes one.
QCoreApplication* g_app = nullptr;
void onSignal(int) {
    if (g_app) QMetaObject::invokeMethod(g_app, &QCoreApplication::quit, Qt::QueuedConnection);
}
}  // namespace

// jetlore-standin push --port N TOKEN JSON: hands a payload to the device that
// holds TOKEN on a running stand-in (its push channel).
int pushCommand(const QStringList& args) {
    const int at = int(args.indexOf(QStringLiteral("--port")));
    // Five arguments are the word push, --port, its number, TOKEN and JSON. The option may stand
    // anywhere after push, as long as its number follows it.
    if (at < 0 || at + 1 >= args.size() || args.size() != 5) {
        QTextStream(stderr) << "usage: jetlore-standin push --port N TOKEN JSON\n";
        return 2;
    }
    QStringList rest = args;
    // The number is taken out before the option, since removing the option first would shift it.
    // From push TOKEN --port 8080 JSON this leaves push TOKEN JSON, so TOKEN is at 1 and JSON at 2
    // wherever the option stood.
    const int port = rest.takeAt(at + 1).toInt();
    rest.removeAt(at);
    httplib::Client client("127.0.0.1", port);
    // Without percent-encoding, a token with & or + in it would be split or changed when the query
    // is read.
    const std::string path =
        "/push/send?token=" + QUrl::toPercentEncoding(rest.at(1)).toStdString();
    auto res = client.Post(path, rest.at(2).toStdString(), "application/json");
    // An empty result means that no HTTP answer came back at all; otherwise the status is shown.
    // Both end with 1, while wrong usage ends with 2, so a script can tell them apart.
    if (!res || res->status != 200) {
        QTextStream(stderr) << "jetlore-standin: push not delivered ("
                            << (res ? QString::number(res->status)
                                    : QStringLiteral("no stand-in on that port"))
                            << ")\n";
        return 1;
    }
    QTextStream(stdout) << "delivered\n";
    return 0;
}

int main(int argc, char** argv) {
    // Handled before the parser exists, because push has its own argument layout and needs no
    // event loop. It counts only as the first argument, and the list starts at argv[1], so push
    // itself is at index 0.
    if (argc > 1 && std::string(argv[1]) == "push") {
        QStringList args;
        for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
        return pushCommand(args);
    }
    QCoreApplication app(argc, argv);
    g_app = &app;
    QCoreApplication::setApplicationName(QStringLiteral("jetlore-standin"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Local stand-ins of the outside services, on 127.0.0.1. Every request is "
        "logged with its login values masked.\n\n"
        "Pushing an alert to the application:\n"
        "  jetlore-standin push --port N TOKEN JSON\n"
        "hands JSON (for example '{\"aps\":{\"alert\":\"Gate changed\"},"
        "\"trackingid\":\"...\"}') to the device that holds TOKEN on the stand-in at port N. "
        "TOKEN is the device token the application registered: the APNSDeviceToken entry "
        "of defaults.ini in its data folder (build/run/data/defaults.ini under "
        "scripts/run)."));
    QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Port (0 picks a free one)."),
                               QStringLiteral("N"), QStringLiteral("0"));
    QCommandLineOption logOpt(QStringLiteral("log"),
                              QStringLiteral("Append every request to this file (JSON lines)."),
                              QStringLiteral("FILE"));
    QCommandLineOption portFileOpt(QStringLiteral("port-file"),
                                   QStringLiteral("Write the bound port to this file."),
                                   QStringLiteral("FILE"));
    QCommandLineOption modeOpt(
        QStringLiteral("mode"),
        QStringLiteral("Fail on purpose: %1; ROUTE=MODE (such as /development/xml=http-500) "
                       "for one route. May be given more than once.")
            .arg(jl::standin::failureModeNames().join(QStringLiteral(", "))),
        QStringLiteral("MODE"));
    QCommandLineOption dataOpt(
        QStringLiteral("data-dir"),
        QStringLiteral("Keep the sign-ins (and the trip-sync accounts' trips, TripIt's deletes) "
                       "in this folder, so that they outlive the process (owner-only files)."),
        QStringLiteral("DIR"));
    QCommandLineOption afterOpt(QStringLiteral("after"),
                                QStringLiteral("Answer N requests well before the --mode starts."),
                                QStringLiteral("N"), QStringLiteral("0"));
    parser.addOptions({portOpt, logOpt, portFileOpt, modeOpt, afterOpt, dataOpt});
    parser.addHelpOption();
    // Ends the process by itself for --help or an unknown option, so the code below sees only
    // options that were declared above.
    parser.process(app);

    jl::standin::Server server;
    if (parser.isSet(logOpt)) server.setLogFile(parser.value(logOpt));
    jl::standin::installServices(server);
    bool ok = false;
    const int after = parser.value(afterOpt).toInt(&ok);
    if (!ok || after < 0) {
        QTextStream(stderr) << "jetlore-standin: --after takes a number of requests\n";
        return 2;
    }
    // Runs before any server starts, so the first request already meets the chosen modes. They are
    // applied to this server alone; those made further down are not passed in.
    if (QString error;
        !jl::standin::applyFailureModes(server, parser.values(modeOpt), after, &error)) {
        QTextStream(stderr) << "jetlore-standin: " << error << "\n";
        return 2;
    }
    int wanted = parser.value(portOpt).toInt(&ok);
    if (!ok || wanted < 0 || wanted > 65535) {
        QTextStream(stderr) << "jetlore-standin: invalid port\n";
        return 2;
    }
    // Stays empty without --data-dir, and the services below test for that before they keep
    // anything. The absolute path holds even if the working directory changes later.
    QString kept;
    if (parser.isSet(dataOpt)) {
        kept = QDir(parser.value(dataOpt)).absolutePath();
        if (!jl::standin::makeKeptFolder(kept)) {
            QTextStream(stderr) << "jetlore-standin: cannot make the folder " << kept << "\n";
            return 2;
        }
    }
    // From here on the bound port counts, not the wanted one: with --port 0, wanted stays 0 while
    // port is the number picked. The other servers must use that same number, which they can
    // because each listens on a different loopback address.
    const int port = server.start(wanted);
    if (port < 0) {
        QTextStream(stderr) << "jetlore-standin: cannot listen on 127.0.0.1:" << wanted << "\n";
        return 1;
    }
    // The trip-sync service keys its tokens on its host: it has an address of its
    // own, on the same port.
    jl::standin::TripSyncService tripSync(jl::tripsync::consumerKey().toStdString(),
                                          jl::tripsync::consumerSecret().toStdString());
    tripSync.oauth().addAccount(jl::standin::kDemoEmail, jl::standin::kDemoPassword);
    if (!kept.isEmpty()) tripSync.keepIn(kept);
    // Declared after its service, as are the servers below, so that it is destroyed first on every
    // return path.
    jl::standin::Server tripSyncServer;
    tripSync.installOn(tripSyncServer);
    if (parser.isSet(logOpt)) tripSyncServer.setLogFile(parser.value(logOpt));
    if (tripSyncServer.start(port, "127.0.0.3") < 0) {
        QTextStream(stderr) << "jetlore-standin: cannot listen on 127.0.0.3:" << port << "\n";
        return 1;
    }
    // TripIt's sign-in, also on an address of its own.
    // Its API answers from a demo account: the trips of a browser sign-in.
    jl::standin::TripItService tripIt(jl::tripit::consumerKey().toStdString(),
                                      jl::tripit::consumerSecret().toStdString());
    // The day is read once at start and from the system clock, so a process that runs past
    // midnight keeps the demo trips it began with.
    tripIt.addDemoTrips("",
                        QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString());
    if (!kept.isEmpty()) tripIt.keepIn(kept);
    jl::standin::Server tripItServer;
    tripIt.installOn(tripItServer);
    if (parser.isSet(logOpt)) tripItServer.setLogFile(parser.value(logOpt));
    if (tripItServer.start(port, "127.0.0.2") < 0) {
        QTextStream(stderr) << "jetlore-standin: cannot listen on 127.0.0.2:" << port << "\n";
        return 1;
    }
    // The microblog and the social network, each on an address of its own.
    jl::standin::MicroblogPostService microblog("mb-consumer-7f3a9c2e",
                                                "mb-secret-4d8b1e6f0a2c5e7b9d1f3a5c");
    microblog.oauth().addAccount("demo", "jetlore");
    // Both sign-in services may share the folder because each has a file name of its own.
    if (!kept.isEmpty())
        microblog.oauth().keepTokensIn(kept + QStringLiteral("/microblog-tokens.json"));
    jl::standin::Server microblogServer;
    microblog.installOn(microblogServer);
    if (parser.isSet(logOpt)) microblogServer.setLogFile(parser.value(logOpt));
    jl::standin::SocialPostService social;
    social.addAccount("demo", "jetlore");
    if (!kept.isEmpty()) social.keepTokensIn(kept + QStringLiteral("/social-tokens.json"));
    jl::standin::Server socialServer;
    social.installOn(socialServer);
    if (parser.isSet(logOpt)) socialServer.setLogFile(parser.value(logOpt));
    // The second start is not tried if the first fails, so the message names both addresses
    // without saying which one was refused.
    if (microblogServer.start(port, "127.0.0.4") < 0 || socialServer.start(port, "127.0.0.5") < 0) {
        QTextStream(stderr) << "jetlore-standin: cannot listen on 127.0.0.4/5:" << port << "\n";
        return 1;
    }
    // Written only once all five servers listen, so a script that waits for this file can use any
    // of the addresses. It is also how a script learns the port that --port 0 picked.
    if (parser.isSet(portFileOpt)) {
        QFile f(parser.value(portFileOpt));
        if (f.open(QIODevice::WriteOnly)) f.write(QByteArray::number(port) + '\n');
    }
    // Qt::endl flushes, so a program reading this through a pipe gets the line at once and not
    // when the process ends.
    QTextStream(stdout) << "jetlore-standin listening on " << server.baseUrl() << Qt::endl;
    // Set just before the event loop, which is what acts on the quit request. Until then a signal
    // has its default effect and ends the process directly.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    const int rc = app.exec();
    // Reached after quit, with rc 0. The servers stop in the reverse order of their start, while
    // the services they were installed from still exist.
    socialServer.stop();
    microblogServer.stop();
    tripItServer.stop();
    tripSyncServer.stop();
    server.stop();
    return rc;
}
