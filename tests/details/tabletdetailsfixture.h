#pragma once
#include <QScrollArea>
#include <QScrollBar>

#include "core/tripitrecords.h"
#include "core/tripmodel.h"
#include "details/detailfixture.h"
#include "details/jetloredetails.h"
#include "platform/foundation/userdefaults.h"
#include "support/tabletfixture.h"

// The tablet shell with the detail screen of a flight on its right pane: strings
// in keys mode, the clock pinned to 2011-06-15 12:00 UTC, animations of no
// duration, alert settings cleared.
class TabletDetailsTest : public TabletTest {
protected:
    void SetUp() override {
        TabletTest::SetUp();
        auto& d = jl::UserDefaults::standard();
        for (const char* key :
             {"DefaultNotification", "APNSDeviceToken", "SelectMapStyle", "isDatabaseQuery"})
            d.removeObject(QLatin1String(key));
    }
    void TearDown() override {
        for (auto* p : jl::ui::PopoverController::visiblePopovers())
            p->dismissPopoverAnimated(false);
        details = nullptr;
        TabletTest::TearDown();
    }

    static void alertsOn() {
        auto& d = jl::UserDefaults::standard();
        d.setString(QStringLiteral("DefaultNotification"), QStringLiteral("YES"));
        d.setString(QStringLiteral("APNSDeviceToken"), QString(64, QLatin1Char('a')));
    }

    // Alerts on or off, no trip flights and nothing chosen from the trips: the
    // state a searched flight's screen opens from.
    void startAfresh(bool alerts) {
        jl::UserDefaults::standard().removeObject(QStringLiteral("DefaultNotification"));
        if (alerts) alertsOn();
        tripStore().tripList().clear();
        state.selectedTripFlight = nullptr;
        state.isFromTrips = false;
    }

    // The flights of an answer, as the status service leaves them in its answer:
    // the answer to `queryURL` for the query the state's selections hold.
    jl::FlightList parse(const QByteArray& body, const QByteArray& airports = {}) {
        jl::StatusService& status = services().status();
        status.runOnAnswer(DetailTest::answerXml(body, airports),
                           {queryURL, false, state.StatusQuery, state.history});
        return *status.answer().JetloreObjects;
    }
    // The query text the answers parse() reads are for (none by default).
    QString queryURL;
    // A scheduled flight of today; `attrs` adds attributes.
    static QByteArray todays(const char* id = "501", const char* code = "S",
                             const QByteArray& attrs = {}, const char* number = "100") {
        return DetailTest::flightXml(
            QByteArray("FlightHistoryId=\"") + id + "\" StatusCode=\"" + code +
                "\" Status=\"Scheduled\" ScheduledGateDepartureDate=\"2011-06-15T16:00:00\" "
                "ScheduledGateArrivalDate=\"2011-06-15T19:10:00\" " +
                attrs,
            "JFK", "LAX", number);
    }

    // A trip flight for `f` in a trip of its own, selected as the trips pane
    // selects it.
    std::shared_ptr<jl::TripFlight> fromTrips(const std::shared_ptr<jl::FlightObject>& f) {
        auto tf = std::make_shared<jl::TripFlight>();
        tf->FlightNumber = f->FlightNumber;
        tf->AirlineCode = f->AirlineCode;
        tf->AirportCode = f->AirportCode;
        tf->DAirportCode = f->DAirportCode;
        tf->FlightHistoryId = f->FlightHistoryId;
        f->updateData();
        tf->DepartureDate = f->depDate();
        tf->ArrivalDate = f->arrDate();
        tf->qzobj = f;
        tf->updateTrackingId();
        auto trip = std::make_shared<jl::TripObject>();
        trip->tripName = QStringLiteral("Trip");
        trip->tripFlights << tf;
        tripStore().tripList() << trip;
        state.selectedTripFlight = tf;
        state.selTrip = trip;
        state.isFromTrips = true;
        return tf;
    }

    // Opens the shell (when none is open) and shows `f` on the right pane.
    jl::JetloreDetails* show(const std::shared_ptr<jl::FlightObject>& f, bool portrait = false) {
        if (!shell) openShell(portrait);
        state.selectedFlightObject = f;
        shell->loadFlightDetails();
        settle();
        details = qobject_cast<jl::JetloreDetails*>(right()->topViewController());
        return details;
    }

    // The top of a card in the column, or -1 when the column has none.
    int top(const char* card) const {
        QWidget* w = details->card(QLatin1String(card));
        return w ? w->y() : -1;
    }

    jl::JetloreDetails* details = nullptr;
};
