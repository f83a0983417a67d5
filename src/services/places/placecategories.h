#pragma once
#include <QList>
#include <QRect>
#include <QString>

// The place categories of the bar along an airport map: their two tables, which
// table a flight's airports get, and where the buttons stand.
namespace jl::places {

struct PlaceCategory {
    QString query;         // the search text, or "weather", "delay", "info", "Tweets"
    QString category;      // the list title (a string-table key; "" for the four above)
    QString categoryName;  // the button's label (a string-table key)
    QString imgName;       // the icon file
};

// Twelve rows for an airport in the United States, eleven (no "delay") for others.
const QList<PlaceCategory>& categoryTable(bool unitedStates);
// Whether a category opens a screen of the host instead of searching.
bool opensScreen(const QString& query);

enum class BarFamily { Phone, Tablet };

// The bar's rows for a flight from country `c` to country `d`.
// When the row is made: none (empty) when exactly one side is "US", else the
// table of the selected airport's country (d unless `segment` is 0).
const QList<PlaceCategory>* tableWhenMade(const QString& c, const QString& d, int segment);
// Whether the row is built again for the selected airport (one side is "US",
// the other not).
bool refillsForAirport(const QString& c, const QString& d);
// The table of a rebuild: the country of segment 0 is c, of segment 2 d, of any
// other segment none.
const QList<PlaceCategory>& tableForSegment(const QString& c, const QString& d, int segment);

// Frame of button i in the scroll view, and the row's content width for n
// buttons (the tablet's first build is 40 points narrower than its rebuilds).
QRect buttonFrame(int i, BarFamily family = BarFamily::Phone);
int contentWidth(int n, BarFamily family = BarFamily::Phone, bool firstBuild = false);
int contentHeight(BarFamily family = BarFamily::Phone);
// Where the row settles when let go at offset x: whole button widths (64 points,
// the tablet's 115), the nearer one; the fraction of x stays.
double snappedOffset(double x, BarFamily family = BarFamily::Phone);

}  // namespace jl::places
