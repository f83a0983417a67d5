#pragma once
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <set>

// The nearby-places search: the local-search web API's request, the reading of
// its answer and the rules by which answers add up to one list of places.
//
// A place is one dictionary of the answer's "results" list, every member kept as
// the reader gave it; the screens read "lat", "lng", "titleNoFormatting",
// "streetAddress", "addressLines", "phoneNumbers", "city" and "region".
namespace jl::places {

// ---- deployment settings: places/host (empty: the local stand-in),
// places/scheme, places/key (the search key; never logged).
QString searchKey();

// A coordinate as the request carries it: the number's standard text ("%.16g").
QString coordinateText(double value);

// The request for places of `query` (a category's search text, as written)
// around (latitude, longitude). Every value is percent-encoded on its own; "'"
// and "," stay as they are, so "'taxi' OR 'cab'" travels as
// 'taxi'%20OR%20'cab' and the centre as "lat,lng".
QUrl searchURL(double latitude, double longitude, const QString& query);
// The same request with the key's value shown as "KEY" (for people and logs).
QString searchURLForDisplay(double latitude, double longitude, const QString& query);

// ---- one place
// The title as pins, lists and the sort show it: "titleNoFormatting" with its
// percent escapes replaced; escapes that do not decode to ASCII give "".
QString placeTitle(const QVariantMap& place);
QString placeSubtitle(const QVariantMap& place);  // "streetAddress"
// "lat" and "lng" read as numbers; a missing or unreadable text, or one that is
// no coordinate (out of range, "inf", "nan"), reads as 0.
double placeLatitude(const QVariantMap& place);
double placeLongitude(const QVariantMap& place);

// ---- answers adding up
// Title order: plain text, case-sensitive, character by character.
bool titleLess(const QVariantMap& a, const QVariantMap& b);
// Adds one answer to `list`: everything when the list is empty, else the places
// whose "lat" text no listed place has (compared with the list as it stood
// before this answer; a place without "lat" is never a duplicate). A non-empty
// list is then sorted by title (stable). Answers the places added, in answer order.
QList<QVariantMap> mergeAnswer(QList<QVariantMap>& list, const QList<QVariantMap>& answer);
// Whether a pan that put the map's centre at `centreLatitude` searches again:
// more than 0.03 degrees from the "lat" of the list's last place (by title).
bool panNeedsSearch(const QList<QVariantMap>& list, double centreLatitude);

// ---- the search
// What one search ended with. `failed` asks for the failure alert; `delivered`
// means the answer was read (its places may be none). An empty answer is both.
struct SearchAnswer {
    bool failed = false;
    bool delivered = false;
    QList<QVariantMap> places;
};

// Runs searches without blocking: each has its own transfer and its own answer
// reader, so searches that overlap share nothing; each answer is handed over on
// the main thread. A cancelled search never calls back (an owner that goes away
// cancels what it started).
class PlacesSearch {
public:
    using Done = std::function<void(const SearchAnswer&)>;
    virtual ~PlacesSearch() = default;
    // Starts a search; answers its id.
    virtual quint64 search(double latitude, double longitude, const QString& query, Done done);
    virtual void cancel(quint64 id);
};

// The searches one owner started, cancelled together when it goes away.
class SearchGroup {
public:
    explicit SearchGroup(PlacesSearch* service = nullptr) : service_(service) {}
    ~SearchGroup() { cancelAll(); }
    SearchGroup(const SearchGroup&) = delete;
    SearchGroup& operator=(const SearchGroup&) = delete;
    void setService(PlacesSearch* service) { service_ = service; }
    PlacesSearch* service() const { return service_; }
    void start(double latitude, double longitude, const QString& query, PlacesSearch::Done done);
    void cancelAll();
    int running() const { return int(ids_.size()); }

private:
    PlacesSearch* service_ = nullptr;
    std::set<quint64> ids_;
};

// The application's search service (shared by the screens until the shell hands one out).
PlacesSearch& sharedPlacesSearch();

}  // namespace jl::places
