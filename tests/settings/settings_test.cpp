/*
 * Drives the Settings screen by clicking its rows, then checks what the table shows, what the user
 * defaults hold and which screen or link comes up. The fixture starts each test without the stored
 * push token, map style and account names; a test then puts in place the defaults or sharers it
 * wants and calls open(), which builds and shows a new screen. Links handed to the system land in
 * a list. Clicks address sections by position, while sectionId() gives the id behind one: without
 * a push token the two agree, and with one, section "8" comes first and shifts the rest down by
 * one.
 */
#include "settings/settings.h"
#include "airport/showwebpage.h"
#include "platform/foundation/userdefaults.h"
#include "platform/system/openurl.h"
#include "platform/system/sharekit.h"
#include "platform/ui/imageview.h"
#include "platform/ui/navigationcontroller.h"
#include "search/searchfixture.h"
#include "services/sharing/sharers.h"
#include "settings/calendarsettingview.h"
#include "settings/tripitsettingview.h"

namespace {

class SettingsTest : public SearchTest {
protected:
    void SetUp() override {
        SearchTest::SetUp();
        // A leftover value would change what a test sees: a token adds a section, a stored style
        // moves the check mark.
        for (const char* k : {"APNSDeviceToken", "SelectMapStyle", "username", "facebookusername"})
            jl::UserDefaults::standard().removeObject(QLatin1String(k));
        // The handler captures this fixture, so TearDown() has to replace it before the fixture is
        // destroyed.
        jl::setOpenURLHandler([this](const QUrl& u) {
            opened << u.toString();
            return true;
        });
    }
    void TearDown() override {
        jl::setOpenURLHandler({});
        SearchTest::TearDown();
    }
    // A second call builds another screen and repoints settings at it. Pending events are run
    // before returning, so callers can read the table at once.
    jl::Settings* open() {
        settings = new jl::Settings(services());
        show(settings);
        QCoreApplication::processEvents();
        return settings;
    }
    // Null until open() runs, then the screen opened last.
    jl::Settings* settings = nullptr;
    QStringList opened;
};

TEST_F(SettingsTest, TheSectionMapFollowsThePushToken) {
    struct Case {
        bool token;
        QStringList ids;
    };
    const Case cases[] = {
        {true, {"8", "0", "1", "2", "3", "4", "5", "6", "7"}},
        {false, {"0", "1", "2", "3", "4", "5", "6", "7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token ? "token" : "no token");
        // Set or removed before open(), so the new screen starts from this case's defaults. The
        // second case must remove the token the first one stored.
        if (c.token)
            jl::UserDefaults::standard().setString("APNSDeviceToken", QString(64, 'a'));
        else
            jl::UserDefaults::standard().removeObject("APNSDeviceToken");
        open();
        auto* table = settings->myTable();
        // A wrong count ends the test here, because the checks below index sections by position.
        ASSERT_EQ(table->numberOfSections(), c.ids.size());
        QStringList ids;
        for (int s = 0; s < table->numberOfSections(); ++s) ids << settings->sectionId(s);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(settings->titleForHeaderInSection(table, 0),
                  c.token ? "Flight Notifications" : "Data Sync");
        // Map style is id "1": position 2 in "8", "0", "1" with a token, position 1 without.
        EXPECT_EQ(settings->titleForHeaderInSection(table, c.token ? 2 : 1), "Choose Map Style");
        for (int s = 0; s < table->numberOfSections(); ++s) {
            const QString id = settings->sectionId(s);
            // With a token, position 0 is "8" and expects 120, position 2 is "1" and expects 45,
            // and position 1 is "0" and expects 10.
            EXPECT_EQ(settings->heightForFooterInSection(table, s), id == "1"   ? 45
                                                                    : id == "8" ? 120
                                                                                : 10)
                << id.toStdString();
            EXPECT_EQ(settings->heightForRowAtIndexPath(table, {s, 0}), id == "7" ? 74 : 44);
        }
        // Looked up by id because the position moves: "7" sits at 8 with a token and at 7 without.
        const int related = int(c.ids.indexOf("7"));
        EXPECT_EQ(table->numberOfRowsInSection(related), 4);
        EXPECT_EQ(table->numberOfRowsInSection(int(c.ids.indexOf("0"))), 3);
        EXPECT_EQ(table->numberOfRowsInSection(int(c.ids.indexOf("4"))), 2);
    }
}

// The version row shows the product's icon, the data-source row the provider's
// logo and each related product's row its own image.
TEST_F(SettingsTest, TheVersionSourceAndRelatedProductRowsShowTheirImages) {
    struct Case {
        const char* id;
        int row;
        const char* image;
    };
    const Case cases[] = {
        {"5", 0, "QZ-Icon-Small.png"}, {"6", 0, "flightdatalogo.png"}, {"7", 0, "relatedapp1.png"},
        {"7", 1, "relatedapp2.png"},   {"7", 2, "relatedapp3.png"},    {"7", 3, "relatedapp4.png"},
    };
    open();
    auto* table = settings->myTable();
    QStringList ids;
    for (int s = 0; s < table->numberOfSections(); ++s) ids << settings->sectionId(s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        // indexOf() gives -1 for an id the table lacks, which the assertion stops before it is
        // used as a section.
        const int section = int(ids.indexOf(QLatin1String(c.id)));
        ASSERT_GE(section, 0);
        // A row out of view has no cell, so each row is brought into view before its cell is
        // fetched.
        table->scrollToRowAtIndexPath({section, c.row}, jl::ui::TableView::ScrollPosition::Middle,
                                      false);
        QCoreApplication::processEvents();
        jl::ui::TableViewCell* cell = table->cellForRowAtIndexPath({section, c.row});
        ASSERT_NE(cell, nullptr);
        const auto images = cell->contentView()->findChildren<jl::ui::ImageView*>();
        ASSERT_EQ(images.size(), 1);
        EXPECT_EQ(images[0]->imageName(), QLatin1String(c.image));
        // The name could match even if no picture had loaded, so the pixmap is checked as well.
        EXPECT_FALSE(images[0]->image().isNull());
        EXPECT_TRUE(images[0]->isVisible());
    }
}

TEST_F(SettingsTest, PickingAMapStyleStoresItAndMovesTheCheckMark) {
    open();
    EXPECT_EQ(jl::UserDefaults::standard().integerForKey("SelectMapStyle"), 1)
        << "an unset style is stored as Standard";
    auto* table = settings->myTable();
    const int section = 1;  // no token: "1" is the second section
    // Fetches the cell afresh on each call, so it reports the state after a click. A row without a
    // cell counts as unmarked.
    auto mark = [&](int row) {
        auto* cell = table->cellForRowAtIndexPath({section, row});
        return cell && cell->accessoryType() == jl::ui::TableViewCell::AccessoryType::Checkmark;
    };
    EXPECT_TRUE(mark(0));
    int redrawn = 0;
    settings->backToStatus = [&] { ++redrawn; };
    clickCell(table, {section, 1});
    // The stored style is the row plus one: row 0 is 1, the default above, and row 1 is 2.
    EXPECT_EQ(jl::UserDefaults::standard().integerForKey("SelectMapStyle"), 2);
    EXPECT_FALSE(mark(0));
    EXPECT_TRUE(mark(1));
    EXPECT_EQ(redrawn, 1);
}

TEST_F(SettingsTest, SignOutRemovesTheAccountNameAndTheRowSaysSignIn) {
    // A microblog account that counts as signed in.
    class Signed : public jl::share::AccountService {
    public:
        // The same defaults key the test fills with "flyer", which ties the account to the name
        // shown in the row.
        QString accountKey() const override { return "username"; }
        bool isAuthorized() const override { return in; }
        void signIn(const QString&, const QString&, Done done) override { done(true, {}); }
        void signOut() override { in = false; }
        void post(const QString&, Done done) override { done(true, {}); }
        bool in = true;
    };
    // The stock sharers go in first, so that the test's own account then takes the microblog
    // place.
    jl::sharing::registerSharers();
    auto account = std::make_shared<Signed>();
    jl::share::SharingServices::registerSharer(
        jl::share::SharingServices::kMicroblog,
        std::make_shared<jl::share::AccountSharer>("Tweet Flight Info", account));
    jl::UserDefaults::standard().setString("username", "flyer");
    open();
    auto* table = settings->myTable();
    // Scrolls and fetches the cell again each time, so calls after the click read the updated row.
    // Tag 1 is the action's label, tag 2 the account name.
    auto text = [&](int tag) {
        table->scrollToRowAtIndexPath({2, 0}, jl::ui::TableView::ScrollPosition::Middle, false);
        auto* cell = table->cellForRowAtIndexPath({2, 0});
        return cell ? jl::ui::viewWithTag<jl::ui::Label>(cell->contentView(), tag)->text()
                    : QString("<none>");
    };
    EXPECT_EQ(text(1), "Sign Out");
    EXPECT_EQ(text(2), "flyer");
    clickCell(table, {2, 0});
    EXPECT_FALSE(account->in);
    EXPECT_FALSE(jl::UserDefaults::standard().hasKey("username"));
    EXPECT_EQ(text(1), "Sign In");
    EXPECT_EQ(text(2), "");
    // The sharer registry is reached through static calls and outlasts the test, so the stock
    // sharers are put back.
    jl::share::SharingServices::unregisterSharer(jl::share::SharingServices::kMicroblog);
    jl::sharing::registerSharers();
}

TEST_F(SettingsTest, TheTripItAndCalendarRowsOpenTheirScreensAndStoreLinksNeedHttps) {
    open();
    clickCell(settings->myTable(), {0, 1});
    EXPECT_TRUE(qobject_cast<jl::TripitSettingView*>(nav->topViewController()));
    // Back to the list, so that the next click lands on the Settings table.
    nav->popViewControllerAnimated(false);
    clickCell(settings->myTable(), {0, 2});
    EXPECT_TRUE(qobject_cast<jl::CalendarSettingView*>(nav->topViewController()));
    nav->popViewControllerAnimated(false);
    clickCell(settings->myTable(), {7, 0});
    // Exactly one link also shows that the two earlier rows opened none, and it guards the access
    // to opened[0].
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened[0].startsWith("https://"));
}

// The Website row opens the maker's site in the application's own web page, not
// in the desktop's browser; back on the list the row is no longer selected.
TEST_F(SettingsTest, TheWebsiteRowPushesTheInApplicationPage) {
    open();
    const jl::ui::IndexPath website{4, 0};
    clickCell(settings->myTable(), website);
    auto* page = qobject_cast<jl::ShowWebPage*>(nav->topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->showURL(), QUrl("https://jetlore.example/"));
    EXPECT_EQ(page->airlineName(), "Jetlore");
    EXPECT_EQ(nav->navigationBar()->titleText(), "Jetlore");
    // The handler recorded nothing, so the address did not go out to the desktop.
    EXPECT_TRUE(opened.isEmpty());
    nav->popViewControllerAnimated(false);
    EXPECT_EQ(nav->topViewController(), settings);
    EXPECT_FALSE(settings->myTable()->indexPathForSelectedRow().isValid());
}

}  // namespace
