// The TripIt list answer reader on any bytes: every trip and air object it hands
// over archives and reads back to the same record (what the store keeps is what
// the screens get), and it never hands over more air objects than it counted.
#include <QJsonDocument>

#include "core/tripitrecords.h"
#include "fuzzsupport.h"
#include "platform/foundation/keyedarchive.h"
#include "services/tripit/parsetrip.h"

namespace {

template <class T>
void roundTrip(const std::shared_ptr<T>& record, const jl::ArchiveClassSet& classes) {
    const QByteArray bytes = jl::KeyedArchiver::archivedData(*record);
    QString error;
    auto back = jl::KeyedUnarchiver::unarchiveObject<T>(bytes, classes, &error);
    if (!back) jlfuzz::broken("a record the reader made does not read back from its archive");
    if (jl::KeyedArchiver::jsonDescription(jl::ArchiveValue::object(record)) !=
        jl::KeyedArchiver::jsonDescription(jl::ArchiveValue::object(back)))
        jlfuzz::broken("a record reads back different from its archive");
}

struct Checker : jl::ParseTripDelegate {
    int objects = 0;
    void updateTripDatabase(const std::shared_ptr<jl::Trip>& t) override {
        roundTrip(t, jl::Trip::archiveClasses());
    }
    void updateTripitObjectDatabase(const std::shared_ptr<jl::AirObject>& o) override {
        ++objects;
        roundTrip(o, jl::AirObject::archiveClasses());
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Checker checker;
    jl::ParseTrip reader(checker);
    reader.setWritesDefaults(false);
    reader.parseXMLFileAtURL(jlfuzz::bytes(data, size));
    if (checker.objects > reader.airObjectCount())
        jlfuzz::broken("more air objects stored than started");
    return 0;
}
