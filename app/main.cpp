// jetlore: the flight-status application.
#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QPointer>
#include <QTextStream>
#include <QTimer>
#include <memory>

#include "shell/appdelegate.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/device.h"
#include "platform/foundation/paths.h"
#include "platform/services/launchoptions.h"
#include "platform/services/urlreceiver.h"
#include "platform/ui/window.h"
#include "trips/jetloreviewcontroller.h"
#include "trips/tripservices.h"

namespace {

// Runs without a display: the offscreen platform, unless one was chosen.
void chooseHeadlessPlatform() {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return;
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

int fail(const QString& message) {
    QTextStream(stderr) << "jetlore: " << message << Qt::endl;
    return 2;
}

// The phone opens on its trips screen, in the navigation controller the
// delegate makes for its root screen.
class PhoneScreens : public jl::RootScreens {
public:
    jl::ui::ViewController* makeTripsScreen() override {
        trips = new jl::JetloreViewController;
        return trips;
    }
    QPointer<jl::JetloreViewController> trips;
};

}  // namespace

int main(int argc, char** argv) {
    chooseHeadlessPlatform();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("jetlore"));
    QApplication::setApplicationVersion(QStringLiteral(JETLORE_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Live flight status."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption familyOpt(QStringLiteral("family"),
                                 QStringLiteral("Screen family: phone or tablet."),
                                 QStringLiteral("phone|tablet"), QStringLiteral("phone"));
    QCommandLineOption versionOpt(QStringLiteral("system-version"),
                                  QStringLiteral("System version as a number (default 4.2)."),
                                  QStringLiteral("N"), QStringLiteral("4.2"));
    QCommandLineOption portraitOpt(QStringLiteral("portrait"),
                                   QStringLiteral("Tablet in portrait orientation."));
    QCommandLineOption dataOpt(QStringLiteral("data-dir"),
                               QStringLiteral("Documents folder for the user's data."),
                               QStringLiteral("DIR"));
    QCommandLineOption configOpt(QStringLiteral("config"),
                                 QStringLiteral("Deployment settings (INI file)."),
                                 QStringLiteral("FILE"));
    QCommandLineOption shotOpt(QStringLiteral("screenshot"),
                               QStringLiteral("Save the window once started, then exit."),
                               QStringLiteral("FILE"));
    QCommandLineOption pushOpt(QStringLiteral("push-payload"),
                               QStringLiteral("Start as from a push notification with this payload "
                                              "(a JSON object)."),
                               QStringLiteral("JSON"));
    parser.addOptions({familyOpt, versionOpt, portraitOpt, dataOpt, configOpt, shotOpt, pushOpt});
    parser.addPositionalArgument(QStringLiteral("url"),
                                 QStringLiteral("Open with this URL (jetlore://TripItSync?...)."),
                                 QStringLiteral("[url]"));
    parser.process(app);
    if (parser.positionalArguments().size() > 1)
        return fail(QStringLiteral("at most one URL may be given"));
    jl::LaunchOptions launchOptions;
    QString optionsError;
    if (!jl::LaunchOptions::fromArguments(parser.positionalArguments().value(0),
                                          parser.value(pushOpt), &launchOptions, &optionsError))
        return fail(optionsError);

    jl::DeviceProfile& device = jl::DeviceProfile::current();
    const QString family = parser.value(familyOpt).toLower();
    if (family == QLatin1String("tablet"))
        device.family = jl::DeviceFamily::Tablet;
    else if (family == QLatin1String("phone"))
        device.family = jl::DeviceFamily::Phone;
    else
        return fail(QStringLiteral("--family must be phone or tablet"));
    bool ok = false;
    device.systemVersion = parser.value(versionOpt).toDouble(&ok);
    if (!ok || device.systemVersion <= 0)
        return fail(QStringLiteral("--system-version must be a number such as 4.2"));
    if (parser.isSet(dataOpt)) jl::Paths::setDocuments(parser.value(dataOpt));

    const QString configFile = parser.isSet(configOpt)
                                   ? parser.value(configOpt)
                                   : jl::Paths::config() + QStringLiteral("/deployment.ini");
    if (parser.isSet(configOpt) && !QFileInfo::exists(configFile))
        return fail(QStringLiteral("no such settings file: ") + configFile);
    if (!jl::Deployment::shared().load(configFile))
        return fail(QStringLiteral("cannot read settings file: ") + configFile);

    // A URL for an instance that already runs on this data folder goes to it.
    jl::URLReceiver urls(jl::Paths::documents());
    const QUrl openWith(parser.positionalArguments().value(0));
    if (!openWith.isEmpty() && urls.forward(openWith)) {
        QTextStream(stdout) << "jetlore: handed the URL to the running instance" << Qt::endl;
        return 0;
    }
    urls.listen();

    const QSize size = device.isTablet() ? jl::ui::Window::tabletSize(parser.isSet(portraitOpt))
                                         : jl::ui::Window::phoneSize();
    jl::ui::Window window(size);
    window.setWindowTitle(QStringLiteral("Jetlore"));

    // The delegate of the device's family starts the system and shows its root
    // screen in the window.
    std::unique_ptr<jl::AppDelegate> delegate;
    if (device.isTablet())
        delegate = std::make_unique<jl::AppDelegate_iPad>();
    else
        delegate = std::make_unique<jl::AppDelegate_iPhone>();
    delegate->setWindow(&window);
    auto screens = std::make_shared<PhoneScreens>();
    delegate->setRootScreens(screens);
    auto tripServices = std::make_shared<jl::AppTripServices>();
    // The sign-up offer's account screen: from the trips screen, which first
    // closes what it presents.
    tripServices->setPresenter([&window, screens]() -> jl::ui::ViewController* {
        if (jl::JetloreViewController* trips = screens->trips) {
            if (trips->modalViewController()) trips->dismissModalViewControllerAnimated(false);
            return trips;
        }
        return window.rootViewController();
    });
    delegate->setTripServices(tripServices);
    delegate->didFinishLaunchingWithOptions(launchOptions);
    urls.setHandler([&delegate](const QUrl& url) { delegate->handleOpenURL(url); });

    if (parser.isSet(shotOpt)) {
        const QString file = parser.value(shotOpt);
        QTimer::singleShot(300, &app, [&window, file] {
            if (window.grab().save(file)) {
                QTextStream(stdout) << "screenshot saved to " << QFileInfo(file).absoluteFilePath()
                                    << Qt::endl;
                QApplication::exit(0);
            } else {
                QTextStream(stderr) << "jetlore: cannot save screenshot to " << file << Qt::endl;
                QApplication::exit(1);
            }
        });
    }
    const int result = app.exec();
    if (device.isTablet()) delegate->applicationWillTerminate();
    return result;
}
