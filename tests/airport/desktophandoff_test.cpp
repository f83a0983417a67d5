// The rows that hand an address to the desktop (a telephone number, directions,
// a web site, an e-mail) start the desktop's program for it, and say so in an
// alert when the desktop has none.
#include <QPushButton>
#include <QTest>

#include "airport/airportfixture.h"
#include "airport/infoscreens.h"
#include "airport/placedetails.h"
#include "airport/showwebpage.h"
#include "core/flightpathobject.h"
#include "details/infopopover.h"
#include "platform/foundation/device.h"
#include "platform/foundation/strings.h"
#include "platform/mapview/annotation.h"
#include "platform/system/mailoutbox.h"
#include "platform/system/sharekit.h"
#include "screenkit/screenstate.h"
#include "settings/settings.h"
#include "support/desktopprograms.h"
#include "support/dialcases.h"

using namespace jl;

namespace {

// Fixture for screens that hand an address to an external program. SetUp removes the two launch
// hooks so a tap goes on to start a program, and TearDown puts the device family back to Phone,
// because some cases switch it to Tablet and a failed ASSERT leaves the test body before its own
// reset.
class DesktopHandOffTest : public AirportTest {
protected:
    void SetUp() override {
        // The base goes first, so that the hooks cleared below stay cleared whatever it installs.
        AirportTest::SetUp();
        // The desktop's own programs, not the recorder.
        setOpenURLHandler({});
        // Mail goes through a hook of its own, so clearing the URL handler is not enough: the mail
        // cases expect an xdg-email command line, not xdg-open.
        share::setMailLauncher({});
    }
    void TearDown() override {
        DeviceProfile::current().family = DeviceFamily::Phone;
        AirportTest::TearDown();
    }
    // Presses the button of the one alert on screen.
    static void answer(const char* button) {
        // The ASSERT needs exactly one alert, so first() is never taken from an empty list. A
        // fatal failure here returns only from this helper; the tap that called it carries on.
        const auto alerts = ui::AlertView::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1);
        alerts.first()->press(QString::fromLatin1(button));
    }
    // A place record as the place screens take it, with coordinates as strings. The caller chooses
    // the numbers: one entry for the telephone case, which taps section 0, and an empty list for
    // the directions case, which taps section 1.
    static QVariantMap place(QVariantList numbers) {
        return {{QStringLiteral("titleNoFormatting"), QStringLiteral("Skyline")},
                {QStringLiteral("phoneNumbers"), numbers},
                {QStringLiteral("city"), QStringLiteral("Atlanta")},
                {QStringLiteral("lat"), QStringLiteral("33.6462")},
                {QStringLiteral("lng"), QStringLiteral("-84.4401")}};
    }
};

}  // namespace

