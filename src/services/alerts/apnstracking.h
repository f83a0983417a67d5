#pragma once
#include <QString>

namespace jl {

// The flights the alert server confirmed as registered (table
// flightNotifications, keyed by tracking id). Every call takes the user
// database's busy flag; a table that is missing makes a call do nothing.
class APNSTracking {
public:
    static APNSTracking& sharedAPNSTracking();
    void addTracking(const QString& trackingId);  // one row per id, whatever the repeats
    bool isTracking(const QString& trackingId);   // a null id is never tracked
    void delTracking(const QString& trackingId);
};

}  // namespace jl
