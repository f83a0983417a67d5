#pragma once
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
    enum class Failure { Unauthorized, ServerError, Malformed, Empty };

    TripItService(std::string consumerKey, std::string consumerSecret);

    void installOn(Server& server);
    OAuthProvider& oauth() { return oauth_; }

    // The account's data (replaced whole).
    void setTrips(const std::string& account, std::vector<Trip> trips,
                  std::vector<AirObject> objects);
    // A few upcoming and past trips with several segments, travellers,
    // reservations and images, dated from `today` ("yyyy-MM-dd").
    void addDemoTrips(const std::string& account, const std::string& today);
    // The next list answers fail this way, one failure per answer, in order.
    void scriptFailure(Failure f);
    // The air objects and segments deleted so far ("air/ID", "segment/ID").
    std::vector<std::string> deletes() const;
    // The list answer the account gets for one list request (tests and tools).
    std::string listAnswer(const std::string& account, bool past) const;

private:
    struct Account {
        std::vector<Trip> trips;
        std::vector<AirObject> objects;
    };
    OAuthProvider oauth_;
    mutable std::mutex mutex_;
    std::map<std::string, Account> accounts_;
    std::deque<Failure> script_;
    std::vector<std::string> deletes_;
};

}  // namespace jl::standin
