#pragma once
#include "core/flightobject.h"
#include "core/tripitrecords.h"
#include "core/tripmodel.h"
#include "details/qzdetailstatusviewcontroller.h"
#include "platform/foundation/userdefaults.h"
#include "search/searchfixture.h"
#include "services/services.h"
#include "services/status/statusservice.h"

// The detail screen's tests: the search tests' environment (own documents
// folder, keys mode, pinned clock, phone window) with the alert settings cleared.
class DetailTest : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        auto& d = jl::UserDefaults::standard();
        for (const char* key :
             {"DefaultNotification", "APNSDeviceToken", "SelectMapStyle", "isDatabaseQuery"})
            d.removeObject(QLatin1String(key));
    }

    static void alertsOn(bool withToken = true) {
        auto& d = jl::UserDefaults::standard();
        d.setString(QStringLiteral("DefaultNotification"), QStringLiteral("YES"));
        if (withToken)
            d.setString(QStringLiteral("APNSDeviceToken"), QString(64, QLatin1Char('a')));
    }

    // The flights of an answer, as the status service leaves them in its answer:
    // the answer to `queryURL` for the query the state's selections hold.
    jl::FlightList parse(const QByteArray& answer) {
        jl::StatusService& status = services().status();
        status.runOnAnswer(answer, {queryURL, false, state.StatusQuery, state.history});
        return *status.answer().JetloreObjects;
    }
    std::shared_ptr<jl::FlightObject> parseOne(const QByteArray& answer) {
        const auto flights = parse(answer);
        return flights.isEmpty() ? nullptr : flights.first();
    }

public:
    // One FlightHistory element; `attrs` adds or overrides attributes.
    static QByteArray flightXml(const QByteArray& attrs, const char* from = "JFK",
                                const char* to = "LAX", const char* number = "100",
                                const char* airline = "AA") {
        return "<FlightHistory FlightNumber=\"" + QByteArray(number) + "\" " + attrs +
               "><Airline AirlineCode=\"" + airline +
               "\" Name=\"American Airlines\"/><Origin AirportCode=\"" + from +
               "\" Name=\"Origin\"/><Destination AirportCode=\"" + to +
               "\" Name=\"Destination\"/></FlightHistory>";
    }
    static QByteArray answerXml(const QByteArray& body, const QByteArray& airports = {}) {
        return "<FlightHistoryGetRecordsResponse>" + body + airports +
               "</FlightHistoryGetRecordsResponse>";
    }
    // A scheduled flight of today (the pinned day).
    static QByteArray todaysFlight(const char* code = "S", const char* id = "501") {
        return flightXml(
            QByteArray("FlightHistoryId=\"") + id + "\" StatusCode=\"" + code +
            "\" Status=\"Scheduled\" ScheduledGateDepartureDate=\"2011-06-15T16:00:00\" "
            "ScheduledGateArrivalDate=\"2011-06-15T19:10:00\"");
    }

protected:
    // Opens the screen for `flight` in the phone window.
    jl::QZDetailStatusViewController* open(std::shared_ptr<jl::FlightObject> flight,
                                           bool fromTrips = false) {
        detail = new jl::QZDetailStatusViewController(services());
        detail->setQzObj(std::move(flight));
        detail->setIsFromTripIt(fromTrips);
        show(detail);
        QCoreApplication::processEvents();
        return detail;
    }

    // Section number -> row kind, as numbers.
    std::vector<int> kinds() {
        std::vector<int> out;
        detail->tableView()->reloadData();
        for (int s = 2; s < detail->tableView()->numberOfSections(); ++s)
            out.push_back(
                detail->cellIndex().value(QString::number(s), QStringLiteral("-1")).toInt());
        return out;
    }

    // A trip flight made on the device for `flight`, in a trip of its own.
    std::shared_ptr<jl::TripFlight> tripFlightFor(const std::shared_ptr<jl::FlightObject>& flight) {
        auto tf = std::make_shared<jl::TripFlight>();
        tf->FlightNumber = flight->FlightNumber;
        tf->AirlineCode = flight->AirlineCode;
        tf->AirportCode = flight->AirportCode;
        tf->DAirportCode = flight->DAirportCode;
        flight->updateData();
        tf->DepartureDate = flight->depDate();
        tf->ArrivalDate = flight->arrDate();
        tf->FlightHistoryId = flight->FlightHistoryId;
        tf->qzobj = flight;
        tf->updateTrackingId();
        auto trip = std::make_shared<jl::TripObject>();
        trip->tripName = QStringLiteral("Trip");
        trip->tripFlights << tf;
        tripStore().tripList() << trip;
        return tf;
    }

    jl::QZDetailStatusViewController* detail = nullptr;
    // The query text the answers parse() reads are for (none by default).
    QString queryURL;
};
