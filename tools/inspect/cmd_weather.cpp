/*
 * Prints as JSON what the feed reader makes of one weather feed file; a wrong argument count ends
 * with status 2, a file that cannot be opened with 1, and both messages go to stderr.
 */
#include <QFile>
#include <QTextStream>

#include "commands.h"
#include "services/weather/weatherfeed.h"

namespace inspect {

// jetlore-inspect weather FEED.xml: what the weather feed's reader hands over.
int cmdWeather(const QStringList& args) {
    QTextStream err(stderr);
    if (args.size() != 1) {
        err << "jetlore-inspect: usage: weather FEED.xml\n";
        return 2;
    }
    QFile file(args.first());
    if (!file.open(QIODevice::ReadOnly)) {
        err << "jetlore-inspect: cannot read " << args.first() << ": " << file.errorString()
            << "\n";
        return 1;
    }
    QTextStream(stdout) << jl::weatherFeedJson(jl::readWeatherFeed(file.readAll()));
    return 0;
}

}  // namespace inspect
