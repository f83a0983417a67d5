// Text that outside services write (a post, a place, a weather observation, an
// airline's contact) is shown as the characters it holds, whatever markup it
// looks like.
#include <httplib.h>

#include <QImage>
#include <QTemporaryDir>

#include "airport/airportfixture.h"
#include "airport/infoscreens.h"
#include "airport/placedetails.h"
#include "airport/tweetlistviewcontroller.h"
#include "airport/weatherscreens.h"
#include "microblog.h"
#include "platform/foundation/background.h"
#include "platform/foundation/userdefaults.h"
#include "platform/ui/view.h"
#include "services/location/positionservice.h"
#include "weatherfeed.h"

using namespace jl;

namespace {

// Pixels are compared with this colour exactly, so it must be one that the screens do not use
// themselves.
const QColor kPictureColour(255, 0, 255);

// 200 tables, each inside the one before.
QString nestedTables() {
    // Read as markup, this would show little more than the word "deep"; read as text, it is a very
    // long line of tags.
    return QStringLiteral("<table><tr><td>").repeated(200) + QStringLiteral("deep") +
           QStringLiteral("</td></tr></table>").repeated(200);
}

// What `label` draws, against what a plain-text label of the same look draws for
// the same characters.
bool drawsItsCharacters(ui::Label* label) {
    // Everything that affects layout is copied before the comparison, since a different font,
    // margin, wrap or size would change the image even when both labels show the same characters.
    // The text format is the one thing deliberately not copied: it is what the test is about.
    ui::Label plain;
    plain.setTextFormat(Qt::PlainText);
    plain.setFont(label->font());
    plain.setPalette(label->palette());
    plain.setAlignment(label->alignment());
    plain.setWordWrap(label->wordWrap());
    plain.setContentsMargins(label->contentsMargins());
    plain.setIndent(label->indent());
    plain.setMargin(label->margin());
    plain.resize(label->size());
    plain.setText(label->text());
    return label->grab().toImage() == plain.grab().toImage();
}

// The shown labels whose text holds `text`.
QList<ui::Label*> labelsHolding(QWidget* root, const QString& text) {
    // text() returns the source string, tags included, so a label that wrongly renders the markup
    // is found as well and then fails the image check. Hidden labels are left out.
    QList<ui::Label*> out;
    for (ui::Label* l : root->findChildren<ui::Label*>())
        if (l->isVisible() && l->text().contains(text)) out << l;
    return out;
}

int picturePixels(const QImage& image) {
    int n = 0;
    // One known pixel format, so that the comparison does not depend on the format the grab came
    // in.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) n += QColor(rgb.pixel(x, y)) == kPictureColour;
    return n;
}

// Adds a picture on disk, which a label would load if it followed an image tag, and a local server
// that takes the place of the post and weather services.
class OutsideTextTest : public AirportTest {
protected:
    void SetUp() override {
        AirportTest::SetUp();
        Utilities::forgetMemory();
        // Place screens look for no position.
        UserDefaults::standard().setString(PositionService::deniedStatusKey(), QStringLiteral("4"));
        QImage picture(32, 32, QImage::Format_RGB32);
        picture.fill(kPictureColour);
        ASSERT_TRUE(picture.save(pictures.filePath(QStringLiteral("p.png"))));
    }
    void TearDown() override {
        // Work still running in the background is given up to 20 seconds to end before the base
        // fixture takes down what it may be using.
        waitForBackgroundWork(20);
        AirportTest::TearDown();
    }
    // A stand-in whose posts and weather carry `text`: the first post's title and
    // the current temperature.
    void serve(const QString& text) {
        server = std::make_unique<standin::Server>();
        // Escaping keeps the XML well formed, in the title as well as inside the quoted attribute,
        // and the parser undoes it: "<b>" travels as "&lt;b&gt;" and reaches the screen as "<b>"
        // again.
        const QString escaped = text.toHtmlEscaped();
        // The handlers run on the server's threads after serve() has returned, so they hold their
        // own copy of the text.
        server->get("/search.atom", [escaped](const httplib::Request&, httplib::Response& res) {
            QString feed = QString::fromUtf8(
                standin::MicroblogService::feed(37.619, -122.375, 1, {}, QStringLiteral("")));
            const qsizetype entry = feed.indexOf(QStringLiteral("<entry>"));
            // The search starts at the first entry, which skips any title the feed has before it.
            // The 7 is the length of "<title>", so only what stands between the tags is replaced.
            const qsizetype from = feed.indexOf(QStringLiteral("<title>"), entry) + 7;
            feed.replace(from, feed.indexOf(QStringLiteral("</title>"), from) - from, escaped);
            res.set_content(feed.toStdString(), "application/atom+xml");
        });
        server->get("/showdata.php", [escaped](const httplib::Request&, httplib::Response& res) {
            const QString weather = QStringLiteral(
                                        "<?xml version=\"1.0\"?><weather><loc id=\"1\" "
                                        "lon=\"-122.375\" lat=\"37.619\"><obs t=\"%1\" s=\"d000\"/>"
                                        "<fc dt=\"2011-06-15\" s=\"d000\" tx=\"20\" tn=\"12\"/>"
                                        "</loc></weather>")
                                        .arg(escaped);
            res.set_content(weather.toStdString(), "text/xml");
        });
        // Port 0 leaves the choice of a free port to the system; the port actually obtained is
        // passed on in the next line, before any screen fetches.
        ASSERT_GT(server->start(0), 0);
        Deployment::shared().useStandinPort(server->port());
    }

