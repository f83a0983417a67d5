/*
 * Passes a saved reverse geocoding answer to the application's own reader and prints the address
 * parts it finds. Wrong arguments exit with 2 and an unreadable file with 1.
 */
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include "commands.h"
#include "services/location/reversegeocoder.h"

namespace inspect {

// jetlore-inspect geocode ANSWER.json: what the reverse geocoding reader takes
// from an answer: {"placemark": null | {"thoroughfare", "locality",
// "administrativeArea"}}.
int cmdGeocode(const QStringList& args) {
    QTextStream err(stderr);
    if (args.size() != 1) {
        err << "jetlore-inspect: usage: geocode ANSWER.json\n";
        return 2;
    }
    QFile file(args.first());
    if (!file.open(QIODevice::ReadOnly)) {
        err << "jetlore-inspect: cannot read " << args.first() << ": " << file.errorString()
            << "\n";
        return 1;
    }
    // Reads one byte past the limit so that an answer over it still looks too long to the reader,
    // instead of being cut to exactly the permitted size.
    const auto p =
        jl::geocode::readReverseAnswer(file.read(jl::geocode::kMaxReverseAnswerBytes + 1));
    QJsonObject o;
    // The key is written either way; an answer without a placemark prints null and still exits
    // with 0.
    if (p)
        o.insert(QStringLiteral("placemark"),
                 QJsonObject{{"thoroughfare", p->thoroughfare},
                             {"locality", p->locality},
                             {"administrativeArea", p->administrativeArea}});
    else
        o.insert(QStringLiteral("placemark"), QJsonValue());
    QTextStream(stdout) << QJsonDocument(o).toJson(QJsonDocument::Indented);
    return 0;
}

}  // namespace inspect
