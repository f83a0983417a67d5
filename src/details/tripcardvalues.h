#pragma once
#include <QList>
#include <QString>

namespace jl {

class TripFlight;

// What the tablet detail screen's trip cards show for a trip flight: from its
// TripIt booking when it has one, else from what the user entered on the device.
// An empty text is absent.
struct TripCardValues {
    struct Person {
        QString name;   // "first middle last", or the passenger's name
        QString right;  // "Ticket: ..." / "Frequent Flyer: ...", or empty
    };
    QString airlineConf, bookingConf;
    QList<Person> travellers;  // TripIt travellers
    QList<Person> passengers;  // the passengers entered on the device
    QString siteName, siteUrl, sitePhone;
    // What the reservation popover offers: a TripIt value that is present (even
    // empty) wins over the device's reservation entry.
    QString infoWebsite, infoPhone;

    bool hasConfirmation() const { return !airlineConf.isEmpty() || !bookingConf.isEmpty(); }
    bool hasBooking() const {
        return !siteName.isEmpty() || !siteUrl.isEmpty() || !sitePhone.isEmpty();
    }
    // 54 with the airline row only, 51 with the booking row only, 93 with both.
    int confirmationHeight() const;
};

TripCardValues tripCardValues(const TripFlight& flight);

}  // namespace jl
