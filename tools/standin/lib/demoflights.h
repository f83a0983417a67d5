#pragma once
#include <QDate>
#include <QTime>
#include <string>
#include <vector>

namespace jl::standin {

// The flights of the demo TripIt account. The TripIt stand-in books them on days
// counted from today; the flight-data stand-in's timetable flies them every day
// at the same local times, so that a demo trip flight looked up finds itself.
struct DemoFlight {
    std::string airlineName, airline, number;
    std::string from, fromCity, fromZone;
    std::string to, toCity, toZone;
    QTime departs, arrives;  // local times at either end, the same day
};

const std::vector<DemoFlight>& demoFlights();
// The demo flight of that airline and number (it is one of demoFlights()).
const DemoFlight& demoFlight(const std::string& airline, const std::string& number);
// The UTC offset of an airport's zone on a day ("-05:00").
std::string utcOffsetOn(const std::string& zone, const QDate& day, const QTime& at);

}  // namespace jl::standin
