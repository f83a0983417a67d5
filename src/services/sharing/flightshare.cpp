/*
 * Turns a flight into the texts used for sharing: a subject, an HTML body and a one-line short
 * text. flightShareItem() collects the three into one share item. The HTML and short texts refresh
 * the flight with updateData() before reading it, so they can also be called on their own. Flight
 * data and labels pass through htmlEscaped() on their way into the HTML, and addresses and colours
 * have checks of their own. Links and names come from the "share/" settings, whose defaults
 * setting() registers before it reads.
 */
#include "services/sharing/flightshare.h"

#include <QUrl>

#include "core/flightobject.h"
#include "platform/foundation/deployment.h"
#include "platform/foundation/strings.h"

namespace jl::sharing {

namespace {

void registerShareDefaults() {
    static const bool once = [] {
        Deployment::registerDefaults({
            {QStringLiteral("share/website"), QStringLiteral("https://jetlore.example/")},
            {QStringLiteral("share/website_name"), QStringLiteral("Jetlore")},
            {QStringLiteral("share/support_mail"), QStringLiteral("support@jetlore.example")},
            {QStringLiteral("share/store_page_phone"),
             QStringLiteral("https://apps.jetlore.example/jetlore")},
            {QStringLiteral("share/store_page_tablet"),
             QStringLiteral("https://apps.jetlore.example/jetlore-tablet")},
            {QStringLiteral("share/short_link_phone"), QStringLiteral("https://jl.example/p")},
            {QStringLiteral("share/short_link_tablet"), QStringLiteral("https://jl.example/t")},
        });
        return true;
    }();
    (void)once;
}

// Only a null string counts as absent here, while presentText() below also rejects an empty one.
// An estimate that is empty but not null therefore still gets its line in the HTML.
bool present(const QString& s) { return !s.isNull(); }
bool presentText(const QString& s) { return !s.isEmpty(); }

// Arguments fill the "%@" marks from left to right, so their number and order must match the
// format. A lone "@" is ordinary text.
QString fmt(const char* format, const QStringList& args) {
    QVariantList v;
    for (const QString& a : args) v << a;
    return StringTable::applyFormat(QLatin1String(format), v);
}

// A link to a web address the settings give: only http and https, escaped.
QString link(const QString& address, const QString& text) {
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    // Other schemes, such as ftp, and unreadable addresses lose the link but keep their text, so
    // the reader still sees something.
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return htmlEscaped(text);
    // The URL is percent-encoded first and HTML-escaped second, which turns an "&" between query
    // fields into "&amp;" inside the attribute.
    return QStringLiteral("<a href='") + htmlEscaped(url.toString(QUrl::FullyEncoded)) +
           QStringLiteral("'>") + htmlEscaped(text) + QStringLiteral("</a>");
}

}  // namespace

QString setting(const QString& name) {
    registerShareDefaults();
    // Callers give the short name: "website" reads "share/website".
    return Deployment::shared().value(QStringLiteral("share/") + name);
}

QString htmlEscaped(const QString& text) {
    // toHtmlEscaped() leaves the single quote alone, yet the attributes built here are quoted with
    // it. The replacement comes second, since otherwise the "&" of "&#39;" would itself be
    // escaped. "O'Hare" becomes "O&#39;Hare".
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}

QString htmlColour(const QString& colour) {
    static const QStringList allowed{QStringLiteral("#FF0000"), QStringLiteral("#FFA500"),
                                     QStringLiteral("#33994C")};
    // Only listed colours get through, which is why htmlText() can put the result into an
    // attribute unescaped. "#ff0000" comes back as "#FF0000" and "red" as black.
    return allowed.contains(colour.toUpper()) ? colour.toUpper() : QStringLiteral("#000000");
}

QString subject(FlightObject& f) {
    return trf(QStringLiteral("subjectformat"), f.AirlineName, f.FlightNumber);
}

QString htmlText(FlightObject& f, bool tablet) {
    f.updateData();
    auto e = [](const QString& s) { return htmlEscaped(s); };
    // Templates with several places are filled by one arg() call with several values. Chained
    // calls would search the text again, so a city name containing "%2" would be overwritten by
    // the next value.
    const QString line = QStringLiteral("<b><font size=3>%1:</b> %2</font><br/>");
    const QString cityLine = QStringLiteral("<b><font size=3>%1:</b> %2, %3</font><br/>");
    const QString estimateLine =
        QStringLiteral("<b><font size=3 color='%1'>%2:</b> %3</font><br/>");
    const QString terminalLine = QStringLiteral("<b><font size=3>%1 :</b> %2</font><br/>");
    QString h;
    h += QStringLiteral("<div><br/><b><font size=4>%1</font></b><br/>").arg(e(subject(f)));
    h += QStringLiteral("<br/><b><font size=4>%1:</font></b><br/><br/>")
             .arg(e(tr_(QStringLiteral("DepartureInformation"))));
    h += cityLine.arg(e(tr_(QStringLiteral("City"))), e(f.City), e(f.CountryCode));
    h += line.arg(e(tr_(QStringLiteral("Airport"))), e(f.AirportName));
    // The estimate is an extra line above the regular time, which is written whether or not an
    // estimate exists.
    if (present(f.getEstimatedDepatureDate()))
        h += estimateLine.arg(htmlColour(f.getDelayDepColorS()), e(f.getEstimatedDepatureDesc()),
                              e(f.getEstimatedDepatureDate()));
    h += line.arg(e(f.getDepatureDesc()), e(f.getDepatureDate()));
    if (presentText(f.DepartureTerminal))
        h += terminalLine.arg(e(tr_(QStringLiteral("Terminal"))), e(f.DepartureTerminal));
    if (presentText(f.DepartureGate))
        h += line.arg(e(tr_(QStringLiteral("Gate"))), e(f.DepartureGate));
    h += QStringLiteral("<br/><br/><b><font size=4>%1:</font></b><br/><br/>")
             .arg(e(tr_(QStringLiteral("ArrivalInformation"))));
    // DCity, DCountryCode and DAirportName hold the arrival side; the same names without the
    // leading D fed the departure block above.
    h += cityLine.arg(e(tr_(QStringLiteral("City"))), e(f.DCity), e(f.DCountryCode));
    h += line.arg(e(tr_(QStringLiteral("Airport"))), e(f.DAirportName));
    if (present(f.getEstimatedArrivalDate()))
        h += estimateLine.arg(htmlColour(f.getDelayArrColorS()), e(f.getEstimatedArrivalDesc()),
                              e(f.getEstimatedArrivalDate()));
    h += line.arg(e(f.getArrivalDesc()), e(f.getArrivalDate()));
    if (presentText(f.ArrivalTerminal))
        h += terminalLine.arg(e(tr_(QStringLiteral("Terminal"))), e(f.ArrivalTerminal));
    if (presentText(f.ArrivalGate)) h += line.arg(e(tr_(QStringLiteral("Gate"))), e(f.ArrivalGate));
    if (presentText(f.BaggageClaim))
        h += line.arg(e(tr_(QStringLiteral("Baggage"))), e(f.BaggageClaim));

    // The footer.
    h += QStringLiteral("<br/><font size=4>");
    h += QString(31, QLatin1Char('-')) + QStringLiteral("<br/>");
    h += e(tr_(tablet ? QStringLiteral("QZPiPhone") : QStringLiteral("QZiPhone"))) +
         QStringLiteral("<br/>");
    // The setting serves as both address and visible text, so a value that link() refuses still
    // appears as plain text.
    h += link(setting(QStringLiteral("website")), setting(QStringLiteral("website")));
    if (tablet)
        h += QStringLiteral("<br/>") + link(setting(QStringLiteral("store_page_tablet")),
                                            tr_(QStringLiteral("Available on AppStore")));
    h += QStringLiteral("</font><br/></div>");
    return h;
}

int shortTextForm(FlightObject& f) {
    f.updateData();
    const bool times = presentText(f.getEstimatedDepatureDateShortWithOutAMPM()) &&
                       presentText(f.getEstimatedArrivalDateShortWithOutAMPM());
    // Both ends must have an estimate. With one for departure only, form 3 is chosen and neither
    // end shows an estimated time.
    if (!times) return 3;
    const bool markers = presentText(f.getEstimatedDepatureDateOnlyAMPM()) &&
                         presentText(f.getEstimatedArrivalDateOnlyAMPM());
    // Form 1 puts an AM/PM marker after each time, and one missing marker is enough to drop both
    // and use form 2.
    return markers ? 1 : 2;
}

QString shortText(FlightObject& f, bool tablet, int form) {
    f.updateData();
    // A value outside 1 to 3 means "choose from the data". A valid form is taken as given, without
    // checking that the flight has the times or markers it prints.
    if (form < 1 || form > 3) form = shortTextForm(f);
    // Appended after formatting, so a percent sign in the link is not read as part of the format.
    const QString tail =
        setting(tablet ? QStringLiteral("short_link_tablet") : QStringLiteral("short_link_phone"));
    const QString status = f.getStatusMessage().toUpper();
    const QString delay = f.getDelayTimeMsg();
    const QString mine = tr_(QStringLiteral("My Jetlore"));
    if (form == 1)
        return fmt("%@: %@ %@ from %@, %@ @ %@ %@ to %@, %@ @ %@ %@ - %@, %@ - ",
                   {mine, f.AirlineName, f.FlightNumber, f.AirportCode, f.getDepatureDateOnly(),
                    f.getEstimatedDepatureDateShortWithOutAMPM(),
                    f.getEstimatedDepatureDateOnlyAMPM(), f.DAirportCode, f.getArrivalDateOnly(),
                    f.getEstimatedArrivalDateShortWithOutAMPM(),
                    f.getEstimatedArrivalDateOnlyAMPM(), status, delay}) +
               tail;
    // Forms 2 and 3 share one format and differ only in where the two times come from.
    const bool estimated = form == 2;
    return fmt("%@: %@ %@ from %@, %@ @ %@ to %@, %@ @ %@ - %@, %@ - ",
               {mine, f.AirlineName, f.FlightNumber, f.AirportCode, f.getDepatureDateOnly(),
                estimated ? f.getEstimatedDepatureDateShortWithOutAMPM() : f.getDepatureDateShort(),
                f.DAirportCode, f.getArrivalDateOnly(),
                estimated ? f.getEstimatedArrivalDateShortWithOutAMPM() : f.getArrivalDateShort(),
                status, delay}) +
           tail;
}

share::ShareItem flightShareItem(FlightObject& f, bool tablet) {
    share::ShareItem item;
    item.shareType = share::ItemType::Text;
    item.title = subject(f);
    item.text = htmlText(f, tablet);
    // No form is named here, so shortText() falls back on its declared default.
    item.tweetInfo = shortText(f, tablet);
    return item;
}

}  // namespace jl::sharing
