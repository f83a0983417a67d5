#pragma once
#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

#include "services/tripit/parsetrip.h"

namespace jl {
class TripItStore;

// The store side of one TripIt import, without the network: marks every stored
// row when it begins, stores each answer's trips and air objects as they are
// read, and after the last answer sweeps the rows no answer renewed. A missing,
// empty, malformed or error answer ends the import at once and restores every
// mark, so that nothing is swept.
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
        int loginExpired = 0;     // error elements with the code 401
        std::shared_ptr<ErrorObj> error;
    };

    explicit TripItImport(TripItStore& store);

    // Marks every stored row; `answers` answers are expected (1 or 2).
    void begin(int answers);
    bool running() const { return expected_ > 0; }
    // One list answer of the running import (none: the transfer failed).
    Result answer(const std::optional<QByteArray>& text);
    // Ends a running import without a sweep (restores the marks).
    void cancel();
    // Whether the answers' timestamp and object count go to the user defaults (tools
    // that work on another data folder leave them alone).
    void setWritesDefaults(bool on) { writesDefaults_ = on; }

private:
    Result read(const QByteArray& text);
    void updateTripDatabase(const std::shared_ptr<Trip>& trip) override;
    void updateTripitObjectDatabase(const std::shared_ptr<AirObject>& object) override;
    void loginExpired() override { ++loginExpired_; }

    TripItStore& store_;
    const ParseTrip* parser_ = nullptr;
    int expected_ = 0;
    int loginExpired_ = 0;
    bool writesDefaults_ = true;
};

}  // namespace jl
