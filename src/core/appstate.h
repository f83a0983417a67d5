#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <memory>
#include <vector>

#include "core/answerparsers.h"
#include "core/answerrecords.h"
#include "core/flightobject.h"
#include "core/flightpathobject.h"
#include "core/historycache.h"
#include "core/historyobj.h"
#include "core/notificationnames.h"
#include "core/statusquery.h"
#include "core/tripmodel.h"

namespace jl {

class LocalStore;

// The state that more than one screen needs, held by the application delegate:
// the current query and its answer, the selections handed from screen to screen
// that are records (the screens keep those that are views or map objects), the
// database handles. The lists loaded from the stores are their owners' (the
// recent lists, the trips service), handed to the screens through their
// services. Every screen reaches the
// one instance through AppDelegateState::shared(); the application delegate owns it
// (or derives from it) and registers it with setShared() for the life of the process.
//
// Properties are plain public values: reading or writing them has no side effect and
// takes no lock. They are used on the main thread only.
//
// The status query road is reached through it under its own names: pareseXML()
// runs one query through the history cache (HistoryCache, core/historycache.h) and
// the answer readers (QueryDispatch, core/statusquery.h) and announces the sorted
// answer with updateJetloreNotification. Screens send queries through a
// StatusQueryClient, never by calling pareseXML themselves.
class AppDelegateState {
    // First, so that the names below that hand their values on find them made.
    QueryDispatch dispatch_{*this};
    HistoryCache cache_{*this};

public:
    AppDelegateState();
    virtual ~AppDelegateState();
    AppDelegateState(const AppDelegateState&) = delete;
    AppDelegateState& operator=(const AppDelegateState&) = delete;

    // The registered instance; a process-wide default one until something registers.
    static AppDelegateState& shared();
    static void setShared(AppDelegateState* state);

    // ---- current query and answer: the dispatch's (QueryState), under their own names
    QueryState& query() { return dispatch_.query(); }
    const QueryState& query() const { return dispatch_.query(); }
    std::shared_ptr<HistoryObj>& history = query().history;
    int& StatusQuery = query().StatusQuery;
    bool& isAboveTheeDays = query().isAboveTheeDays;
    int& parsingState = query().parsingState;
    QString& XMLResult = query().XMLResult;
    QString& requestedURL = query().requestedURL;
    std::shared_ptr<FlightList>& JetloreObjects = query().JetloreObjects;
    std::shared_ptr<AirportList>& AggregatedAirportObjects = query().AggregatedAirportObjects;
    std::shared_ptr<AirlineList>& AirlineDetailObjects = query().AirlineDetailObjects;
    QDateTime& answerFetchedAt = query().answerFetchedAt;
    bool& updateWithOutCache = query().updateWithOutCache;

    // ---- selections handed between screens
    int listViewType = 0;
    bool isFromTrips = false;
    QString city, country;
    std::shared_ptr<FlightObject> selectedFlightObject;
    std::shared_ptr<TripObject> selTrip;
    std::shared_ptr<TripFlight> selectedTripFlight;
    bool isFlightSelected = false;
    QString LUTime;
    QString viewTrackingId;
    QString flightobjectid;

    // The platform's network activity indicator (on while a fetch runs).
    bool networkActivityIndicatorVisible = false;

    // ---- databases
    // The store that holds the user and reference databases (not owned).
    LocalStore* store = nullptr;
    sqlite3* database() const;
    sqlite3* staticdatabase() const;
    bool isDBinuse() const;
    void setIsDBinuse(bool inUse);
    // A reference database to use instead of the store's (tools).
    sqlite3* staticdatabaseOverride = nullptr;

    // ---- the status query (QueryDispatch)
    // Runs one query (see the class comment) for a screen's StatusQueryClient.
    void pareseXML(const QString& url) { dispatch_.run(url); }
    // Tablet: posts updateJetloreNotification.
    void showQZ();
    // Runs the chosen reader over an answer at hand instead of fetching it (tools):
    // the answer's flights in document order.
    FlightList parseAnswer(const QByteArray& answer) { return dispatch_.runOnAnswer(answer); }
    QueryDispatch& dispatch() { return dispatch_; }

    // ---- the history cache (HistoryCache)
    bool getHistoryData();
    // Saves the current answer and purges the old rows (clearOldHistory's work).
    void saveHistory() { cache_.save(); }
    void clearOldHistory() { cache_.purge(); }
    // Start-up restore of the newest saved query and answer (phone and tablet names).
    void loadHistoryData() { cache_.restoreNewest(); }
    void loadHistory() { loadHistoryData(); }

    // Sorts an answer's flights as the dispatch does for the current query.
    void sortFlights(FlightList& flights) const { dispatch_.sortFlights(flights); }
};

// Shorthand for AppDelegateState::shared().
inline AppDelegateState& appDelegate() { return AppDelegateState::shared(); }

}  // namespace jl
