// Keyed archives from outside (a flight received from another device, a history
// row written by another build): decoded with the allow-list of every record class
// and with the narrow lists the stores use. A decoded value must archive again and
// decode to an equal description.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/answerrecords.h"
#include "core/flightobject.h"
#include "core/historyobj.h"
#include "core/recordclasses.h"
#include "fuzzsupport.h"
#include "platform/foundation/keyedarchive.h"

using namespace jl;

namespace {

// A description as text (so that NaN compares equal to itself).
QByteArray text(const QJsonValue& v) {
    return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
}

void deriveFlights(const ArchiveValue& v, int depth = 0) {
    if (depth > 8) return;
    if (auto f = v.toObject<FlightObject>()) jlfuzz::deriveAll(*f);
    for (const ArchiveValue& item : v.items()) deriveFlights(item, depth + 1);
}

// The root as a list of records of class T, as the history cache reads it.
template <class T>
void decodeList(const QByteArray& bytes, const ArchiveClassSet& classes) {
    UnarchiveResult r = KeyedUnarchiver::unarchive(bytes, classes);
    if (!r.ok()) {
        if (r.error.isEmpty()) jlfuzz::broken("a failed decode without an error message");
        return;
    }
    for (const ArchiveValue& v : r.root.items())
        if (auto t = v.toObject<T>(); !t) return;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    jlfuzz::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = jlfuzz::bytes(data, size);
    static const ArchiveClassSet all = allRecordClasses();
    static const ArchiveClassSet flight = FlightObject::archiveClasses();
    static const ArchiveClassSet airports = AggregatedAirport::archiveClasses();
    static const ArchiveClassSet airlines = AirlineDetail::archiveClasses();
    static const ArchiveClassSet history = HistoryObj::archiveClasses();

    UnarchiveResult r = KeyedUnarchiver::unarchive(bytes, all);
    if (r.ok()) {
        const QByteArray described = text(KeyedArchiver::jsonDescription(r.root));
        // What was read writes back and reads again the same.
        const QByteArray again = KeyedArchiver::archivedData(r.root);
        UnarchiveResult r2 = KeyedUnarchiver::unarchive(again, all);
        if (!r2.ok())
            jlfuzz::broken(
                qPrintable(QStringLiteral("a decoded archive does not decode again: ") + r2.error));
        if (text(KeyedArchiver::jsonDescription(r2.root)) != described)
            jlfuzz::broken("a decoded archive reads back differently");
        // Derivation may fill in values the record keeps (its tracking id): after the
        // comparison.
        deriveFlights(r.root);
    } else if (r.error.isEmpty()) {
        jlfuzz::broken("a failed decode without an error message");
    }

    QString error;
    if (auto f = KeyedUnarchiver::unarchiveObject<FlightObject>(bytes, flight, &error))
        jlfuzz::deriveAll(*f);
    decodeList<FlightObject>(bytes, flight);
    decodeList<AggregatedAirport>(bytes, airports);
    decodeList<AirlineDetail>(bytes, airlines);
    (void)KeyedUnarchiver::unarchiveObject<HistoryObj>(bytes, history, &error);
    return 0;
}
