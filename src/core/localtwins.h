#pragma once
#include <QList>
#include <memory>

#include "core/tripmodel.h"

namespace jl {

// The local copies of synchronised flights, which the application removes at each
// activation: the flights of a trip never sent to the trip-sync service (no
// service id) whose tracking id a synchronised flight of the same trip has. The
// same flight filed in another trip is no copy (a user may file one flight in
// several trips, on this device or another), nor are two local flights without a
// synchronised one; a flight without a tracking id has no twin, and TripIt trips
// hold no synchronised flight. Answers the copies' row ids in list order; the work
// grows with the number of flights, each looked up by its tracking id.
QList<qint64> localTwinsOfSynchronisedFlights(const QList<std::shared_ptr<TripObject>>& trips);

}  // namespace jl
