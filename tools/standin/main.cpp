// jetlore-standin: the local stand-ins of every outside service, on 127.0.0.1.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <csignal>

#include "services.h"
#include "tripsyncservice.h"
#include "core/tripitsettings.h"
#include "core/tripsyncsettings.h"
#include "oauthprovider.h"
#include "standin.h"

namespace {
QCoreApplication* g_app = nullptr;
void onSignal(int) {
    if (g_app) QMetaObject::invokeMethod(g_app, &QCoreApplication::quit, Qt::QueuedConnection);
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    g_app = &app;
    QCoreApplication::setApplicationName(QStringLiteral("jetlore-standin"));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Local stand-ins of the outside services, on 127.0.0.1."));
    parser.addHelpOption();
    QCommandLineOption portOpt(QStringLiteral("port"), QStringLiteral("Port (0 picks a free one)."),
                               QStringLiteral("N"), QStringLiteral("0"));
    QCommandLineOption logOpt(QStringLiteral("log"),
                              QStringLiteral("Append every request to this file (JSON lines)."),
                              QStringLiteral("FILE"));
    QCommandLineOption portFileOpt(QStringLiteral("port-file"),
                                   QStringLiteral("Write the bound port to this file."),
                                   QStringLiteral("FILE"));
    parser.addOptions({portOpt, logOpt, portFileOpt});
    parser.process(app);

    jl::standin::Server server;
    if (parser.isSet(logOpt)) server.setLogFile(parser.value(logOpt));
    jl::standin::installServices(server);
    bool ok = false;
    int wanted = parser.value(portOpt).toInt(&ok);
    if (!ok || wanted < 0 || wanted > 65535) {
        QTextStream(stderr) << "jetlore-standin: invalid port\n";
        return 2;
    }
    const int port = server.start(wanted);
    if (port < 0) {
        QTextStream(stderr) << "jetlore-standin: cannot listen on 127.0.0.1:" << wanted << "\n";
        return 1;
    }
    // The trip-sync service keys its tokens on its host: it has an address of its
    // own, on the same port.
    jl::standin::TripSyncService tripSync(jl::tripsync::consumerKey().toStdString(),
                                          jl::tripsync::consumerSecret().toStdString());
    tripSync.oauth().addAccount("demo@jetlore.example", "jetlore");
    jl::standin::Server tripSyncServer;
    tripSync.installOn(tripSyncServer);
    if (parser.isSet(logOpt)) tripSyncServer.setLogFile(parser.value(logOpt));
    if (tripSyncServer.start(port, "127.0.0.3") < 0) {
        QTextStream(stderr) << "jetlore-standin: cannot listen on 127.0.0.3:" << port << "\n";
        return 1;
    }
    // TripIt's sign-in, also on an address of its own.
    jl::standin::OAuthProvider tripIt("", jl::tripit::consumerKey().toStdString(),
                                      jl::tripit::consumerSecret().toStdString());
    jl::standin::Server tripItServer;
    tripIt.installOn(tripItServer);
    if (parser.isSet(logOpt)) tripItServer.setLogFile(parser.value(logOpt));
    if (tripItServer.start(port, "127.0.0.2") < 0) {
        QTextStream(stderr) << "jetlore-standin: cannot listen on 127.0.0.2:" << port << "\n";
        return 1;
    }
    if (parser.isSet(portFileOpt)) {
        QFile f(parser.value(portFileOpt));
        if (f.open(QIODevice::WriteOnly)) f.write(QByteArray::number(port) + '\n');
    }
    QTextStream(stdout) << "jetlore-standin listening on " << server.baseUrl() << Qt::endl;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    const int rc = app.exec();
    tripItServer.stop();
    tripSyncServer.stop();
    server.stop();
    return rc;
}
