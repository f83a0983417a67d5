/*
 * Holds the two category tables and works out which one a flight's bar shows and where its buttons
 * sit and settle. A bar takes its rows from tableWhenMade() or, where that gives null, from
 * tableForSegment() for the selected airport. The tables do not change once built, and the rest is
 * computed from the arguments alone.
 */
#include "placecategories.h"

#include <cmath>

namespace jl::places {

namespace {
QList<PlaceCategory> makeTable(bool us) {
    QList<PlaceCategory> t{
        {"weather", "", "Weather", "Weather.png"},
        {"delay", "", "Delays", "Delays.png"},
        {"hotel", "Hotels", "Hotels", "Hotel.png"},
        {"car", "Car Rentals", "Car Rentals", "Car.png"},
        {"coffee", "Coffee", "Coffee", "Coffee.png"},
        {"restaurant", "Restaurants", "Restaurants", "Rest.png"},
        {"'gas' OR 'petrol'", "Gas", "Gas", "Gas.png"},
        {"'transport' OR 'transportation'", "Transport", "Transport", "Transport.png"},
        {"parking", "Parking", "Parking", "Parking.png"},
        {"'taxi' OR 'cab'", "Taxi", "Taxi", "Taxi.png"},
        {"Tweets", "", "Tweets", "Twitter.png"},
        {"info", "", "Info", "Info.png"},
    };
    // Row 1 has to stay "delay", because the removal goes by position.
    if (!us) t.removeAt(1);
    return t;
}

bool isUS(const QString& code) { return code == QLatin1String("US"); }
}  // namespace

const QList<PlaceCategory>& categoryTable(bool unitedStates) {
    // Both are built once, on the first call, so callers may keep the references and pointers
    // handed out but must not delete them.
    static const QList<PlaceCategory> us = makeTable(true), other = makeTable(false);
    return unitedStates ? us : other;
}

bool opensScreen(const QString& query) {
    return query == QLatin1String("weather") || query == QLatin1String("delay") ||
           query == QLatin1String("info") || query == QLatin1String("Tweets");
}

bool refillsForAirport(const QString& c, const QString& d) {
    // Two different codes cannot both be "US", so this means exactly one side is.
    return c != d && (isUS(c) || isUS(d));
}

const QList<PlaceCategory>* tableWhenMade(const QString& c, const QString& d, int segment) {
    if (refillsForAirport(c, d)) return nullptr;
    // Here both sides are "US" or neither is, so either code gives the same table.
    return &categoryTable(isUS(segment != 0 ? d : c));
}

const QList<PlaceCategory>& tableForSegment(const QString& c, const QString& d, int segment) {
    const QString country = segment == 0 ? c : segment == 2 ? d : QString();
    return categoryTable(isUS(country));
}

QRect buttonFrame(int i, BarFamily family) {
    if (family == BarFamily::Tablet) return QRect(10 + 115 * i, 20, 115, 50);
    return QRect(10 + 64 * i, 5, 64, 50);
}

int contentWidth(int n, BarFamily family, bool firstBuild) {
    if (family == BarFamily::Tablet) return 115 * n - (firstBuild ? 40 : 0);
    return 64 * n;
}

int contentHeight(BarFamily family) { return family == BarFamily::Tablet ? 80 : 60; }

double snappedOffset(double x, BarFamily family) {
    // The whole part modulo the button width, with the sign of x; past half a
    // button (57 of the tablet's 115) the row goes on to the next one.
    const int width = family == BarFamily::Tablet ? 115 : 64;
    const int half = family == BarFamily::Tablet ? 57 : 32;
    const long long whole = static_cast<long long>(x);
    const double r = double(whole % width);
    // On the phone 100.5 has r = 36, past 32, and goes on to 128.5; 90 has r = 26 and goes back to
    // 64. A negative x has r at or below 0 and takes the second branch: -70 settles at -64.
    return r > half ? x + (width - r) : x - r;
}

}  // namespace jl::places
