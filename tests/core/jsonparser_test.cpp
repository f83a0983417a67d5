/*
 * Loads canned answers from a local HTTP server and checks which calls the places reader makes on
 * its receiver, and in what order. The fixture serves one body per path, read() loads a path
 * through parseJSONdata, and the tests look at the recorded calls as soon as it returns. In these
 * cases a load that succeeds ends in displayData, with an empty list if there are no places, while
 * a failed load gives a single showError.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <QTcpServer>

#include "core/jsonparser.h"
#include "standin.h"
#include "support/testsupport.h"

using namespace jl;

namespace {

// Records what the reader tells its receiver, in order.
struct Receiver : JSONparserDelegate {
    // One record serves both callbacks. Test kind to tell them apart, not error, because an Error
    // call may come without a message.
    struct Call {
        enum Kind { Error, Data } kind;
        std::optional<QString> error;
        QList<QVariantMap> places;
    };
    QList<Call> calls;
    void showError(const std::optional<QString>& e) override { calls.append({Call::Error, e, {}}); }
    void displayData(const QList<QVariantMap>& p) override { calls.append({Call::Data, {}, p}); }
};

class PlacesReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        serve("/three", jltest::readData(QStringLiteral("places/three-results.json")));
        serve("/none", jltest::readData(QStringLiteral("places/no-results.json")));
        serve("/empty", QByteArray());
        serve("/notjson", "<html>busy</html>");
        serve("/noresponsedata", R"({"results":[{"lat":"1"}]})");
        // The byte FC is "ü" in Latin-1 but is not valid in UTF-8, which the response header
        // claims.
        serve("/latin1", QByteArray("{\"responseData\":{\"results\":[{\"city\":\"Z\xfcrich\"}]}}"));
        ASSERT_GT(server.start(0), 0);
        parser.setJsondelegate(&receiver);
    }
    void serve(const std::string& path, const QByteArray& body) {
        // The body is captured by value because the handler runs at a later request, when serve()
        // has returned.
        server.get(path, [body](const httplib::Request&, httplib::Response& res) {
            res.set_content(body.toStdString(), "text/javascript; charset=utf-8");
        });
    }
    void read(const char* path) { parser.parseJSONdata(QUrl(server.baseUrl() + path)); }

    standin::Server server;
    JSONparser parser;
    Receiver receiver;
};

}  // namespace

TEST_F(PlacesReaderTest, ThreeResultsInOrderWithEveryMemberAndUtf8Names) {
    read("/three");
    ASSERT_EQ(receiver.calls.size(), 1);
    ASSERT_EQ(receiver.calls[0].kind, Receiver::Call::Data);
    const QList<QVariantMap>& places = receiver.calls[0].places;
    ASSERT_EQ(places.size(), 3);
    EXPECT_EQ(places[0].value("titleNoFormatting").toString(),
              QStringLiteral("Hôtel Zürich Airport"));
    EXPECT_EQ(places[0].value("city").toString(), QStringLiteral("Zürich"));
    // Counts the members, so one dropped or added by the reader shows even if no check names it.
    EXPECT_EQ(places[0].size(), 9);
    EXPECT_EQ(places[0].value("addressLines").toList().size(), 2);
    // Nested arrays arrive as variant lists and the objects in them as variant maps.
    const QVariantList phones = places[1].value("phoneNumbers").toList();
    ASSERT_EQ(phones.size(), 2);
    EXPECT_EQ(phones[1].toMap().value("type").toString(), QStringLiteral("fax"));
    EXPECT_EQ(places[1].value("titleNoFormatting").toString(), QStringLiteral("Car Rental North"));
    EXPECT_EQ(places[2].value("titleNoFormatting").toString(), QStringLiteral("Café Terminal"));
    // Members the callers do not read are copied too, with their values.
    EXPECT_DOUBLE_EQ(places[2].value("rating").toDouble(), 4.5);
    EXPECT_TRUE(places[2].value("open").toBool());
}

TEST_F(PlacesReaderTest, AnswersWithoutPlaces) {
    struct Case {
        const char* path;
        bool errorFirst;  // showError(nil) before displayData
    } cases[] = {
        {"/none", false},            // empty "results": no error
        {"/empty", true},            // empty answer: nil error, then no places
        {"/notjson", false},         // not JSON: no places, no error
        {"/noresponsedata", false},  // no "responseData": no places, no error
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The receiver is shared by all cases, so calls left from the previous one would spoil the
        // count.
        receiver.calls.clear();
        read(c.path);
        ASSERT_EQ(receiver.calls.size(), c.errorFirst ? 2 : 1);
        if (c.errorFirst) {
            EXPECT_EQ(receiver.calls[0].kind, Receiver::Call::Error);
            EXPECT_FALSE(receiver.calls[0].error.has_value());
        }
        // The last call is checked in each case: displayData must come even after an error, so
        // that the receiver learns there are no places.
        EXPECT_EQ(receiver.calls.back().kind, Receiver::Call::Data);
        EXPECT_TRUE(receiver.calls.back().places.isEmpty());
    }
}

TEST_F(PlacesReaderTest, FailedLoadGivesOnlyTheError) {
    QTcpServer probe;  // a port nobody listens on
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    // Listening first yields a port number that was free; closing it again makes the connection
    // below fail without relying on a fixed port.
    probe.close();
    parser.parseJSONdata(QUrl(QString("http://127.0.0.1:%1/three").arg(closed)));
    ASSERT_EQ(receiver.calls.size(), 1);
    EXPECT_EQ(receiver.calls[0].kind, Receiver::Call::Error);
    // A failed load carries a message, unlike the empty answer, whose error has none.
    ASSERT_TRUE(receiver.calls[0].error.has_value());
    EXPECT_FALSE(receiver.calls[0].error->isEmpty());
}

TEST_F(PlacesReaderTest, BytesThatAreNotUtf8AreALoadError) {
    read("/latin1");
    // One call only: bytes that cannot be decoded stop at the error, whereas decodable text that
    // is not JSON gives an empty list and no error.
    ASSERT_EQ(receiver.calls.size(), 1);
    EXPECT_EQ(receiver.calls[0].kind, Receiver::Call::Error);
    EXPECT_TRUE(receiver.calls[0].error.has_value());
}
