/*
 * Goes through each trip twice: first it gathers the tracking ids of flights with a service id,
 * then it picks the flights without one that share such an id.
 */
#include "core/localtwins.h"

#include <QSet>

namespace jl {

QList<qint64> localTwinsOfSynchronisedFlights(const QList<std::shared_ptr<TripObject>>& trips) {
    QList<qint64> copies;
    QSet<QString> synchronised;
    for (const auto& trip : trips) {
        if (!trip) continue;
        // Emptied for each trip, so an id synchronised in one trip can't mark a flight of another.
        synchronised.clear();
        for (const auto& f : trip->tripFlights)
            if (f && !f->flightPlenkoid.isEmpty() && !f->trackingId.isEmpty())
                synchronised.insert(f->trackingId);
        if (synchronised.isEmpty()) continue;
        for (const auto& f : trip->tripFlights)
            if (f && f->flightPlenkoid.isEmpty() && !f->trackingId.isEmpty() &&
                synchronised.contains(f->trackingId))
                copies.append(f->rowId);
    }
    return copies;
}

}  // namespace jl
