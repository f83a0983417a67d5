#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>

namespace jl {

class FlightObject;
class TripFlight;
class TripsService;

namespace details {

// What a trip flight knows about its booking, as the detail screens (phone rows
// and tablet cards) show it: from its TripIt air object when it has one, else
// from the fields the user filled on the device. A null text is absent.
struct BookingInfo {
    bool fromTripIt = false;
    // A TripIt reservation, or the device flight's reservations dictionary.
    bool hasReservation = false;
    QString airlineConf, bookingConf;
    QString siteName, siteUrl, sitePhone;
    QStringList passengers;

    bool hasConfirmation() const { return !airlineConf.isNull() || !bookingConf.isNull(); }
    // The booking row shows (a TripIt booking confirmation alone is enough).
    bool hasBooking() const;
    bool hasPassengers() const { return !passengers.isEmpty(); }
    // The confirmation row's height: 88 with both numbers, else 44.
    int confirmationHeight() const;
    // 44 per passenger plus 20.
    int passengersHeight() const { return 44 * int(passengers.size()) + 20; }

    // The booking sheet: none when there is nothing to call or open.
    struct Sheet {
        QString title;
        // Telephone, web address (each when present), then "Cancel" (localised).
        QStringList buttons;
        // What each button opens, by index; an invalid URL opens nothing.
        QList<QUrl> targets;
        // The telephone's button when it has one; its target is invalid when the
        // number cannot be dialled as written, which the screen says.
        int phoneIndex = -1;
        int cancelIndex() const { return int(buttons.size()) - 1; }
    };
    std::optional<Sheet> sheet() const;
};

// The booking data of `flight` (none: an empty record).
BookingInfo bookingInfo(const TripFlight* flight);

// ---- the note of a flight

// The note a detail screen shows and edits, in this order: the TripIt note (when
// the screen came from the trips list), the trip flight's own note (ConfNumber),
// the flight record's note; each only when not empty. `copyToRecord` tells that
// the flight record's note is to take the text.
struct NoteChoice {
    QString text;
    bool copyToRecord = false;
};
NoteChoice chooseNote(const std::optional<QString>& tripItNote, const TripFlight* flight,
                      const FlightObject* record);

// The TripIt note of a TripIt trip flight through the trips service; on the first
// look, with none stored yet, the notes of the flight's segment (else of its
// reservation) are stored as its note once. None for other flights.
std::optional<QString> loadTripItNote(TripsService& trips, const TripFlight& flight);

// Stores an edited note where the flight keeps it: a TripIt trip flight opened
// from the trips list in the notes store (`tripItNote` follows); a trip flight
// made on the device in its ConfNumber, written with the trip that holds it in the
// trip list (when one does) and sent with the next trip sync; the flight record's
// note otherwise and for a device trip flight as well.
void saveNote(TripsService& trips, const std::shared_ptr<TripFlight>& flight, bool fromTrips,
              std::optional<QString>& tripItNote, FlightObject* record, const QString& text);

}  // namespace details
}  // namespace jl
