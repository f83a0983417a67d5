/*
 * Flattens one trip flight into the plain strings its cards show, without changing the flight. The
 * confirmation numbers and the site come from details::bookingInfo; people come from two separate
 * lists, and the popover's website and phone are picked field by field. confirmationHeight works
 * from the finished strings alone.
 */
#include "details/tripcardvalues.h"

#include <QRegularExpression>

#include "core/tripitrecords.h"
#include "core/tripmodel.h"
#include "details/bookingrows.h"

namespace jl {

int TripCardValues::confirmationHeight() const {
    // Both rows together take 93, less than 54 + 51 = 105; with neither number the height is 0.
    const bool airline = !airlineConf.isEmpty(), booking = !bookingConf.isEmpty();
    return airline && booking ? 93 : airline ? 54 : booking ? 51 : 0;
}

TripCardValues tripCardValues(const TripFlight& tf) {
    TripCardValues v;
    // Null when the flight has no TripIt record or the record has no reservation, so each use
    // below tests r first.
    const std::shared_ptr<ReservationObject> r =
        tf.airObj ? tf.airObj->reserveObject : std::shared_ptr<ReservationObject>();
    const ArchiveValue& res = tf.reservations;
    auto entry = [&res](const char* key) { return res.value(QLatin1String(key)).toString(); };

    // The numbers and the site as the detail screens read them.
    const details::BookingInfo info = details::bookingInfo(&tf);
    v.airlineConf = info.airlineConf;
    v.bookingConf = info.bookingConf;
    v.siteName = info.siteName;
    v.siteUrl = info.siteUrl;
    v.sitePhone = info.sitePhone;

    if (tf.airObj && tf.airObj->Traveler) {
        for (const auto& t : *tf.airObj->Traveler) {
            if (!t) continue;
            // First, middle and last name; a missing part leaves no gap.
            const QStringList parts{t->first_name, t->middle_name, t->last_name};
            // The filter keeps parts with at least one non-blank character: "Ann", " " and "Lee"
            // become "Ann Lee".
            v.travellers << TripCardValues::Person{
                QStringList(parts)
                    .filter(QRegularExpression(QStringLiteral("\\S")))
                    .join(QLatin1Char(' ')),
                t->ticket_num.isEmpty() ? QString()
                                        : QStringLiteral("Ticket: %1").arg(t->ticket_num)};
        }
    }
    // Independent of the travellers above: a flight with both lists fills both.
    if (tf.passengers) {
        for (const ArchiveValue& p : *tf.passengers) {
            const QString flyer = p.value(QStringLiteral("frequent_flyer")).toString();
            v.passengers << TripCardValues::Person{
                p.value(QStringLiteral("passenger_name")).toString(),
                flyer.isEmpty() ? QString() : QStringLiteral("Frequent Flyer: %1").arg(flyer)};
        }
    }

    // isNull, not isEmpty, separates a missing TripIt value from an empty one; testing isEmpty
    // would bring the device's entry back over an empty value.
    v.infoWebsite =
        r && !r->booking_site_url.isNull() ? r->booking_site_url : entry("reservation_site_url");
    v.infoPhone = r && !r->booking_site_phone.isNull() ? r->booking_site_phone
                                                       : entry("reservation_site_phone");
    return v;
}

}  // namespace jl
