#pragma once
#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/tripmodel.h"
#include "platform/ui/alertview.h"
#include "platform/ui/tableview.h"
#include "services/alerts/apnsclients.h"
#include "services/status/statusservice.h"

namespace jl {

class Services;
class TripsService;

// How a trip flight's status is asked for, decided from its departure day and
// today's day: not at all (too far ahead, or too long ago), or by one URL.
struct TripLookupPlan {
    enum class Kind { NotYet, TooOld, Query };
    Kind kind = Kind::Query;
    QString url;
    bool aboveThreeDays = false;  // the schedule-verify form
};
TripLookupPlan planTripLookup(const TripFlight& flight, const QDate& today);

// What became of a tap's status lookup when it started.
struct TripLookupStart {
    enum class Kind {
        Nothing,  // a query runs (or no flight): the tap does nothing
        NotYet,   // too far ahead: the alert, nothing sent
        TooOld,   // too long ago: the alert, then the stored answer if there is one
        Sent,     // the query is on its way
    };
    Kind kind = Kind::Nothing;
    QString alertKey;  // NotYet and TooOld
};

// What the screen shows for a lookup's answer, once its store side is done.
struct TripLookupAnswer {
    enum class Kind {
        Alert,       // alertKey
        Offline,     // alertKey; then `flight`, the stored answer, when there is one
        Detail,      // the detail screen of `flight` (written back into the trip flight)
        AllFlights,  // the list of the answer's legs
    };
    Kind kind = Kind::Alert;
    QString alertKey;
    std::shared_ptr<FlightObject> flight;
};

// What the trips list asks of the screen that shows it. The screen is also the
// delegate of the list's confirmations and of its alert de-registrations.
class TripsListView : public ui::AlertViewDelegate, public DeleteAPNSFlightDelegate {
public:
    // The flight of row `p` is deleted (the whole trip when tripGone); the table follows.
    virtual void flightDeleted(const ui::IndexPath& p, bool tripGone, bool tripIt) = 0;
    // The trip-sync sign-up offer's "Yes": the account screen.
    virtual void showPlenkoSetView() = 0;
    // The answer of the lookup this list sent.
    virtual void jetloreReady(const StatusReply& answer) = 0;
};

// The user's trips as the phone's trips screen and the tablet's trips pane both
// show them: a table section a trip and a row a trip flight, read afresh from the
// trips service on every call; the deletion of a row with what the user confirms
// first; and the status lookup of a trip flight with its store side (the answer
// written back into the trip flight). The screens keep their views, metrics and
// the way they open a detail; the confirmations and the alert de-registration are
// told to the screen, which stays their delegate.
class TripsListModel {
public:
    // Its trips and its lookups are the services' (trips(), status()).
    TripsListModel(Services& services, TripsListView& view);
    ~TripsListModel();
    TripsListModel(const TripsListModel&) = delete;
    TripsListModel& operator=(const TripsListModel&) = delete;

    TripsService& trips() const { return trips_; }

    // ---- the table
    std::shared_ptr<TripObject> tripAt(int section) const;
    std::shared_ptr<TripFlight> flightAt(const ui::IndexPath& p) const;
    // Whether a trip is at that section, and its name, without making the trip.
    bool hasTrip(int section) const;
    QString tripName(int section) const;
    // At least one section, so an empty list still shows its footer.
    int sectionCount() const;
    int rowCount(int section) const;
    // The cell of row `p`: one the table has for reuse or `make`'s new one, filled
    // by `fill` with the row's trip and trip flight when there is one.
    using CellFill = std::function<void(ui::TableViewCell*, const TripObject&, TripFlight&)>;
    ui::TableViewCell* cellFor(ui::TableView* table, const ui::IndexPath& p,
                               const QString& identifier,
                               const std::function<ui::TableViewCell*()>& make,
                               const CellFill& fill) const;
    // A row's alert mark (grey for an older flight), shown while the flight is
    // tracked; its tracking id is computed again first.
    void fillAlertMark(QWidget* content, int tag, TripFlight& flight, bool older) const;
    // The toolbar's refresh: the TripIt import and a trip-sync pass.
    void sync();

    // ---- deleting a row
    // The swipe's delete: at once, or after the user's "Yes" to the confirmation.
    void commitEditingStyle(ui::EditingStyle style, const ui::IndexPath& p);
    // The confirmation's (or the sign-up offer's) button.
    void alertViewClickedButtonAtIndex(ui::AlertView* alert, int index);
    // The alert de-registration's answer.
    void deleteStatus();
    std::optional<ui::IndexPath> itemTobedeleted() const { return itemTobedeleted_; }
    QString delTrackingId() const { return delTrackingId_; }

    // ---- the status lookup
    // A tapped row: its trip flight and trip become the delegate's selected ones.
    // None past the list.
    std::shared_ptr<TripFlight> selectRow(const ui::IndexPath& p);
    // Starts the lookup of `flight` (the delegate's trip state marks it as a trips
    // lookup); the answer comes to the view's jetloreReady.
    TripLookupStart startLookup(const std::shared_ptr<TripFlight>& flight);
    // The trip flight of the last lookup started, until forgotten.
    std::shared_ptr<TripFlight> lookedUp() const { return lookedUp_; }
    void forgetLookedUp() { lookedUp_.reset(); }
    bool isWaiting() const { return query_.isWaiting(); }
    // The screen is no longer the one the user sees: the running lookup's answer
    // goes to no one (the status service keeps it) and shows nothing.
    void forgetLookup() { query_.forget(); }
    // The answer's store side against `compared`, the trip flight the answer must
    // fly the route of (none takes any answer, and a list of legs as it is): the
    // delegate's selected trip flight takes the flight shown and is saved.
    TripLookupAnswer answer(const StatusReply& a, const std::shared_ptr<TripFlight>& compared);

private:
    void deleteRow(const ui::IndexPath& p, bool tripIt);

    TripsService& trips_;
    TripsListView& view_;
    std::optional<ui::IndexPath> itemTobedeleted_;
    QString delTrackingId_;
    std::shared_ptr<TripFlight> lookedUp_;
    StatusQueryClient query_;
};

}  // namespace jl