TEST_F(DesktopHandOffTest, RowsStartTheDesktopsProgramOrSayItHasNone) {
    // The directions case expects its address to begin with this host, so it has to be set before
    // any row is tapped.
    Deployment::shared().set(QStringLiteral("maps/host"), QStringLiteral("maps.example"));
    // One row to tap and its three possible outcomes. The strings are compared as prefixes, so an
    // entry may stop before a part that is not under test, as the directions address does after
    // "saddr=".
    struct Case {
        const char* row;
        std::function<void()> tap;
        const char* started;  // the program and the start of its arguments
        const char* message;  // the alert's start when the desktop has no program
        const char* failed;   // the alert's start when the program it started failed
    };
    // The lambdas below capture this by reference, so it has to outlive the loop that calls them.
    // The number has a space on purpose: "555 1234" must reach the program as tel:5551234, and the
    // alerts name it without the space too.
    const QVariantMap phone{{QStringLiteral("type"), QString()},
                            {QStringLiteral("number"), QStringLiteral("555 1234")}};
    // Nothing in a tap runs while the table is built. Each one is called three times, once per
    // exit status, and therefore creates its own screen and data on every call.
    const Case cases[] = {
        {"place telephone",
         [&] {
             auto* s = new DisplayViewController(services());
             s->setDict(place({phone}));
             show(s);
             clickCell(s->myTableView(), {0, 0});
         },
         "xdg-open tel:5551234", "NoDialler 5551234", "HandOffFailed 5551234"},
        {"place directions",
         [&] {
             // Directions start from the current location and placemark, which live in the shared
             // screens state and not in the place record, so both are set before the screen is
             // built.
             screens.currLocation = GeoLocation(33.64, -84.43);
             screens.currPlacemark = std::make_shared<map::Placemark>(
                 map::Coordinate{33.64, -84.43}, QVariantMap{{"Thoroughfare", "1 Runway Rd"}});
             auto* s = new IPadDisplayViewController(services());
             s->setDict(place({}));
             show(s);
             clickCell(s->myTableView(), {1, 0});
         },
         "xdg-open http://maps.example/?z=0.03&saddr=",
         "NoBrowser http://maps.example/?z=0.03&saddr=",
         "HandOffFailed http://maps.example/?z=0.03&saddr="},
        {"airline telephone",
         [&] {
             auto point = std::make_shared<AirlineContactPoint>();
             point->Type = QStringLiteral("phone");
             point->Value = QStringLiteral("555 1234");
             auto contact = std::make_shared<AirlineContact>();
             // The records are built from the inside out, point, contact, airline, since each list
             // is filled with finished shared pointers. The single point becomes the row at
             // section 0, row 0.
             contact->AirlineContactPtObj = AirlineContactPointList{point};
             auto airline = std::make_shared<AirlineDetail>();
             airline->AirlineContactObj = AirlineContactList{contact};
             auto* s = new AirlineInfo;
             s->setAirline(airline);
             show(s);
             clickCell(s->myTable(), {0, 0});
         },
         "xdg-open tel:5551234", "NoDialler 5551234", "HandOffFailed 5551234"},
        {"settings e-mail",
         [&] {
             auto* s = new Settings(services());
             show(s);
             clickCell(s->myTable(), {4, 1});
         },
         "xdg-email --utf8 --subject Jetlore - Feedback", "NoMailProgram", "MailProgramFailed"},
        {"settings web site (tablet)",
         [&] {
             // The family is switched before Settings is constructed, so the screen sees a tablet
             // from the start. Here the web row asks first, and no program starts until the prompt
             // is answered.
             DeviceProfile::current().family = DeviceFamily::Tablet;
             auto* s = new Settings(services());
             show(s);
             clickCell(s->myTable(), {4, 0});
             // The prompt has to be up as soon as the click returns, because answer() does not
             // wait for it.
             answer("Continue");
         },
         "xdg-open https://jetlore.example/", "NoBrowser https://jetlore.example/",
         "HandOffFailed https://jetlore.example/"},
        {"reservation web site",
         [&] {
             auto* s = new InfoPopOver;
             s->setWebsite(QStringLiteral("www.example.com"));
             show(s);
             QTest::mouseClick(s->webButton(), Qt::LeftButton);
             answer("Continue");
         },
         "xdg-open http://www.example.com", "NoBrowser http://www.example.com",
         "HandOffFailed http://www.example.com"},
        {"reservation telephone",
         [&] {
             auto* s = new InfoPopOver;
             s->setPhone(QStringLiteral("555 1234"));
             show(s);
             QTest::mouseClick(s->phoneButton(), Qt::LeftButton);
         },
         "xdg-open tel:5551234", "NoDialler 5551234", "HandOffFailed 5551234"},
        {"flight by e-mail",
         [&] {
             // This case calls the sharing service directly and shows no screen. The title becomes
             // the subject, and the markup is gone from the body: "<div>Gate B7</div>" arrives as
             // "Gate B7".
             share::ShareItem item;
             item.title = QStringLiteral("AA 100");
             item.text = QStringLiteral("<div>Gate B7</div>");
             share::SharingServices::shareItem(share::SharingServices::kMail, item);
         },
         "xdg-email --utf8 --subject AA 100 --body Gate B7", "NoMailProgram", "MailProgramFailed"},
    };
    // Eight rows with three statuses each make 24 runs, and every run has to leave nothing behind
    // for the next.
    for (const Case& c : cases) {
        // xdg-utils' statuses: 0 opened, 3 no program for it, 4 the program failed.
        for (const int status : {0, 3, 4}) {
            SCOPED_TRACE(std::string(c.row) + (status == 0   ? ", a program"
                                               : status == 3 ? ", no program"
                                                             : ", the program fails"));
            // Put in place before the tap, so the program the row starts is the fake one, which
            // ends with the given status and records its command line. It lasts until the end of
            // this run.
            jltest::FakeDesktopPrograms desktop(status);
            c.tap();
            // A failure is complete only when its alert is up, so the wait asks for both the call
            // and the alert. With status 0 the call alone ends the wait, and the pause after it
            // gives an unwanted alert time to appear.
            ASSERT_TRUE(runMainLoopUntil(
                [&] {
                    return !desktop.calls().isEmpty() &&
                           (status == 0 || !ui::AlertView::visibleAlerts().isEmpty());
                },
                10));
            runMainLoopFor(0.2);  // the program has ended: whatever it brings is up
            // Exactly one call: a row that tried a second program after a failure would be caught
            // here.
            ASSERT_EQ(desktop.calls().size(), 1);
            EXPECT_TRUE(desktop.calls()[0].startsWith(QLatin1String(c.started)))
                << desktop.calls()[0].toStdString();
            const QStringList messages = alertMessages();
            if (status == 0) {
                EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
            } else {
                // One message also proves that the "Continue" prompt has gone, since a prompt
                // still open would make two.
                ASSERT_EQ(messages.size(), 1);
                // Status 3 selects the "no program" text and status 4 the "program failed" text.
                // For the place telephone these begin "NoDialler 5551234" and "HandOffFailed
                // 5551234".
                EXPECT_TRUE(
                    messages[0].startsWith(QLatin1String(status == 3 ? c.message : c.failed)))
                    << messages[0].toStdString();
            }
            ui::AlertView::dismissAll();
            // Without this the reservation rows, which follow the tablet case, would run as a
            // tablet.
            DeviceProfile::current().family = DeviceFamily::Phone;
            window.reset();
            // Objects given to deleteLater() normally wait for the event loop; sending their
            // events now destroys the old screen before the next one is built.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// Escape on "This will open the website in your browser" declines: nothing opens,
// as with "No Thanks".
TEST_F(DesktopHandOffTest, EscapeOnTheWebsitePromptOpensNothing) {
    // Both prompts are opened exactly as in the test above but left unanswered, so that Escape is
    // the only reply they get.
    struct Case {
        const char* prompt;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"settings web site (tablet)",
         [&] {
             DeviceProfile::current().family = DeviceFamily::Tablet;
             auto* s = new Settings(services());
             show(s);
             clickCell(s->myTable(), {4, 0});
         }},
        {"reservation web site",
         [&] {
             auto* s = new InfoPopOver;
             s->setWebsite(QStringLiteral("www.example.com"));
             show(s);
             QTest::mouseClick(s->webButton(), Qt::LeftButton);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt);
        std::vector<QUrl> handed;
        // Replaces the empty handler from SetUp, so an address that is opened after all lands in
        // this run's list instead of starting a program.
        setOpenURLHandler([&](const QUrl& u) {
            handed.push_back(u);
            return true;
        });
        c.open();
        ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
        // The key reaches the box's button that has the keyboard.
        QWidget* overlay = ui::AlertView::visibleAlerts().first()->overlay();
        ASSERT_NE(overlay, nullptr);
        // The key is sent straight to the overlay's last button, so the test does not depend on
        // which window the desktop has made active.
        QTest::keyClick(overlay->findChildren<QPushButton*>().last(), Qt::Key_Escape);
        EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty()) << "Escape answers the prompt";
        // The prompt is already closed here; the pause catches an address that is opened late,
        // after the alert has gone.
        runMainLoopFor(0.3);
        EXPECT_EQ(jltest::encoded(handed), std::vector<QString>{});
        DeviceProfile::current().family = DeviceFamily::Phone;
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// What the user reads, in the real string table: the prompts name the browser as
// the rest of the texts do, and a page that cannot be loaded says so (not that
// flight information could not be).
TEST_F(DesktopHandOffTest, PromptsAndFailuresSayWhatTheyAreAbout) {
    // The other tests match string keys such as "NoBrowser"; with keys mode off, the alerts hold
    // the sentences themselves.
    StringTable::shared().setKeysMode(false);
    const QString prompt = QStringLiteral("This will open the website in your browser.");
    struct Case {
        const char* what;
        std::function<void()> open;
        QString says;
    };
    const Case cases[] = {
        {"reservation web site",
         [&] {
             auto* s = new InfoPopOver;
             s->setWebsite(QStringLiteral("www.example.com"));
             show(s);
             QTest::mouseClick(s->webButton(), Qt::LeftButton);
         },
         prompt},
        {"settings web site (tablet)",
         [&] {
             DeviceProfile::current().family = DeviceFamily::Tablet;
             auto* s = new Settings(services());
             show(s);
             clickCell(s->myTable(), {4, 0});
         },
         prompt},
        {"web page that cannot load",
         [&] {
             auto* page = new ShowWebPage;
             // A local file is an address this page does not load. The alert need not be up when
             // show() returns, hence the wait of up to ten seconds.
             page->setShowURL(QUrl(QStringLiteral("file:///etc/passwd")));
             show(page);
             runMainLoopUntil([] { return !ui::AlertView::visibleAlerts().isEmpty(); }, 10);
         },
         QStringLiteral("The page could not be loaded. Please check your network connection "
                        "and try again.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        // Compares the whole list, so there must be exactly one alert and its text must match to
        // the last character, unlike the prefix checks in the first test.
        EXPECT_EQ(alertMessages(), QStringList{c.says});
        ui::AlertView::dismissAll();
        DeviceProfile::current().family = DeviceFamily::Phone;
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
