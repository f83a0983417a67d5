#include "services/tripit/tripitimport.h"

#include "platform/sqlite/statement.h"
#include "services/tripit/tripitstore.h"

namespace jl {

TripItImport::TripItImport(TripItStore& store) : store_(store) {}

void TripItImport::begin(int answers) {
    store_.resetTripData();
    expected_ = answers < 1 ? 1 : answers;
}

void TripItImport::cancel() {
    if (!running()) return;
    expected_ = 0;
    store_.undoResetTripData();
}

TripItImport::Result TripItImport::answer(const std::optional<QByteArray>& text) {
    Result r;
    if (!running()) return r;
    if (!text || text->isEmpty()) {
        r.noAnswer = true;
        cancel();
        return r;
    }
    // One answer's rows are written in one transaction, which is committed
    // whatever the answer held: a transaction per row would wait for the disk
    // hundreds of times.
    sql::Transaction batch(store_.database());
    r = read(*text);
    batch.commit();
    return r;
}

TripItImport::Result TripItImport::read(const QByteArray& text) {
    Result r;
    ParseTrip parser(*this);
    parser.setWritesDefaults(writesDefaults_);
    parser_ = &parser;
    loginExpired_ = 0;
    r.wellFormed = parser.parseXMLFileAtURL(text);
    parser_ = nullptr;
    r.error = parser.error();
    r.loginExpired = loginExpired_;
    if (!r.wellFormed || r.error) {
        cancel();
        return r;
    }
    if (--expected_ > 0) {
        r.outcome = Outcome::Continue;
        return r;
    }
    store_.resetcompleteTripData();
    r.outcome = Outcome::Swept;
    return r;
}

void TripItImport::updateTripDatabase(const std::shared_ptr<Trip>& trip) {
    store_.updateTripDatabase(*trip, parser_ ? parser_->timestamp() : QString());
}

void TripItImport::updateTripitObjectDatabase(const std::shared_ptr<AirObject>& object) {
    store_.updateTripitObjectDatabase(*object);
}

}  // namespace jl
