// The calendar folder's `displayname` file (any bytes, as another program that
// shares the vdir layout may write it): the calendar's title is its text without
// the surrounding white space, or the folder's name when that leaves nothing,
// and the calendar is found by that title.
#include <QDir>

#include "fuzzsupport.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/privatefiles.h"
#include "services/calendar/calendarstore.h"

using jl::calendar::CalendarStore;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    QDir().mkpath(jl::Paths::documents() + QStringLiteral("/fuzz-calendars/shared"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString root = jl::Paths::documents() + QStringLiteral("/fuzz-calendars");
    const QByteArray bytes = jlfuzz::bytes(data, size);
    if (!jl::files::writeAtomically(root + QStringLiteral("/shared/displayname"), bytes)) return 0;
    const CalendarStore store(root);
    const QList<jl::calendar::Calendar> calendars = store.calendars();
    if (calendars.size() != 1) jlfuzz::broken("the calendar folder not listed once");
    const jl::calendar::Calendar& c = calendars.first();
    if (c.folder != QLatin1String("shared")) jlfuzz::broken("the calendar under another folder");
    if (c.title.isEmpty()) jlfuzz::broken("a calendar without a title");
    if (c.title != c.title.trimmed()) jlfuzz::broken("a title with white space around it");
    const QString text = QString::fromUtf8(bytes).trimmed();
    if (c.title != (text.isEmpty() ? c.folder : text))
        jlfuzz::broken("a title other than the file's text");
    if (c.writable) {
        const auto found = store.writableCalendarTitled(c.title);
        if (!found || found->path != c.path) jlfuzz::broken("a calendar not found by its title");
    }
    return 0;
}
