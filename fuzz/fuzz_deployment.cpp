// The deployment settings file (`--config FILE`, an INI file) as any bytes: what
// it sets reads back as set (a list of values as its text, never as nothing), a
// key it lacks reads its default, and every service address the settings make is
// made from it (the stand-in's base, the TripIt and
// trip-sync roots, the alert server, the push channel, the weather site, the
// sharers' roots).
#include <QSettings>

#include "core/tripitsettings.h"
#include "core/tripsyncsettings.h"
#include "fuzzsupport.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/privatefiles.h"
#include "platform/system/push.h"
#include "services/alerts/apnsclients.h"
#include "services/sharing/accounts.h"
#include "services/weather/weatherfeed.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString file = jl::Paths::documents() + QStringLiteral("/fuzz-deployment.ini");
    if (!jl::files::writeAtomically(file, jlfuzz::bytes(data, size))) return 0;
    jl::Deployment& d = jl::Deployment::shared();
    d.reset();
    if (!d.load(file)) return 0;

    const QSettings ini(file, QSettings::IniFormat);
    const QStringList keys = ini.allKeys();
    for (const QString& key : keys) {
        const QVariant set = ini.value(key);
        if (set.typeId() == QMetaType::QStringList) {
            if (d.value(key).isEmpty() && !set.toStringList().join(QString()).isEmpty())
                jlfuzz::broken("a list of values in the file reads as nothing");
        } else if (d.value(key) != set.toString()) {
            jlfuzz::broken("a setting of the file reads otherwise");
        }
        (void)d.intValue(key);
        (void)d.boolValue(key);
    }
    if (!keys.contains(QStringLiteral("standin/host")) &&
        d.value(QStringLiteral("standin/host")) != QLatin1String("127.0.0.1"))
        jlfuzz::broken("a setting the file lacks lost its default");

    for (const QUrl& url :
         {QUrl(d.standinBase()), jl::tripit::webRoot(), jl::tripit::apiRoot(),
          jl::tripsync::apiRoot(), jl::alertServerURL("/QZAlerts/users"),
          jl::PushService::serviceURL(), jl::weatherSiteURL(),
          jl::sharing::MicroblogAccount::root(), jl::sharing::SocialAccount::root()}) {
        (void)url.toString();
        (void)d.plainHttpAllowed(url.host());
    }
    d.reset();
    return 0;
}
