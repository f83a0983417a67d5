#pragma once
#include <QString>
#include <QUrl>
#include <functional>

#include "services/microblog/search.h"

namespace jl {

// The microblog search feed's requests: the posts within a mile of a point, a
// page of 25 at a time, and the posts near that point that contain a text. The
// host is a deployment setting ("microblog/host", with "microblog/scheme"); by
// default the local stand-in answers.
class SearchFeed {
public:
    static constexpr int kPostsPerPage = 25;

    // search.atom?geocode=LAT%2CLON%2C1mi&rpp=25&page=N
    QUrl nearbyURL(double latitude, double longitude, int page) const;
    // search.atom?q=TEXT&rpp=25&geocode=LAT%2CLON%2C1mi, the text trimmed of
    // surrounding blanks and line breaks and percent-encoded as UTF-8.
    QUrl textSearchURL(const QString& text, double latitude, double longitude) const;

    // search.atom at the service's root, without a query.
    QUrl feedURL() const;

    // Loads one page of the feed on a worker thread and reads it; `done` gets its
    // posts on the main thread (none when the page could not be loaded).
    void load(const QUrl& url, std::function<void(const SearchList& page)> done) const;
    // The same, blocking the calling thread.
    static SearchList loadPage(const QUrl& url);

    // The point with a radius of one mile, commas encoded: 37.619000%2C-122.375000%2C1mi.
    static QString pointValue(double latitude, double longitude);

private:
    QUrl withQuery(const QString& query) const;
};

}  // namespace jl
