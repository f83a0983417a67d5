/*
 * Checks the texts built for sharing one flight: the HTML body, the subject, the short text and
 * the item that carries them. The fixture parses a flight from XML attributes, a test may then
 * overwrite fields on the parsed object, and the output of the jl::sharing functions is compared
 * with fixed text. The short text depends on the device profile's system version as well as on the
 * flight, so the version is set before the text is asked for.
 */
#include <QRegularExpression>

#include "details/detailfixture.h"
#include "platform/foundation/device.h"
#include "services/sharing/flightshare.h"

namespace {

class ShareItemTest : public DetailTest {
protected:
    std::shared_ptr<jl::FlightObject> flight(const QByteArray& attrs) {
        return parseOne(answerXml(flightXml(attrs)));
    }
    // An active flight 20 minutes late at both ends: 10:30 becomes 10:50 and 13:45 becomes 14:05,
    // so a text shows which of the two times it took.
    static QByteArray withEstimates() {
        return "StatusCode=\"A\" Status=\"Active\" "
               "ScheduledGateDepartureDate=\"2011-06-15T10:30:00\" "
               "EstimatedGateDepartureDate=\"2011-06-15T10:50:00\" "
               "ScheduledGateArrivalDate=\"2011-06-15T13:45:00\" "
               "EstimatedGateArrivalDate=\"2011-06-15T14:05:00\"";
    }
};

TEST_F(ShareItemTest, TheHtmlEscapesEveryValueAndLeavesOutEmptyLines) {
    auto f =
        flight(withEstimates() + " DepartureTerminal=\"4\" DepartureGate=\"\" ArrivalGate=\"B7\"");
    ASSERT_TRUE(f);
    // Set after parsing, so the raw characters reach htmlText without passing through XML. Each is
    // escaped once: an ampersand that escaping itself produced must not be escaped again.
    f->AirportName = "Kennedy <script>alert(1)</script> & Co";
    f->City = "New 'York'";
    // Null here, empty strings for the baggage claim and the departure gate: both kinds of missing
    // value must drop their line.
    f->ArrivalTerminal = QString();
    f->BaggageClaim = "";
    const QString html = jl::sharing::htmlText(*f, false);
    EXPECT_FALSE(html.contains("<script>"));
    EXPECT_TRUE(html.contains("Kennedy &lt;script&gt;alert(1)&lt;/script&gt; &amp; Co"));
    EXPECT_TRUE(html.contains("New &#39;York&#39;"));
    // Terminal 4 on departure (with the space before the colon), gate B7 on
    // arrival, and nothing else of terminals, gates and baggage.
    EXPECT_EQ(html.count("Terminal :"), 1);
    EXPECT_TRUE(html.contains("<b><font size=3>Terminal :</b> 4</font><br/>"));
    EXPECT_EQ(html.count(">Gate:"), 1);
    EXPECT_TRUE(html.contains("<b><font size=3>Gate:</b> B7</font><br/>"));
    EXPECT_FALSE(html.contains("Baggage"));
    // Colours only from the fixed set.
    const QRegularExpression colour("color='([^']*)'");
    for (auto it = colour.globalMatch(html); it.hasNext();)
        EXPECT_TRUE(QStringList({"#FF0000", "#FFA500", "#33994C", "#000000"})
                        .contains(it.next().captured(1)));
    // A colour outside the fixed set is replaced whole by black, so a quote inside it cannot end
    // the attribute.
    EXPECT_EQ(jl::sharing::htmlColour("red' onmouseover='x"), "#000000");
    // The footer: 31 hyphens, the phone's text and the web site.
    EXPECT_TRUE(html.contains(QString(31, '-') + "<br/>QZiPhone<br/><a href='https://"));
    EXPECT_FALSE(html.contains("Available on AppStore"));
    EXPECT_TRUE(jl::sharing::htmlText(*f, true).contains("QZPiPhone"));
    EXPECT_TRUE(jl::sharing::htmlText(*f, true).contains("Available on AppStore</a>"));
    EXPECT_EQ(jl::sharing::subject(*f), "subjectformat American Airlines 100");
}

TEST_F(ShareItemTest, TheShortTextTakesTheFormTheTimesAllow) {
    struct Case {
        const char* name;
        double systemVersion;
        bool estimates;
        int form;
    };
    const Case cases[] = {
        {"estimated times with markers", 3.1, true, 1},
        {"estimated times, the locale's time texts carry no marker", 4.2, true, 2},
        {"a cancelled flight has no estimated times", 3.1, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The profile is shared state: without its own version the third case would run with the
        // second's 4.2.
        jl::DeviceProfile::current().systemVersion = c.systemVersion;
        auto f =
            flight(c.estimates ? withEstimates()
                               : QByteArray("StatusCode=\"C\" Status=\"Cancelled\" "
                                            "ScheduledGateDepartureDate=\"2011-06-15T10:30:00\" "
                                            "ScheduledGateArrivalDate=\"2011-06-15T13:45:00\""));
        ASSERT_TRUE(f);
        EXPECT_EQ(jl::sharing::shortTextForm(*f), c.form);
        const QString text = jl::sharing::shortText(*f, false);
        EXPECT_TRUE(text.startsWith("My Jetlore: American Airlines 100 from JFK, "))
            << text.toStdString();
        EXPECT_TRUE(text.endsWith(" - https://jl.example/p")) << text.toStdString();
        // An empty marker would leave two spaces between the minutes and the next word, which is
        // what this pattern finds.
        EXPECT_FALSE(text.contains(QRegularExpression("\\d  (to|-) ")))
            << "never an empty marker: " << text.toStdString();
        // Form 1 shows the estimated 10:50, form 3 the scheduled 10:30; no time is pinned for form
        // 2.
        const char* time = c.form == 1 ? "10:50 AM to LAX" : c.form == 3 ? "10:30 AM to LAX" : "";
        EXPECT_TRUE(text.contains(time)) << text.toStdString();
        const auto item = jl::sharing::flightShareItem(*f, true);
        EXPECT_TRUE(item.tweetInfo.endsWith(" - https://jl.example/t"));
        EXPECT_EQ(item.shareType, jl::share::ItemType::Text);
        EXPECT_TRUE(item.text.startsWith("<div>"));
    }
}

}  // namespace
