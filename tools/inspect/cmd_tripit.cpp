// jetlore-inspect tripit ANSWER.xml
//
// What the TripIt reader takes from a list answer, as the store would receive it:
// { "wellFormed", "timestamp", "totalAirobjects", "error": null | { "errorCode",
// "errorDescription" }, "trips": [...], "airObjects": [...] } in answer order.
// Records carry their field names; nested records are objects, lists arrays;
// absent values are left out. The user defaults are not touched.
//
// jetlore-inspect tripit-import DATA_DIR ANSWER.xml [PAST.xml]
//
// One import's store side on the data folder's fh.sql with these files as the
// list answers (the second one as the past trips' answer): the marks, the
// upserts and at the end the sweep or the restore. Prints { "swept": bool }.
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "commands.h"
#include "core/appstate.h"
#include "platform/foundation/keyedarchive.h"
#include "platform/sqlite/statement.h"
#include "services/tripit/parsetrip.h"
#include "services/tripit/tripitimport.h"
#include "services/tripit/tripitstore.h"

namespace inspect {
namespace {

int fail(const QString& message) {
    std::fprintf(stderr, "jetlore-inspect: %s\n", qPrintable(message));
    return 1;
}

// An archive's readable form without class names and absent values.
QJsonValue stripped(const QJsonValue& v) {
    if (v.isObject()) {
        QJsonObject out;
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (it.key() == QLatin1String("$class") || it.value().isNull()) continue;
            out.insert(it.key(), stripped(it.value()));
        }
        return out;
    }
    if (v.isArray()) {
        QJsonArray out;
        for (const QJsonValue& e : v.toArray()) out.append(stripped(e));
        return out;
    }
    return v;
}

QJsonValue recordJson(const jl::ArchivablePtr& record) {
    return stripped(jl::KeyedArchiver::jsonDescription(jl::ArchiveValue::object(record)));
}

struct Collector : jl::ParseTripDelegate {
    QJsonArray trips, airObjects;
    void updateTripDatabase(const std::shared_ptr<jl::Trip>& t) override {
        trips.append(recordJson(t));
    }
    void updateTripitObjectDatabase(const std::shared_ptr<jl::AirObject>& o) override {
        airObjects.append(recordJson(o));
    }
};

bool readFile(const QString& path, QByteArray* out) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    *out = f.readAll();
    return true;
}

void print(const QJsonObject& o) {
    const QByteArray bytes = QJsonDocument(o).toJson(QJsonDocument::Indented);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

}  // namespace

int cmdTripit(const QStringList& args) {
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--"))) {
        std::fprintf(stderr, "usage: jetlore-inspect tripit ANSWER.xml\n");
        return 2;
    }
    QByteArray bytes;
    if (!readFile(args.first(), &bytes))
        return fail(QStringLiteral("cannot read %1").arg(args.first()));
    Collector c;
    jl::ParseTrip parser(c);
    parser.setWritesDefaults(false);
    const bool wellFormed = parser.parseXMLFileAtURL(bytes);
    QJsonObject out{{"wellFormed", wellFormed}};
    out.insert("timestamp",
               parser.timestamp().isNull() ? QJsonValue() : QJsonValue(parser.timestamp()));
    out.insert("totalAirobjects", wellFormed ? QJsonValue(parser.airObjectCount()) : QJsonValue());
    if (const auto& e = parser.error())
        out.insert("error", QJsonObject{{"errorCode", e->errorCode},
                                        {"errorDescription", e->errorDescription}});
    else
        out.insert("error", QJsonValue());
    out.insert("trips", c.trips);
    out.insert("airObjects", c.airObjects);
    print(out);
    return 0;
}

int cmdTripitImport(const QStringList& args) {
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr,
                     "usage: jetlore-inspect tripit-import DATA_DIR ANSWER.xml [PAST.xml]\n");
        return 2;
    }
    const QString userPath = args.at(0) + QStringLiteral("/fh.sql");
    if (!QFileInfo(userPath).isFile())
        return fail(QStringLiteral("%1 holds no fh.sql").arg(args.at(0)));
    QList<QByteArray> answers;
    for (qsizetype i = 1; i < args.size(); ++i) {
        QByteArray bytes;
        if (!readFile(args.at(i), &bytes))
            return fail(QStringLiteral("cannot read %1").arg(args.at(i)));
        answers << bytes;
    }
    jl::sql::Connection user = jl::sql::Connection::open(userPath, SQLITE_OPEN_READWRITE);
    if (!user) return fail(QStringLiteral("cannot open %1").arg(userPath));
    if (!jl::sql::hasTable(user.handle(), QStringLiteral("Tripit")) ||
        !jl::sql::hasTable(user.handle(), QStringLiteral("tripitobjects")))
        return fail(QStringLiteral("%1 has no TripIt tables").arg(userPath));

    jl::AppDelegateState state;
    jl::TripItStore store(state);
    store.setDatabase(user.handle());
    jl::TripItImport import(store);
    import.setWritesDefaults(false);
    import.begin(int(answers.size()));
    bool swept = false;
    for (const QByteArray& a : answers) {
        const auto r = import.answer(a);
        if (r.outcome == jl::TripItImport::Outcome::Continue) continue;
        swept = r.outcome == jl::TripItImport::Outcome::Swept;
        break;
    }
    print(QJsonObject{{"swept", swept}});
    return 0;
}

}  // namespace inspect
