// The calendar export's settings screen.
#include <QDir>
#include <QFile>

#include "platform/foundation/paths.h"
#include "platform/foundation/userdefaults.h"
#include "services/services.h"
#include "settings/calendarsettingview.h"
#include "shots.h"

namespace {

// Makes a calendar in the shot's own documents folder: a folder under "calendars" with its title
// in a file named displayname. Folder name and title are separate, as with "travel" and "Travel".
void calendarFolder(const QString& folder, const QString& title) {
    const QString path = jl::Paths::inDocuments(QStringLiteral("calendars/") + folder);
    QDir().mkpath(path);
    QFile f(path + QStringLiteral("/displayname"));
    if (f.open(QIODevice::WriteOnly)) f.write(title.toUtf8());
}

}  // namespace

JL_SHOT("phone-CalendarSettingView", 4.2) {
    calendarFolder(QStringLiteral("home"), QStringLiteral("Home"));
    calendarFolder(QStringLiteral("travel"), QStringLiteral("Travel"));
    calendarFolder(QStringLiteral("work"), QStringLiteral("Work"));
    jl::UserDefaults::standard().setBool(QStringLiteral("CalendarSync"), true);
    // The chosen calendar is stored by its title, "Travel", and not by its folder name.
    jl::UserDefaults::standard().setString(QStringLiteral("ChooseCalendar"),
                                           QStringLiteral("Travel"));
    env.showInNavigation(new jl::CalendarSettingView(env.services().trips()));
    env.settle(200);
    return env.window();
}

// Makes no calendars and stores no settings, so the screen shows what it does in a fresh
// environment.
JL_SHOT("phone-CalendarSettingView-off", 4.2) {
    env.showInNavigation(new jl::CalendarSettingView(env.services().trips()));
    env.settle(200);
    return env.window();
}
