#pragma once
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "services/tripit/parsetrip.h"

namespace jl {
class TripItStore;

// The store side of one TripIt import, without the network: notes which rows are
// stored when it begins, stores each answer's trips and air objects (renewing
// them), and after the last answer sweeps the rows no answer renewed.
//
// An answer is written only when it is whole: HTTP status 200, TripIt's own
// response element as its root, read to its end, and within the caps below.
// Anything else (no answer, an empty one, a page of a proxy or a captive portal,
// an error status, a cut or malformed answer, one above the caps) writes nothing
// and ends the import at once: nothing is swept.
// A whole answer that carries an error element is written but ends the import
// the same way.
//
// An answer is read, written and swept in steps (step()), each of about the time
// it is given plus one commit, so that the window paints between them; answer()
// does all steps at once.
class TripItImport : private ParseTripDelegate {
public:
    enum class Outcome {
        Continue,  // another answer is expected
        Swept,     // the last answer was stored; rows it did not renew are gone
        Restored,  // the import ended without a sweep
    };
    struct Result {
        Outcome outcome = Outcome::Restored;
        bool noAnswer = false;    // no text or an empty one
        bool wellFormed = false;  // read to its end without an XML error
        bool whole = false;       // status 200, TripIt's response, read to its end, within caps
        bool overCap = false;     // more trips or air objects than one answer may bring
        int loginExpired = 0;     // error elements with the code 401
        std::shared_ptr<ErrorObj> error;
    };

    // Far above any traveller's: an answer bringing more is refused whole.
    static constexpr int kMaxTrips = 2000;
    static constexpr int kMaxAirObjects = 10000;
    // Bytes handed to the reader at a time between looks at the clock.
    static constexpr qsizetype kReadPiece = 16 * 1024;

    explicit TripItImport(TripItStore& store);
    ~TripItImport() override;

    // Every stored row counts as not renewed; `answers` answers are expected (1 or 2).
    void begin(int answers);
    bool running() const { return expected_ > 0 || pending_; }
    // One list answer of the running import (none: the transfer failed), read and
    // written at once.
    Result answer(const std::optional<QByteArray>& text, int status = 200);

    // The same in steps: hand the answer over, then call step() until it answers
    // true; result() then tells what came of it.
    void startAnswer(const std::optional<QByteArray>& text, int status = 200);
    bool step(double budgetMs);
    bool answerPending() const { return pending_ != nullptr; }
    const Result& result() const { return result_; }

    // Ends a running import without a sweep; an answer being read or written is
    // dropped (what a step already wrote stays, renewed).
    void cancel();
    // Whether the answers' timestamp and object count go to the user defaults (tools
    // that work on another data folder leave them alone).
    void setWritesDefaults(bool on) { writesDefaults_ = on; }

private:
    struct Pending;
    // The phases of an answer; each answers whether the answer goes on to the next.
    bool readSome(double budgetMs);  // false: not read to its end yet
    bool judge();
    bool writeSome(double budgetMs);  // false: not all written yet
    bool conclude();
    bool sweepSome(double budgetMs);  // false: not all swept yet
    void updateTripDatabase(const std::shared_ptr<Trip>& trip) override;
    void updateTripitObjectDatabase(const std::shared_ptr<AirObject>& object) override;
    void loginExpired() override { ++result_.loginExpired; }

    TripItStore& store_;
    std::unique_ptr<Pending> pending_;
    Result result_;
    int expected_ = 0;
    // TripIt's ids of the stored rows no answer of this import has renewed yet.
    std::unordered_set<qint64> staleTrips_, staleObjects_;
    bool writesDefaults_ = true;
};

}  // namespace jl
