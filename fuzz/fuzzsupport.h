#pragma once
#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace jl {
class FlightObject;
class AppDelegateState;
}  // namespace jl

namespace jlfuzz {

// Sets up what the readers expect of a running application, once per process:
// a QCoreApplication on this thread (the answer parsers hand their results to the
// main thread), private documents/config folders, and the string table in keys
// mode. Call it from LLVMFuzzerInitialize.
void initialize(int* argc, char*** argv);

// The input as Qt bytes, without a copy (valid while the call lasts).
inline QByteArray bytes(const uint8_t* data, size_t size) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Runs what the input left for the event loop (queued calls, timers due, objects
// deleted later): a target whose reader hands work to the loop calls it at the end
// of each input, so that nothing piles up from one input to the next.
void settle();

// Asks a flight for every value the screens derive from what arrived, so that
// outside values also reach the date, delay and text derivations.
void deriveAll(jl::FlightObject& flight);

// The application's state over a user database made from the bundle's template in
// the private documents folder, both set as the shared ones: made at the first
// call, the same afterwards. For targets whose reader writes into the trips.
jl::AppDelegateState& sharedUserDatabase();

// Ends the run as a crash (libFuzzer keeps the input) when a reader breaks one of
// its own promises.
[[noreturn]] void broken(const char* what);

}  // namespace jlfuzz

namespace jlfuzz {

// Runs one answer through the application's answer assembly (the flight-history
// reader, or with `verify` the schedule-verify reader against the bundle's
// reference database), checks the order of the reader's calls, and derives every
// value of each flight that came out.
void runAnswer(const QByteArray& answer, bool verify);

// Reads a flight-history answer in two and in three parts on two threads and, where
// it divides so, requires what one reading of the whole makes: a reading without
// error of the answer's own root, the same records (compared as they are stored)
// and each airport after the same flights.
void runAnswerInParts(const QByteArray& answer);

}  // namespace jlfuzz
