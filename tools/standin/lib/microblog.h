#pragma once
#include <QByteArray>
#include <QString>
#include <mutex>

#include "flightdata.h"
#include "standin.h"

namespace jl::standin {

// The microblog search feed's stand-in: GET /search.atom answers an Atom page of
// posts written near the asked point (geocode=LAT,LON,1mi with rpp and page, or
// q=TEXT with rpp and geocode), and GET /pics/... the authors' pictures.
//
// The posts are the same for the same point and clock: 80 of them near every
// point (three full pages of 25, a fourth of 5, nothing after), each with an
// author line "account (Display Name)" (a few without the bracket), a page link
// (text/html) and a picture link (image/png) whose address has 5, 6 or 7 parts
// when split at "/", twitter:source and twitter:lang, and some texts with runs of
// blanks, tabs and paragraphs (<p>). A text search answers the posts near the
// point whose text contains the words, at most 25. Pictures are PNG, or JPEG for
// addresses ending in .jpg; addresses under /pics/broken/ answer a page that is
// no picture. Every picture differs with its whole address.
class MicroblogService {
public:
    using Mode = FlightDataService::Mode;  // Live, Slow, Truncated, WrongRoot, Http500

    static constexpr int kPostsNearAPoint = 80;

    // Makes a new service and installs its routes on the server.
    static MicroblogService& installOn(Server& server);
    // The service installed on this server.
    static MicroblogService& on(Server& server);

    // The feed's and the pictures' failure modes, each after `after` good answers.
    void setFeedMode(Mode mode, int after = 0);
    void setPictureMode(Mode mode, int after = 0);
    void setDelaySeconds(double seconds);

    // The bodies as the routes answer them (tests, benchmarks).
    static QByteArray feed(double latitude, double longitude, int page, const QString& query,
                           const QString& base);
    static QByteArray picture(const QString& path);

private:
    struct Failing {
        Mode mode = Mode::Live;
        int after = 0;
        int served = 0;
    };
    Mode next(Failing& f);
    void install(Server& server);

    std::mutex mutex_;
    Failing feed_, pictures_;
    double delay_ = 2.0;
};

}  // namespace jl::standin
