#include "search/qzlistflights.h"
#include "search/qzlistflightsipad.h"

// Where the result list's parts go on the phone and on the tablet: the two
// families' lists are one screen (QZListFlights) that differs only in these
// figures, kept side by side.

namespace jl {

const QZListFlights::ListGeometry& QZListFlights::geometry() const {
    static const ListGeometry phone = [] {
        ListGeometry g;
        g.container = true;
        g.table = QRect(0, 50, 320, 366);
        g.strip = QRect(0, 0, 320, 55);
        g.footerWidth = 320;
        g.titleByFlight = QRect(10, 3, 230, 50);
        g.titleByRoute = g.titleByAirport = QRect(10, 3, 230, 30);
        g.nameByRoute = QRect(10, 25, 200, 25);
        g.nameByAirport = QRect(10, 25, 230, 25);
        g.rowDisclosure = true;
        // Airport rows carry the airline line under the route; the rest moves down 15.
        for (int dy : {0, 15}) {
            ListGeometry::Row& r = dy ? g.airportRow : g.routeRow;
            r.route = QRect(10, 2, 205, 30);
            r.status = QRect(220, 2, 70, 30);  // ends where the disclosure mark begins
            r.airline = QRect(10, 25, 285, 20);
            r.depWord = QRect(10, 25 + dy, 70, 25);
            r.depTime = QRect(10, 45 + dy, 130, 25);
            r.arrWord = QRect(170, 25 + dy, 70, 25);
            r.arrTime = QRect(170, 45 + dy, 130, 25);
            r.mark = QRect(145, 46 + dy, 20, 20);
        }
        g.panel = QRect(0, -QZListFlights::kPanelHeight, 320, QZListFlights::kPanelHeight);
        g.markerTag = kMarkerTag;
        g.airlinesTabX = 60;
        g.statusTabX = 170;
        g.picker = QRect(0, 40, 320, 216);
        return g;
    }();
    return phone;
}

const QZListFlights::ListGeometry& QZListFlightsIPad::geometry() const {
    static const ListGeometry tablet = [] {
        ListGeometry g;
        g.container = false;
        g.table = QRect(0, 99, 320, 580);
        g.strip = QRect(0, 44, 320, 55);
        g.footerWidth = 290;
        g.titleByFlight = QRect(15, 3, 230, 50);
        g.titleByRoute = QRect(14, 3, 230, 30);
        g.titleByAirport = QRect(15, 3, 230, 30);
        g.nameByRoute = QRect(15, 25, 190, 25);
        g.nameByAirport = QRect(15, 25, 230, 25);
        // The rows carry the disclosure mark as the phone's do; the table narrows
        // the status word to end at it.
        g.rowDisclosure = true;
        g.sectionFooterHeight = 25;
        g.routeRow = {QRect(15, 2, 205, 30),   QRect(230, 2, 75, 30),  QRect(),
                      QRect(15, 25, 110, 25),  QRect(15, 45, 110, 25), QRect(185, 25, 110, 25),
                      QRect(185, 45, 110, 25), QRect(160, 46, 20, 20)};
        g.airportRow = {QRect(15, 2, 205, 30),   QRect(230, 2, 75, 30),  QRect(15, 25, 285, 20),
                        QRect(15, 40, 110, 25),  QRect(15, 60, 110, 25), QRect(190, 40, 110, 25),
                        QRect(190, 60, 110, 25), QRect(165, 61, 20, 20)};
        g.panel = QRect(0, -212, 320, 256);
        g.markerTag = kTabletMarkerTag;
        g.airlinesTabX = 45;
        g.statusTabX = 155;
        g.picker = QRect(0, 44, 320, 216);
        return g;
    }();
    return tablet;
}

}  // namespace jl
