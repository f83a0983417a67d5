/*
 * Turns flight, airport and airline records into JSON objects. The text fields come from each
 * record class's textFields table, so a field added there appears here without further work, while
 * nested lists and computed values are added by hand on top. An assembled answer runs every record
 * of its three lists through the same functions.
 */
#include "recordjson.h"

#include <QJsonArray>

#include "core/appstate.h"
#include "core/recordcoding.h"

namespace jl::recordjson {
namespace {

// Every present text field of a record under its own name.
template <class T>
QJsonObject fields(const T& r) {
    QJsonObject o;
    // A null field is left out, while an empty one is written as "", so a reader can tell the two
    // apart.
    for (const auto& [name, member] : detail::textFields<T>())
        if (!(r.*member).isNull()) o.insert(QLatin1String(name), r.*member);
    return o;
}

template <class List>
QJsonArray records(const List& list) {
    QJsonArray a;
    // Each element is dereferenced unchecked, so the list must hold no null pointers.
    for (const auto& r : list) a.append(fields(*r));
    return a;
}

}  // namespace

QJsonObject flight(FlightObject& f) {
    QJsonObject o = fields(f);
    // A list that was never created leaves the key out; one that exists but is empty gives [].
    if (f.FlightHistoryCodeshare) o.insert("codeshares", records(*f.FlightHistoryCodeshare));
    QJsonObject d;
    auto put = [&d](const char* name, const QString& v) {
        if (!v.isNull()) d.insert(QLatin1String(name), v);
    };
    put("getStatusMessage", f.getStatusMessage());
    put("getDelayDepColorS", f.getDelayDepColorS());
    put("getDelayArrColorS", f.getDelayArrColorS());
    put("getDelayDepTime", f.getDelayDepTime());
    put("getDelayArrTime", f.getDelayArrTime());
    put("getDelayDepTimeOnly", f.getDelayDepTimeOnly());
    put("getDelayArrTimeOnly", f.getDelayArrTimeOnly());
    put("getDelayDepTimeMsg", f.getDelayDepTimeMsg());
    put("getDelayArrTimeMsg", f.getDelayArrTimeMsg());
    put("getEstimatedDepatureDesc", f.getEstimatedDepatureDesc());
    put("getEstimatedArrivalDesc", f.getEstimatedArrivalDesc());
    put("getDepDelayMsg", f.getDepDelayMsg());
    put("getArrDelayMsg", f.getArrDelayMsg());
    put("getAirTime", f.getAirTime());
    put("getPercentComplete", f.getPercentComplete());
    put("trackingId", f.trackingId());
    // Written as text, like the other derived values, so "derived" holds strings only.
    d.insert("intDeptime", QString::number(f.intDeptime()));
    d.insert("intArrtime", QString::number(f.intArrtime()));
    o.insert("derived", d);
    return o;
}

QJsonObject airport(const AggregatedAirport& a) {
    QJsonObject o = fields(a);
    if (a.WeatherDayForecast) o.insert("WeatherDayForecast", records(*a.WeatherDayForecast));
    return o;
}

QJsonObject airline(const AirlineDetail& a) {
    QJsonObject o = fields(a);
    if (a.AirlineContactObj) {
        QJsonArray contacts;
        // Walked by hand because records() writes text fields only and would lose the contact
        // points nested in each contact.
        for (const auto& c : *a.AirlineContactObj) {
            QJsonObject co = fields(*c);
            if (c->AirlineContactPtObj)
                co.insert("AirlineContactPtObj", records(*c->AirlineContactPtObj));
            contacts.append(co);
        }
        o.insert("AirlineContactObj", contacts);
    }
    return o;
}

QJsonObject answer(bool recognised, const FlightList& flights, const AirportList& airports,
                   const AirlineList& airlines) {
    QJsonArray f, ap, al;
    for (const auto& x : flights) f.append(flight(*x));
    for (const auto& a : airports) ap.append(airport(*a));
    for (const auto& a : airlines) al.append(airline(*a));
    // The flag is passed in, not worked out from the lists, so "YES" can stand beside three empty
    // arrays.
    return QJsonObject{{"XMLResult", recognised ? QStringLiteral("YES") : QStringLiteral("NO")},
                       {"flights", f},
                       {"airports", ap},
                       {"airlines", al}};
}

}  // namespace jl::recordjson