    QTemporaryDir pictures;
};

}  // namespace

TEST_F(OutsideTextTest, MarkupFromOutsideIsShownAsItsCharacters) {
    const QString image = QStringLiteral("<img src='%1'>").arg(pictures.filePath("p.png"));
    const QString texts[] = {image, QStringLiteral("<b>bold</b> and <i>more</i>"), nestedTables()};
    // The post and weather screens ignore the argument, because their text arrives through the
    // server; the place and airline screens take it directly in their records.
    struct Screen {
        const char* name;
        std::function<void(const QString&)> open;
    };
    const Screen screens[] = {
        {"post",
         [this](const QString&) {
             auto* posts = new TweetListViewController(services());
             posts->setLatitude(37.619);
             posts->setLongitude(-122.375);
             show(posts);
             // The posts arrive in the background, so labels are looked for only once the fetch is
             // over and the list has something in it.
             runMainLoopUntil([&] { return !posts->isFetching() && !posts->List().isEmpty(); }, 20);
         }},
        {"place",
         [this](const QString& text) {
             auto* place = new DisplayViewController(services());
             // The text goes into both the title and the address, so labels of both kinds are
             // checked.
             place->setDict({{QStringLiteral("titleNoFormatting"), text},
                             {QStringLiteral("addressLines"), QStringList{text}}});
             show(place);
         }},
        {"weather observation",
         [this](const QString&) {
             auto* weather = new TWeatherInfo(services());
             weather->setRec(airport());
             show(weather);
             // The table does not exist until later, so its appearance is the sign that there is
             // something to look at.
             runMainLoopUntil([&] { return weather->myTable() != nullptr; }, 20);
         }},
        {"airline row",
         [this](const QString& text) {
             auto point = std::make_shared<AirlineContactPoint>();
             point->Type = QStringLiteral("phone");
             point->Value = text;
             auto contact = std::make_shared<AirlineContact>();
             contact->Description = QStringLiteral("Reservations");
             contact->AirlineContactPtObj = AirlineContactPointList{point};
             auto airline = std::make_shared<AirlineDetail>();
             airline->Name = text;
             airline->AirlineContactObj = AirlineContactList{contact};
             auto* info = new AirlineInfo;
             info->setAirline(airline);
             show(info);
         }},
    };
    for (const Screen& s : screens) {
        for (const QString& text : texts) {
            SCOPED_TRACE(std::string(s.name) + ": " + text.left(40).toStdString());
            // The server has to be up with this text before the screen opens, since opening it can
            // start the fetch.
            serve(text);
            s.open(text);
            QCoreApplication::processEvents();
            // The label that carries the text shows it as typed.
            const QString head = text.left(20);
            const QList<ui::Label*> labels = labelsHolding(window.get(), head);
            // Without this check, a screen that shows the text nowhere would pass, because the
            // loop below would have nothing to compare.
            ASSERT_FALSE(labels.isEmpty()) << "no label shows the text";
            for (ui::Label* l : labels)
                EXPECT_TRUE(drawsItsCharacters(l)) << l->text().left(60).toStdString();
            // Looks at the whole window, so a picture drawn by something other than the matched
            // labels counts too.
            EXPECT_EQ(picturePixels(window->grab().toImage()), 0) << "the local picture was drawn";
            // The order matters: the screens go first, then their background work ends, and only
            // then does the server stop, so no fetch is cut off halfway.
            window.reset();
            waitForBackgroundWork(20);
            server->stop();
        }
    }
}
