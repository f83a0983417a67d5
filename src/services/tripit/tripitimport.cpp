/*
 * Brings the stored trips in line with TripIt by mark and sweep: begin() notes the id of each
 * stored row, writing a record takes its id off, and ids left after the last expected answer are
 * deleted. An answer is first read completely into records, then judged, and only then written.
 * The caller runs begin() once, then for each answer startAnswer() and step() until it returns
 * true. Pending holds the position between steps, and cancel() empties the marks so that nothing
 * more is deleted.
 */
#include "services/tripit/tripitimport.h"

#include <QElapsedTimer>

#include "platform/sqlite/statement.h"
#include "services/tripit/tripitstore.h"

namespace jl {
namespace {

// Keeps fractions of a millisecond: 500000 ns give 0.5.
double msSince(const QElapsedTimer& clock) { return double(clock.nsecsElapsed()) / 1e6; }

}  // namespace

// The answer being read, written and (after the last one) swept: the records it
// brought, in answer order, kept until the whole answer has been read.
struct TripItImport::Pending {
    // The delegate is the import itself, so records come back through updateTripDatabase and
    // updateTripitObjectDatabase while feed() runs.
    explicit Pending(ParseTripDelegate& delegate) : parser(delegate) {}
    enum class Phase { Reading, Writing, Sweeping };
    Phase phase = Phase::Reading;
    QByteArray text;
    int status = 0;
    // Bytes of text already given to the parser, which is where the next step goes on.
    qsizetype fed = 0;
    ParseTrip parser;
    int trips = 0, objects = 0;
    // Each record as it was when its end tag came (the reader may still touch
    // its parts afterwards).
    struct Record {
        // One of the two is set in each record; writeSome goes by which.
        std::optional<TripItStore::TripRow> trip;
        std::optional<TripItStore::ObjectRow> air;
    };
    std::vector<Record> records;
    size_t written = 0;
    // The sweep: rows no answer renewed (a trip: true), by TripIt's id.
    std::vector<std::pair<bool, qint64>> sweep;
    size_t swept = 0;
};

TripItImport::TripItImport(TripItStore& store) : store_(store) {}
TripItImport::~TripItImport() = default;

void TripItImport::begin(int answers) {
    pending_.reset();
    // Every stored row is not renewed yet.
    staleTrips_.clear();
    staleObjects_.clear();
    for (qint64 id : store_.tripItIds()) staleTrips_.insert(id);
    for (qint64 id : store_.tripItObjectIds()) staleObjects_.insert(id);
    // conclude() counts this down once per answer, and the sweep starts at 0. A count below 1 is
    // taken as 1.
    expected_ = answers < 1 ? 1 : answers;
}

// Leaves result_ as it is, so the caller can still read why the import ended. It destroys Pending,
// so it must not be called from inside a parser callback.
void TripItImport::cancel() {
    pending_.reset();
    expected_ = 0;
    // Nothing is swept: every row is kept.
    staleTrips_.clear();
    staleObjects_.clear();
}

TripItImport::Result TripItImport::answer(const std::optional<QByteArray>& text, int status) {
    startAnswer(text, status);
    // The budget of 1e9 ms is more than eleven days, so in practice one step does it all.
    while (!step(1e9)) {
    }
    return result_;
}

void TripItImport::startAnswer(const std::optional<QByteArray>& text, int status) {
    pending_.reset();
    result_ = Result();
    if (!running()) return;
    // Nothing is pending after this, so the next step() returns true at once and the caller reads
    // noAnswer.
    if (!text || text->isEmpty()) {
        result_.noAnswer = true;
        cancel();
        return;
    }
    pending_ = std::make_unique<Pending>(static_cast<ParseTripDelegate&>(*this));
    pending_->text = *text;
    pending_->status = status;
    pending_->parser.setWritesDefaults(writesDefaults_);
    pending_->parser.begin();
}

// Returns true when this answer is done with, whatever the outcome, and false to be called again.
// A phase gets what the one before left over: of 8 ms, 5 spent reading leave 3 for writing. A
// budget of zero or less still moves on, as each phase looks at the clock only after a piece of
// work.
bool TripItImport::step(double budgetMs) {
    if (!pending_) return true;
    QElapsedTimer clock;
    clock.start();
    if (pending_->phase == Pending::Phase::Reading) {
        if (!readSome(budgetMs)) return false;
        if (!judge()) return true;
    }
    if (pending_->phase == Pending::Phase::Writing) {
        if (!writeSome(budgetMs - msSince(clock))) return false;
        if (!conclude()) return true;
    }
    if (!sweepSome(budgetMs - msSince(clock))) return false;
    pending_.reset();
    cancel();  // nothing stale is left
    result_.outcome = Outcome::Swept;
    return true;
}

bool TripItImport::readSome(double budgetMs) {
    Pending& p = *pending_;
    QElapsedTimer clock;
    clock.start();
    const qsizetype size = p.text.size();
    while (p.fed < size) {
        const qsizetype n = std::min(kReadPiece, size - p.fed);
        const bool going = p.parser.feed(p.text.constData() + p.fed, n);
        p.fed += n;
        if (!going) break;
        // Stops only while bytes remain. After the last piece finish() runs in the same step, even
        // over budget.
        if (msSince(clock) >= budgetMs && p.fed < size) return false;
    }
    result_.wellFormed = p.parser.finish();
    return true;
}

bool TripItImport::judge() {
    Pending& p = *pending_;
    result_.error = p.parser.error();
    // The root's name may be in any case, but the status must be exactly 200. An error element
    // does not count here; conclude() deals with it after the writing.
    const bool response = QByteArray::fromStdString(p.parser.rootElement())
                              .compare("response", Qt::CaseInsensitive) == 0;
    result_.whole = result_.wellFormed && !result_.overCap && response && p.status == 200;
    if (!result_.whole) {
        // Nothing of it is written; the stored trips stay as they were.
        cancel();
        // cancel() has destroyed what p refers to, so nothing may use p from here on.
        return false;
    }
    p.text = QByteArray();
    p.phase = Pending::Phase::Writing;
    return true;
}

bool TripItImport::writeSome(double budgetMs) {
    Pending& p = *pending_;
    QElapsedTimer clock;
    clock.start();
    // An answer without records opens no transaction.
    if (p.written >= p.records.size()) return true;
    // One transaction a step: a transaction a row would wait for the disk hundreds
    // of times, one for the whole answer would keep the window from painting.
    sql::Transaction batch(store_.database());
    while (p.written < p.records.size()) {
        const Pending::Record& r = p.records[p.written++];
        if (r.trip) {
            store_.writeTrip(*r.trip);
            // With rows 5 and 7 stored and an answer bringing 7 and 9, only 5 stays marked.
            // Erasing 9, which was never marked, does nothing.
            staleTrips_.erase(r.trip->tripitid);
        } else if (r.air) {
            store_.writeObject(*r.air);
            staleObjects_.erase(r.air->objid);
        }
        // Leaves the loop, not the method, so the rows of this step are still committed.
        if (msSince(clock) >= budgetMs) break;
    }
    batch.commit();
    return p.written >= p.records.size();
}

bool TripItImport::conclude() {
    Pending& p = *pending_;
    // The rows just written stay, but with an error in the answer a missing trip proves nothing,
    // so none is swept.
    if (result_.error) {
        cancel();
        return false;
    }
    // With two answers expected, the first takes this to 1 and asks for the next; the second takes
    // it to 0 and goes on to the sweep.
    if (--expected_ > 0) {
        pending_.reset();
        result_.outcome = Outcome::Continue;
        return false;
    }
    // Copied into a list so that a later step can resume by index.
    for (qint64 id : staleTrips_) p.sweep.emplace_back(true, id);
    for (qint64 id : staleObjects_) p.sweep.emplace_back(false, id);
    p.phase = Pending::Phase::Sweeping;
    return true;
}

bool TripItImport::sweepSome(double budgetMs) {
    Pending& p = *pending_;
    QElapsedTimer clock;
    clock.start();
    if (p.swept >= p.sweep.size()) return true;
    sql::Transaction batch(store_.database());
    while (p.swept < p.sweep.size()) {
        const auto& [trip, id] = p.sweep[p.swept++];
        if (trip)
            store_.deleteTripByTripItId(id);
        else
            store_.deleteTripitObject(id);
        if (msSince(clock) >= budgetMs) break;
    }
    // Each step's deletions are final: a cancel between two steps keeps the remaining rows but
    // brings none back.
    batch.commit();
    return p.swept >= p.sweep.size();
}

void TripItImport::updateTripDatabase(const std::shared_ptr<Trip>& trip) {
    if (!pending_ || !trip) return;
    if (++pending_->trips > kMaxTrips) {
        result_.overCap = true;
        // The parser is still running further up the call stack, so it is aborted, not destroyed.
        // finish() then answers false, and judge() cancels the import before anything of this
        // answer is written.
        pending_->parser.abort();
        return;
    }
    // Takes the timestamp as read so far, so the row depends on that element coming before the
    // trip's end tag.
    pending_->records.push_back(
        {TripItStore::tripRow(*trip, pending_->parser.timestamp()), std::nullopt});
}

void TripItImport::updateTripitObjectDatabase(const std::shared_ptr<AirObject>& object) {
    if (!pending_ || !object) return;
    // Counted apart from the trips: exactly kMaxAirObjects are accepted, and one more rejects the
    // whole answer.
    if (++pending_->objects > kMaxAirObjects) {
        result_.overCap = true;
        pending_->parser.abort();
        return;
    }
    pending_->records.push_back({std::nullopt, TripItStore::objectRow(*object)});
}

}  // namespace jl
