#pragma once
#include <QString>
#include <QUrl>

namespace jl::tripsync {

// The trip-sync service's deployment settings, shared by its client and its
// stand-in: the API root ("tripsync/apiroot"; by default the stand-in on
// 127.0.0.3 at the stand-in's port) and the consumer pair
// ("tripsync/consumer_key", "tripsync/consumer_secret"; by default dummy values
// of the right shape that only the stand-in accepts).
QUrl apiRoot();
QString consumerKey();
QString consumerSecret();

}  // namespace jl::tripsync
