#pragma once
#include <QString>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "oauthprovider.h"
#include "standin.h"

namespace jl::standin {

// TripIt's stand-in: its OAuth sign-in (an OAuthProvider at the root) and the
// list and delete requests under /v1. Every API request must be signed with an
// access token (else 401 with an error element). Answers are built from the
// trips and air objects of the account the token was granted to ("" for a
// sign-in approved in the browser page). Tests script failures of the next list
// answers: 401 or 500 error answers, malformed XML, an empty answer.
class TripItService {
public:
    struct Segment {
        std::string id, startDate, startTime, endDate, endTime, utcOffset = "-05:00";
        std::string from, fromCity, to, toCity, airline, airlineCode, flightNumber;
        std::string notes;
        std::string endUtcOffset;  // the arrival's, when it differs (empty: utcOffset)
    };
    struct Traveler {
        std::string first, middle, last;
    };
    struct AirObject {
        long long id = 0, tripId = 0;
        std::string displayName;
        std::vector<Segment> segments;
        std::vector<Traveler> travelers;
        std::string supplierConf, bookingConf, bookingSite, bookingUrl, bookingPhone, notes;
        std::vector<std::pair<std::string, std::string>> images;  // caption, url
    };
    struct Trip {
        long long id = 0;
        std::string displayName, startDate, endDate, location;
        bool past = false;
    };
    enum class Failure {
        Unauthorized,  // 401 with an error element
        ServerError,   // 500 with an error element
        Malformed,     // 200, not XML to its end
        Empty,         // 200, no text
        HtmlPage,      // 200, a proxy's or captive portal's (well-formed) page
        Unavailable,   // 503, an error page
        Cut,           // 200, a whole trip, then the answer breaks off
        Slow,          // the account's answer, after a delay (setSlowSeconds)
    };

    TripItService(std::string consumerKey, std::string consumerSecret);

    void installOn(Server& server);
    OAuthProvider& oauth() { return oauth_; }

    // The account's data (replaced whole).
    void setTrips(const std::string& account, std::vector<Trip> trips,
                  std::vector<AirObject> objects);
    // A few upcoming and past trips with several segments, travellers,
    // reservations and images, dated from `today` ("yyyy-MM-dd").
    void addDemoTrips(const std::string& account, const std::string& today);
    // Keeps the sign-ins and the deletes in this folder (owner-only files), read
    // first when they exist: they outlive the stand-in's process. Call it after
    // the accounts' data is set (the kept deletes apply to it).
    void keepIn(const QString& folder);
    // The next list answers fail this way, one failure per answer, in order.
    void scriptFailure(Failure f);
    // How long a Slow answer waits (seconds).
    void setSlowSeconds(double seconds);
    // The air objects and segments deleted so far ("air/ID", "segment/ID").
    std::vector<std::string> deletes() const;
    // The list answer the account gets for one list request (tests and tools).
    std::string listAnswer(const std::string& account, bool past) const;

private:
    struct Account {
        std::vector<Trip> trips;
        std::vector<AirObject> objects;
    };
    static void applyDelete(Account& account, const std::string& kind, const std::string& id);
    void keepLocked();

    OAuthProvider oauth_;
    mutable std::mutex mutex_;
    std::map<std::string, Account> accounts_;
    QString keptFile_;
    // What was deleted, by account: "air/ID" or "segment/ID".
    std::vector<std::pair<std::string, std::string>> keptDeletes_;
    std::deque<Failure> script_;
    double slowSeconds_ = 1.5;
    std::vector<std::string> deletes_;
};

}  // namespace jl::standin
