/*
 * Turns a flight record into the plain values a card draws and answers a few questions about the
 * record, such as whether it runs overnight or is already in a trip. The card functions call
 * updateData first, because the stored values they then read directly, such as depDate and
 * intDeptime, are filled by the record's derivation. A value that is absent in the record stays a
 * null string in the card, and cardSide later picks the stamp's place by those nulls. Nothing is
 * kept between calls, but updateAirportData and isInTrips write into the records they are given.
 */
#include "core/flightcard.h"

#include <QLocale>

#include "core/codelookups.h"
#include "core/dateformatters.h"
#include "core/flightobject.h"
#include "core/olderflight.h"
#include "core/servicevalues.h"
#include "core/tripmodel.h"
#include "platform/foundation/strings.h"

namespace jl::details {
namespace {

// A null string is empty too, so an absent value and a blank one both count as unknown.
bool known(const QString& s) { return !s.isEmpty(); }

// The comparison is exact and case-sensitive; a record without a status code matches no list.
bool codeIs(const FlightObject& f, std::initializer_list<const char*> codes) {
    for (const char* c : codes)
        if (f.StatusCode == QLatin1String(c)) return true;
    return false;
}

// "%@ %@" of a short time and its AM/PM marker, or the short time alone.
QString timeText(const QString& shortTime, const QString& marker) {
    // An absent time goes back as it came, so a null stays null and no lone marker is shown.
    // "5:30" with "PM" gives "5:30 PM"; where the marker getter returns null, the time stands
    // alone.
    if (shortTime.isEmpty()) return shortTime;
    return known(marker) ? shortTime + QLatin1Char(' ') + marker : shortTime;
}

// "%@ %@" (and "%@ %@ %@") of texts: joined by single blanks, an absent one as "".
QString joined(std::initializer_list<QString> parts) {
    QString out;
    // The flag, not the length of `out`, decides about the blank, so an empty first part still
    // gets one after it: "" and "12" give " 12".
    bool first = true;
    for (const QString& p : parts) {
        if (!first) out += QLatin1Char(' ');
        out += p;
        first = false;
    }
    return out;
}

// Fills `field` from `value` only when the field is absent and the value is not.
void fill(QString& field, const QString& value) {
    if (field.isEmpty() && !value.isEmpty()) field = value;
}

}  // namespace

// The values are string-table keys that callers pass through tr_. The codes A, L and R read as
// departed here.
const QHash<QString, QString>& departureMessageKeys() {
    static const QHash<QString, QString> m{{"S", "Departs"}, {"A", "Departed"}, {"L", "Departed"},
                                           {"C", "Departs"}, {"D", "Departs"},  {"U", "Departs"},
                                           {"R", "Departed"}};
    return m;
}

// Only L reads as arrived; a flight with code A or R has left but still "Arrives".
const QHash<QString, QString>& arrivalMessageKeys() {
    static const QHash<QString, QString> m{{"S", "Arrives"}, {"A", "Arrives"}, {"L", "Arrived"},
                                           {"C", "Arrives"}, {"D", "Arrives"}, {"U", "Arrives"},
                                           {"R", "Arrives"}};
    return m;
}

// Translates at the time of the call and keeps the status codes as the keys of the result.
QHash<QString, QString> localisedMessages(const QHash<QString, QString>& keys) {
    QHash<QString, QString> out;
    for (auto it = keys.begin(); it != keys.end(); ++it) out.insert(it.key(), tr_(it.value()));
    return out;
}

QString CardSide::backgroundImage(bool selected) const {
    if (hasEstimate)
        return selected ? QStringLiteral("hschcell.png") : QStringLiteral("schcell.png");
    return selected ? QStringLiteral("hdetailCellbg.png") : QStringLiteral("detailCellbg.png");
}

// An on-time flight has a word but a null short delay text, so the line is then the word alone,
// without a leading blank.
QString CardSide::delayLine() const {
    if (known(delayTime))
        return delayWord.isEmpty() ? delayTime : delayTime + QLatin1Char(' ') + delayWord;
    return delayWord;
}

// The delay word, time and colour come from the record's combined getters, which take the
// departure's delay for status S and the arrival's for the other codes.
CardStrip cardStrip(FlightObject& f) {
    f.updateData();
    CardStrip s;
    if (known(f.City) && known(f.DCity))
        s.routeLine = joined({f.City, tr_(QStringLiteral("To")), f.DCity});
    s.flightLine = joined({f.AirlineName, f.FlightNumber});
    s.delayWord = f.getDelayTimeMsg();
    s.delayTime = f.getDelayTimeOnly();
    s.delayColour = f.getDelayColor();
    s.redArrow = codeIs(f, {"C", "U"});
    s.statusText = f.getStatusMessage();
    return s;
}

// Fills one row from top to bottom. The stamp step reads the terminal, gate and claim set by the
// branch before it, and the word step reads hasEstimate, so these steps have to stay in this
// order.
CardSide cardSide(FlightObject& f, bool departure) {
    f.updateData();
    CardSide c;
    c.departure = departure;
    // This text falls back to the scheduled, published and plain dates, so a row can have an
    // estimate although the service sent none. The derivation clears it for status C and U, and
    // those rows then show no estimated time.
    const QString estimate =
        departure ? f.getEstimatedDepatureDate1() : f.getEstimatedArrivalDate1();
    c.hasEstimate = known(estimate);
    c.headerTitle = tr_(departure ? QStringLiteral("Departure") : QStringLiteral("Arrival"));
    if (departure) {
        // The aircraft that really flies is preferred; the scheduled type only stands in for it.
        const QString type =
            known(f.ActualAircraftType) ? f.ActualAircraftType : f.ScheduledAircraftType;
        if (known(type)) c.headerDetail = joined({tr_(QStringLiteral("Aircraft")), type});
        c.day = f.getDepatureDateOnly();
        c.airportName = f.AirportName;
        c.airportCode = f.AirportCode;
        c.scheduled = timeText(f.getDepatureDateShortWithOutAMPM(), f.getDepatureDateOnlyAMPM());
        if (c.hasEstimate)
            c.estimated = timeText(f.getEstimatedDepatureDateShortWithOutAMPM(),
                                   f.getEstimatedDepatureDateOnlyAMPM());
        // Assigned only when known, because the stamp step tests with isNull: an empty text copied
        // here would count as a shown terminal. The same holds for the gate and the baggage claim.
        if (known(f.DepartureTerminal)) c.terminal = f.DepartureTerminal;
        if (known(f.DepartureGate)) c.gate = f.DepartureGate;
        c.delayTime = f.getDelayDepTimeOnly();
        c.delayWord = f.getDelayDepTimeMsg();
        c.delayColour = f.getDelayDepColor();
    } else {
        // The record gives no air time when it comes to zero minutes or less; the header detail is
        // then left null.
        const QString air = f.getAirTime();
        if (known(air)) c.headerDetail = joined({tr_(QStringLiteral("Airtime")), air});
        c.day = f.getArrivalDateOnly();
        c.airportName = f.DAirportName;
        c.airportCode = f.DAirportCode;
        c.scheduled = timeText(f.getArrivalDateShortWithOutAMPM(), f.getArrivalDateOnlyAMPM());
        if (c.hasEstimate)
            c.estimated = timeText(f.getEstimatedArrivalDateShortWithOutAMPM(),
                                   f.getEstimatedArrivalDateOnlyAMPM());
        if (known(f.ArrivalTerminal)) c.terminal = f.ArrivalTerminal;
        if (known(f.ArrivalGate)) c.gate = f.ArrivalGate;
        if (known(f.BaggageClaim)) c.claim = f.BaggageClaim;
        c.delayTime = f.getDelayArrTimeOnly();
        c.delayWord = f.getDelayArrTimeMsg();
        c.delayColour = f.getDelayArrColor();
        c.overnight = isOvernight(f);
    }
    // Rows of status C and U end up without a word as well, since their estimate was cleared.
    if (c.hasEstimate) {
        const auto& words = departure ? departureMessageKeys() : arrivalMessageKeys();
        const auto it = words.find(f.StatusCode);
        // A status code without a word shows an empty one.
        c.statusWord = it == words.end() ? QStringLiteral("") : tr_(it.value());
    }

    // Stamps.
    const bool noTerminalOrGate = c.terminal.isNull() && c.gate.isNull();
    // Status L is stamped on both rows, as its departure lies behind it too. With a terminal or
    // gate in the row the stamp goes from (225, 65) to (158, 100).
    if (departure && codeIs(f, {"A", "L"})) {
        c.stampImage = QStringLiteral("departedstamp.png");
        c.stamp = noTerminalOrGate ? QPoint(225, 65) : QPoint(158, 100);
    } else if (!departure && codeIs(f, {"L"})) {
        c.stampImage = QStringLiteral("arrivedstamp.png");
        // With a baggage line at its lower right the stamp moves left, under the
        // scheduled time and clear of it, of the terminal and of the baggage line.
        c.stamp = noTerminalOrGate   ? QPoint(225, 65)
                  : c.claim.isNull() ? QPoint(158, 100)
                                     : QPoint(128, 100);
    }

    // The delay strip.
    if (!codeIs(f, {"C", "U"})) {
        // The limit is the one getDepDelayMsg and getArrDelayMsg use, so colour and text agree:
        // 300 seconds late is green and on time, 301 is red and delayed. The delay line is finer
        // and is already orange at five minutes.
        const qint64 seconds = departure ? f.intDeptime() : f.intArrtime();
        c.strip = seconds <= 300 ? CardSide::Strip::Green : CardSide::Strip::Red;
        c.stripText = (departure ? f.getDepDelayMsg() : f.getArrDelayMsg()).toUpper();
    }
    return c;
}

bool isOvernight(FlightObject& f) {
    f.updateData();
    const QDateTime dep = f.depDate(), arr = f.arrDate();
    // With one date missing or unreadable the days cannot be compared, and the answer is no.
    if (!dep.isValid() || !arr.isValid()) return false;
    // Tested for difference, not for later: an arrival on the day before, possible across the date
    // line, counts as well.
    return dep.date() != arr.date();  // wall-clock readings: their own days
}

bool isOlderFlight(FlightObject& f, const QDateTime& now) {
    // The conversion comes before date(), since near midnight a `now` held in another zone would
    // name another day.
    return jl::isOlderFlight(f, now.toLocalTime().date());
}

// Works on the translated status text, so both sides of each comparison have to come from the same
// string-table keys. The derivation sets "EnRoute" for code A and "Arrived" for L; other codes
// show the service's own status, translated.
std::optional<bool> showSourceFor(FlightObject& f) {
    const QString message = f.getStatusMessage();
    if (message == tr_(QStringLiteral("Arrived")) || message == tr_(QStringLiteral("EnRoute")))
        return false;
    if (message == tr_(QStringLiteral("Scheduled"))) return true;
    return std::nullopt;
}

void updateAirportData(FlightObject& f, sqlite3* staticdatabase) {
    // The departure airport's fields decide for both airports; one of its two coordinates is
    // enough.
    if (known(f.City) && (known(f.Latitude) || known(f.Longitude))) return;
    // A null handle does not stand for the shared database here, as it does in airportLocation:
    // nothing is filled.
    if (!staticdatabase) return;
    // Each airport has a lookup of its own, and its values are read only after getAirportDetails
    // succeeded.
    AirportCodes from(staticdatabase);
    if (known(f.AirportCode) && from.getAirportDetails(f.AirportCode)) {
        fill(f.City, from.city());
        fill(f.CountryCode, from.country());
        fill(f.Longitude, from.longitude());
        fill(f.Latitude, from.latitude());
    }
    AirportCodes to(staticdatabase);
    if (known(f.DAirportCode) && to.getAirportDetails(f.DAirportCode)) {
        fill(f.DCity, to.city());
        fill(f.DCountryCode, to.country());
        fill(f.DLongitude, to.longitude());
        fill(f.DLatitude, to.latitude());
    }
}

bool isInTrips(FlightObject& f, const QList<std::shared_ptr<TripObject>>& trips) {
    using service::sameId;
    // Makes the id anew from the record's present fields, so an id set earlier cannot decide the
    // match. An incomplete record gets a null id.
    f.createTrackingID();
    const QString tracking = f.trackingId();
    bool found = false;
    for (const auto& trip : trips) {
        if (!trip) continue;
        for (const auto& tf : trip->tripFlights) {
            if (!tf) continue;
            if (tf->trackingId.isEmpty()) tf->updateTrackingId();
            if (found) continue;  // every trip flight still gets its tracking id
            // Either id is enough. Failing both, five fields have to agree, with the date taken
            // from the trip flight's stored record; a trip flight without that record can match by
            // id only.
            if (sameId(tf->FlightHistoryId, f.FlightHistoryId) ||
                sameId(tf->trackingId, tracking)) {
                found = true;
            } else if (tf->qzobj && sameId(tf->FlightNumber, f.FlightNumber) &&
                       sameId(tf->AirlineCode, f.AirlineCode) &&
                       sameId(tf->qzobj->DepartureDate, f.DepartureDate) &&
                       sameId(tf->DAirportCode, f.DAirportCode) &&
                       sameId(tf->AirportCode, f.AirportCode)) {
                found = true;
            }
        }
    }
    return found;
}

std::shared_ptr<FlightObject> findShownFlight(const FlightList& answer, const FlightObject& shown,
                                              const QString& historyId) {
    using service::sameId;
    for (const auto& f : answer) {
        if (!f) continue;
        // A given history id is the only test: if the answer does not contain it, the result is
        // null and the route is not tried. What is returned is the answer's own record, not a
        // copy.
        if (!historyId.isEmpty()) {
            if (f->FlightHistoryId == historyId) return f;
        } else if (sameId(f->FlightNumber, shown.FlightNumber) &&
                   sameId(f->AirlineCode, shown.AirlineCode) &&
                   sameId(f->AirportCode, shown.AirportCode) &&
                   sameId(f->DAirportCode, shown.DAirportCode)) {
            return f;
        }
    }
    return nullptr;
}

QString lastUpdatedText(const QDateTime& now) {
    // The time shown is the device's local one, whatever zone `now` carries.
    return trf(QStringLiteral("lastupdated"), shortTimeText(now.toLocalTime().time()));
}

}  // namespace jl::details
