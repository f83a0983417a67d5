#include "details/bookingrows.h"

#include "core/contactlinks.h"
#include "core/flightobject.h"
#include "core/tripitrecords.h"
#include "core/tripmodel.h"
#include "platform/foundation/strings.h"
#include "services/trips/tripsservice.h"

namespace jl::details {
namespace {

// A device value counts when it is not empty; absent ones stay null.
QString present(const QString& s) { return s.isEmpty() ? QString() : s; }

// The TripIt ids a TripIt note is stored under.
std::optional<std::pair<qint64, qint64>> noteKey(const TripFlight& flight) {
    if (!flight.airObj || !flight.airObj->objObject) return std::nullopt;
    return std::make_pair(flight.airObj->objObject->trip_id, flight.airObj->objObject->Objid);
}

}  // namespace

bool BookingInfo::hasBooking() const {
    if (fromTripIt) return !bookingConf.isNull() || !siteUrl.isNull() || !sitePhone.isNull();
    return !siteName.isEmpty() || !siteUrl.isNull() || !sitePhone.isNull();
}

int BookingInfo::confirmationHeight() const {
    return !airlineConf.isNull() && !bookingConf.isNull() ? 88 : 44;
}

std::optional<BookingInfo::Sheet> BookingInfo::sheet() const {
    if (!hasReservation || !hasBooking()) return std::nullopt;
    const QString phone = present(sitePhone), url = present(siteUrl);
    if (phone.isNull() && url.isNull()) return std::nullopt;
    Sheet s;
    // An empty name given is still the title.
    s.title = siteName.isNull() ? tr_(QStringLiteral("Additional Information")) : siteName;
    if (!phone.isNull()) {
        s.phoneIndex = int(s.buttons.size());
        s.buttons << phone;
        s.targets << links::telephoneURL(phone).value_or(QUrl());
    }
    if (!url.isNull()) {
        s.buttons << url;
        s.targets << links::webURL(url).value_or(QUrl());
    }
    s.buttons << tr_(QStringLiteral("Cancel"));
    s.targets << QUrl();
    return s;
}

BookingInfo bookingInfo(const TripFlight* flight) {
    BookingInfo info;
    if (!flight) return info;
    if (const auto& air = flight->airObj) {
        info.fromTripIt = true;
        if (const auto& r = air->reserveObject) {
            info.hasReservation = true;
            info.airlineConf = r->supplier_conf_num;
            info.bookingConf = r->booking_site_conf_num;
            info.siteName = r->booking_site_name;
            info.siteUrl = r->booking_site_url;
            info.sitePhone = r->booking_site_phone;
        }
        if (air->Traveler) {
            for (const auto& t : *air->Traveler) {
                if (!t) continue;
                info.passengers << t->first_name + QLatin1Char(' ') + t->middle_name +
                                       QLatin1Char(' ') + t->last_name;
            }
        }
        return info;
    }
    info.airlineConf = present(flight->airlineConfirmationNumber);
    const ArchiveValue& res = flight->reservations;
    info.hasReservation = res.type() == ArchiveValue::Type::Dictionary;
    if (info.hasReservation) {
        info.siteName = res.value(QStringLiteral("reservation_site")).toString();
        info.siteUrl = present(res.value(QStringLiteral("reservation_site_url")).toString());
        info.sitePhone = present(res.value(QStringLiteral("reservation_site_phone")).toString());
    }
    if (flight->passengers) {
        for (const ArchiveValue& p : *flight->passengers)
            info.passengers << p.value(QStringLiteral("passenger_name")).toString();
    }
    return info;
}

NoteChoice chooseNote(const std::optional<QString>& tripItNote, const TripFlight* flight,
                      const FlightObject* record) {
    if (tripItNote && !tripItNote->isEmpty()) return {*tripItNote, true};
    if (flight && !flight->ConfNumber.isEmpty()) return {flight->ConfNumber, true};
    if (record && !record->notes.isEmpty()) return {record->notes, false};
    return {};
}

std::optional<QString> loadTripItNote(TripsService& trips, const TripFlight& flight) {
    const auto key = noteKey(flight);
    if (!key) return std::nullopt;
    QString note = trips.tripItNote(key->first, key->second);
    if (!note.isEmpty()) return note;
    // The first look: the segment's notes, else the reservation's, kept from now on
    // (later edits at TripIt no longer replace the user's note).
    const AirObject& air = *flight.airObj;
    QString first;
    if (air.Segment && flight.segmentIndex >= 0 && flight.segmentIndex < air.Segment->size()) {
        if (const auto& seg = air.Segment->at(flight.segmentIndex)) first = seg->notes;
    }
    if (first.isEmpty() && air.reserveObject) first = air.reserveObject->notes;
    if (first.isEmpty()) return note;
    trips.saveTripItNote(key->first, key->second, first);
    return first;
}

void saveNote(TripsService& trips, const std::shared_ptr<TripFlight>& flight, bool fromTrips,
              std::optional<QString>& tripItNote, FlightObject* record, const QString& text) {
    if (flight && flight->airObj) {
        const auto key = noteKey(*flight);
        if (fromTrips && key) {
            tripItNote = text;
            trips.saveTripItNote(key->first, key->second, text);
            return;
        }
        // A TripIt flight is not the trip store's: its note stays with the record.
    } else if (flight) {
        // The flight as the trip list holds it now, with its own trip, looked up
        // now: the list may have been built again since the screen took the flight
        // (filing it does), and the application's selected trip may be another one
        // by the time the editor closes.
        const auto [trip, listed] = trips.listedFlight(flight);
        // A flight the trip-sync service has not had yet stays new, note and all.
        const int status = statusAfterEdit(listed ? listed->Status : flight->Status);
        for (TripFlight* f : {flight.get(), listed.get()}) {
            if (!f) continue;
            f->ConfNumber = text;
            f->Status = status;
        }
        if (trip) {
            trip->Status = statusAfterEdit(trip->Status);
            trips.saveTrip(trip);
            trips.saveFlight(*listed, trip);
        }
        trips.markChangedAndSync();
    }
    if (record) record->notes = text;
}

}  // namespace jl::details
