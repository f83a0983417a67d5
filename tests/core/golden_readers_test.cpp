/*
 * Runs readers over stored inputs and compares what each makes of them, as a JSON value, with the
 * value kept for that input. Each test gives expectAll a reader's name and a function from input
 * name to QJsonValue; expectAll lists the inputs and does the comparing. The XML and places
 * readers report through callbacks, so XmlEvents and PlacesReceiver collect those calls as JSON
 * first. The two answer tests share answer(), which runs a StatusService with or without the
 * reference database.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include "core/appstate.h"
#include "core/jsonparser.h"
#include "core/recordclasses.h"
#include "core/recordjson.h"
#include "platform/foundation/keyedarchive.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/xmlreader.h"
#include "platform/sqlite/statement.h"
#include "services/status/statusservice.h"
#include "support/appfixture.h"
#include "support/golden.h"

using namespace jl;

namespace {

// Every reader of outside bytes against its golden files: the inputs under
// tests/data/<reader>/, each next to the JSON of what the reader makes of it
// (records as jetlore-inspect prints them, or the failure it reports).
class GoldenReaders : public jltest::AppTest {
protected:
    void SetUp() override {
        // The clock and the time zone are pinned after the base set-up: a result that depends on
        // either would otherwise differ by day or machine. Moving this moment can change what the
        // golden files must hold.
        AppTest::SetUp();
        useKeys();
        useTimeZone("UTC");
        pinNow(QDateTime(QDate(2011, 6, 15), QTime(12, 0), Qt::UTC));
    }
    // What the answer assembly makes of an answer, as jetlore-inspect answer prints it.
    QJsonObject answer(const QString& input, bool verify) {
        AppDelegateState s;
        StatusRequest request;
        request.aboveThreeDays = verify;
        // Declared outside the block because the state gets only the raw handle: the connection
        // must stay open until runOnAnswer has finished.
        sql::Connection reference;
        if (verify) {
            reference = sql::Connection::openReadOnly(Paths::inBundle("staticdb.sql"));
            s.staticdatabaseOverride = reference.handle();
        }
        StatusService status(s);
        status.runOnAnswer(jltest::readData(input), request);
        const StatusReply& a = status.answer();
        // Only "answer or none" is passed on, so outcomes other than NoAnswer are told apart by
        // the three lists alone.
        return recordjson::answer(a.outcome != QueryOutcome::NoAnswer, *a.JetloreObjects,
                                  *a.AggregatedAirportObjects, *a.AirlineDetailObjects);
    }
    static void expectAll(const QString& reader,
                          const std::function<QJsonValue(const QString&)>& read) {
        const QStringList inputs = jltest::goldenInputs(reader);
        // Without this check a wrong reader name would pass, as the loop would compare nothing.
        ASSERT_FALSE(inputs.isEmpty()) << "no inputs under tests/data/" << reader.toStdString();
        // EXPECT, not ASSERT, so one mismatch does not hide the inputs after it.
        for (const QString& input : inputs) EXPECT_TRUE(jltest::matchesGolden(input, read(input)));
    }
};

// Keeps both callbacks in one object, so an input that triggers both shows both: a body with an
// error but no message gives "error": "empty answer", and a displayData after it adds "places":
// [].
struct PlacesReceiver : JSONparserDelegate {
    QJsonObject result;
    void showError(const std::optional<QString>& error) override {
        result.insert("error", error ? QJsonValue(*error) : QJsonValue("empty answer"));
    }
    void displayData(const QList<QVariantMap>& places) override {
        QJsonArray a;
        for (const QVariantMap& p : places) a.append(QJsonObject::fromVariantMap(p));
        result.insert("places", a);
    }
};

// The XML reader's events, text pieces of one run joined.
struct XmlEvents : XmlHandler {
    QJsonArray events;
    QString text;
    // Called before a start tag, an end tag or an error is added, so that text is listed ahead of
    // whatever ended it. Empty text adds no event.
    void flush() {
        if (!text.isEmpty()) events.append(QJsonObject{{"text", text}});
        text.clear();
    }
    void startDocument() override { events.append("startDocument"); }
    void startElement(std::string_view name, const XmlAttributes& a) override {
        flush();
        QJsonObject attributes;
        // QJsonObject sorts by key, so the order of attributes in the source is not compared.
        for (int i = 0; i < a.count(); ++i)
            attributes.insert(QString::fromUtf8(a.name(i).data(), qsizetype(a.name(i).size())),
                              a.value(i));
        events.append(QJsonObject{{"start", QString::fromUtf8(name.data(), qsizetype(name.size()))},
                                  {"attributes", attributes}});
    }
    void characters(std::string_view t) override {
        // Trimming leaves nothing of the line breaks and indentation between tags, so flush() adds
        // no event for them.
        text += QString::fromUtf8(t.data(), qsizetype(t.size())).trimmed();
    }
    void endElement(std::string_view name) override {
        flush();
        events.append(QJsonObject{{"end", QString::fromUtf8(name.data(), qsizetype(name.size()))}});
    }
    void endDocument() override { events.append("endDocument"); }
    void parseError(const QString& message, int line, int column) override {
        // Text read before the error is still listed, then the error with its position.
        flush();
        events.append(QJsonObject{{"error", message}, {"line", line}, {"column", column}});
    }
};

}  // namespace

TEST_F(GoldenReaders, XmlReaderEvents) {
    expectAll("xmlreader", [](const QString& input) {
        XmlEvents events;
        XmlReader reader(events);
        const bool ok = reader.parse(jltest::readData(input));
        return QJsonValue(QJsonObject{{"ok", ok}, {"events", events.events}});
    });
}

TEST_F(GoldenReaders, FlightHistoryAnswers) {
    expectAll("flighthistory", [&](const QString& input) { return answer(input, false); });
}

TEST_F(GoldenReaders, ScheduleVerifyAnswers) {
    expectAll("verify", [&](const QString& input) { return answer(input, true); });
}

TEST_F(GoldenReaders, NearbyPlacesAnswers) {
    expectAll("places", [](const QString& input) {
        PlacesReceiver r;
        JSONparser reader;
        reader.setJsondelegate(&r);
        // Takes the bytes directly, without a load over the network. The receiver is set
        // beforehand, and its result is complete once this call returns.
        reader.parseJSONbody(jltest::readData(input));
        return QJsonValue(r.result);
    });
}

TEST_F(GoldenReaders, RecordArchives) {
    expectAll("archive", [](const QString& input) {
        const UnarchiveResult r =
            KeyedUnarchiver::unarchive(jltest::readData(input), allRecordClasses());
        // The root is described only after a successful read; a failure is recorded by its message
        // alone.
        if (!r.ok()) return QJsonValue(QJsonObject{{"error", r.error}});
        return KeyedArchiver::jsonDescription(r.root);
    });
}
