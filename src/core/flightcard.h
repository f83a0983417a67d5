#pragma once
#include <QColor>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QString>
#include <memory>
#include <optional>

#include "core/answerparsers.h"
#include "core/appstate.h"

struct sqlite3;

namespace jl {
class FlightObject;
class TripObject;
}  // namespace jl

// What the flight card of the detail screens shows, worked out from a flight
// record without any widget: the strip at the top (route, flight, delay, status
// arrow) and one side each for the departure and the arrival. The screens draw
// these values; jetlore-inspect prints them.
namespace jl::details {

// The status words of the card rows: status code -> string-table key.
const QHash<QString, QString>& departureMessageKeys();
const QHash<QString, QString>& arrivalMessageKeys();
// The same with the keys' texts (what the screens keep as DepMessage / ArrMessage).
QHash<QString, QString> localisedMessages(const QHash<QString, QString>& keys);

// The strip (tags 200 to 205 of the detail screen).
struct CardStrip {
    QString routeLine;  // null: the line keeps the text it had
    QString flightLine;
    QString delayWord, delayTime;  // null when the flight has none
    QColor delayColour;
    bool redArrow = false;
    QString arrowImage() const {
        return redArrow ? QStringLiteral("redarrow.png") : QStringLiteral("bluearrow.png");
    }
    QString statusText;
};

// One card row.
struct CardSide {
    enum class Strip { None, Green, Red };
    bool departure = true;
    bool hasEstimate = false;
    QString headerTitle;   // "Departure" / "Arrival"
    QString headerDetail;  // "Aircraft 738" / "Airtime 2h 5m", or null
    QString day;
    QString airportName, airportCode;
    QString statusWord;  // null without an estimated time
    QString estimated;   // null without an estimated time
    QString scheduled;
    QString terminal, gate, claim;  // null when unknown
    QString stampImage;             // null when no stamp
    std::optional<QPoint> stamp;    // the stamp's place in the 320 x 145 row
    QString delayTime, delayWord;   // the delay line
    QColor delayColour;
    Strip strip = Strip::None;
    QString stripText;  // upper case; null without a strip
    bool overnight = false;

    QString backgroundImage(bool selected) const;
    QString sideImage() const {
        return departure ? QStringLiteral("depart.png") : QStringLiteral("arrival.png");
    }
    QString stripImage() const {
        return strip == Strip::Green ? QStringLiteral("greenstrip.png")
               : strip == Strip::Red ? QStringLiteral("redstrip.png")
                                     : QString();
    }
    // The delay line as one text: the delay time and word, or the word alone.
    QString delayLine() const;
};

inline constexpr int kStampWidth = 70, kStampHeight = 32;

CardStrip cardStrip(FlightObject& flight);
CardSide cardSide(FlightObject& flight, bool departure);

// Departure and arrival fall on different days of their own clocks. The service
// times are wall-clock readings of each airport, so their days are compared as
// they stand: the device's zone has nothing to do with it.
bool isOvernight(FlightObject& flight);

// The older-flight rule (core/olderflight.h) with today the day of `now` on the
// device's calendar.
bool isOlderFlight(FlightObject& flight, const QDateTime& now);

// What the card sets the screens' showSource to: false for an arrived or an
// airborne flight, true for a scheduled one, nothing otherwise.
std::optional<bool> showSourceFor(FlightObject& flight);

// Completes the airports' city, country code and coordinates from the reference
// table, unless the flight already has a city and a coordinate. Only absent (or
// empty) fields are filled: a code the table lacks changes nothing.
void updateAirportData(FlightObject& flight, sqlite3* staticdatabase);

// Whether the flight is in one of the trips: a trip flight with the same
// FlightHistoryId, the same tracking id, or the same flight number, airline,
// departure date (of its stored record), destination and origin. Absent values
// never match. Trip flights without a tracking id get one first.
bool isInTrips(FlightObject& flight, const QList<std::shared_ptr<TripObject>>& trips);

// The shown flight in a new answer: by history id when one is given, else by
// flight number, airline and both airport codes; first match wins.
std::shared_ptr<FlightObject> findShownFlight(const FlightList& answer, const FlightObject& shown,
                                              const QString& historyId);

// The text of the last-update label: "lastupdated" with the time in the device
// locale's short style.
QString lastUpdatedText(const QDateTime& now);

}  // namespace jl::details
