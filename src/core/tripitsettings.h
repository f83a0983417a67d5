#pragma once
#include <QString>
#include <QUrl>

namespace jl::tripit {

// TripIt's deployment settings, shared by its client and its stand-in: the web
// root ("tripit/webroot"; by default the stand-in on 127.0.0.2 at the stand-in's
// port) and the consumer pair ("tripit/consumer_key", "tripit/consumer_secret";
// by default dummy values of the right shape that only the stand-in accepts).
QUrl webRoot();
QString consumerKey();
QString consumerSecret();
// Where the list and delete requests go ("tripit/apiroot"; by default the web
// root, where the stand-in answers them too).
QUrl apiRoot();
// TripIt's mail-in address shown on the settings screen ("tripit/mailin").
QString mailInAddress();

}  // namespace jl::tripit
