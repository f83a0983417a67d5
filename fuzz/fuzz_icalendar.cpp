// The calendar export's reader of the event files it finds in the calendar
// folders (any bytes, as a file read back gives them): an event has its uid and
// a valid start.
#include "fuzzsupport.h"
#include "services/calendar/calendarstore.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A file read back is a QByteArray of its own (ended by a zero byte).
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto event = jl::calendar::CalendarStore::fromICalendar(text);
    if (!event) return 0;
    if (event->uid.isEmpty() || !event->start.isValid())
        jlfuzz::broken("an event without its uid or start");
    (void)event->summary.toUtf8();
    (void)event->notes.toUtf8();
    (void)event->end.toString(Qt::ISODate);
    return 0;
}
