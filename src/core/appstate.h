#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantList>
#include <memory>
#include <vector>

#include "core/answerrecords.h"
#include "core/flightobject.h"
#include "core/flightpathobject.h"
#include "core/historyobj.h"
#include "core/notificationnames.h"
#include "core/tripmodel.h"

struct sqlite3;

namespace jl {

class LocalStore;

// The state that more than one screen needs, held by the application delegate:
// the selections handed from screen to screen that are records (the screens keep
// those that are views or map objects), the query the search forms edit, and the
// database handles. The lists loaded from the stores are their owners' (the
// recent lists, the trips service), and the status query and its answer are the
// status service's (services/status/statusservice.h), handed to the screens
// through their services. Every screen reaches the one instance through
// AppDelegateState::shared(); the application delegate owns it (or derives from
// it) and registers it with setShared() for the life of the process.
//
// Properties are plain public values: reading or writing them has no side effect and
// takes no lock. They are used on the main thread only.
class AppDelegateState {
public:
    AppDelegateState();
    virtual ~AppDelegateState();
    AppDelegateState(const AppDelegateState&) = delete;
    AppDelegateState& operator=(const AppDelegateState&) = delete;

    // The registered instance; a process-wide default one until something registers.
    static AppDelegateState& shared();
    static void setShared(AppDelegateState* state);

    // ---- the query the search forms edit: its record and its kind (0 by flight,
    // 1 by route, 2 by airport); the start restores the newest stored one.
    std::shared_ptr<HistoryObj> history = std::make_shared<HistoryObj>();
    int StatusQuery = 0;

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
};

// Shorthand for AppDelegateState::shared().
inline AppDelegateState& appDelegate() { return AppDelegateState::shared(); }

}  // namespace jl
