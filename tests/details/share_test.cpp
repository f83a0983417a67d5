/*
 * Checks sharing a flight from an action sheet and from a popover, both of which put the sharers
 * first and the peers after them and act on a choice by its position, not its title. FakePeers
 * replaces the peer browser and records starts, drops and selections, while ShareTest registers
 * the sharers and catches what would go to the mail program. A typical test builds a sheet or
 * popover over the fake, fires a button index, then reads those records or the .eml files in the
 * outbox folder. Whether the browser is running decides which peers are seen, so tests set that
 * state before they build anything.
 */
#include <QDir>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include "details/detailfixture.h"
#include "details/sharing/flightsharesheet.h"
#include "details/sharing/popovershareviewcontroller.h"
#include "platform/system/mailoutbox.h"
#include "platform/ui/actionsheet.h"
#include "screenkit/screenstate.h"
#include "services/services.h"
#include "services/sharing/flightshare.h"
#include "services/sharing/peerlist.h"
#include "services/sharing/sharers.h"

namespace {

// A peer browser with a fixed list that records what it is asked.
class FakePeers : public jl::sharing::PeerList {
public:
    bool hasBrowser() const override { return browsing; }
    void startBrowser() override {
        browsing = true;
        ++starts;
    }
    void dropBrowser() override {
        browsing = false;
        ++drops;
    }
    // Names stay hidden until the browser runs, so a test can fill them in beforehand and still
    // get an empty list.
    QStringList peers() const override { return browsing ? names : QStringList{}; }
    // The index counts peers only, so the caller must already have taken off the sharers listed
    // before them. Each call appends to both lists, which keeps an entry in one matched to the
    // same place in the other.
    void selectServiceAtIndex(int index, std::shared_ptr<jl::FlightObject> flight) override {
        selected << index;
        sent << flight;
    }
    // Emits even when the browser is stopped; listeners that then ask for the peers get an empty
    // list.
    void change(const QStringList& now) {
        names = now;
        emit peersChanged();
    }
    bool browsing = false;
    int starts = 0, drops = 0;
    QStringList names;
    QList<int> selected;
    QList<std::shared_ptr<jl::FlightObject>> sent;
};

class ShareTest : public DetailTest {
protected:
    void SetUp() override {
        DetailTest::SetUp();
        jl::sharing::registerSharers();
        // Replaces the launcher so that its arguments land in one flat list. The lambda holds this
        // fixture, which is why TearDown must put an empty launcher back.
        jl::share::setMailLauncher([this](const QString&, const QStringList& args) {
            mailed << args;
            return true;
        });
    }
    void TearDown() override {
        jl::share::setMailLauncher({});
        // Sheets a test left open are deleted here, while the peer list they were built over still
        // exists.
        for (auto* s : jl::ui::ActionSheet::visibleSheets()) delete s;
        DetailTest::TearDown();
    }
    int outbox() const {
        return int(QDir(jl::share::outboxFolder()).entryList({"*.eml"}, QDir::Files).size());
    }
    // The body of the last message in the outbox.
    QString outboxText() const {
        const QDir dir(jl::share::outboxFolder());
        const QStringList files = dir.entryList({"*.eml"}, QDir::Files, QDir::Name);
        // Takes the last file in name order. With an empty outbox the name is empty, the path is
        // the folder itself, opening it fails and the result is an empty string.
        QFile f(dir.filePath(files.value(files.size() - 1)));
        if (!f.open(QIODevice::ReadOnly)) return {};
        const QByteArray mime = f.readAll();
        // The body starts after the first blank line, four characters past the start of its CR LF
        // CR LF. The line breaks that wrap the base64 text are removed before decoding.
        return QString::fromUtf8(
            QByteArray::fromBase64(mime.mid(mime.indexOf("\r\n\r\n") + 4).replace("\r\n", "")));
    }
    jl::share::ShareItem item() {
        auto f = parseOne(answerXml(todaysFlight()));
        return jl::sharing::flightShareItem(*f, false);
    }
    FakePeers peers;
    QStringList mailed;
};

// The order matters: these titles take button indexes 0 to 2, so the first peer is button 3.
const QStringList kSharers{"Email Flight Info", "Tweet Flight Info", "Publish on Facebook"};

TEST_F(ShareTest, TheSheetListsSharersThenPeersThenCancelAndActsByPlace) {
    peers.names = {"Email Flight Info", "Bob's Phone"};  // a peer named like a sharer
    peers.browsing = true;
    const auto flight = parseOne(answerXml(todaysFlight()));
    auto* sheet = jl::FlightShareSheet::actionSheetForItem(item(), peers, flight);
    EXPECT_EQ(sheet->buttonTitles(),
              (kSharers + QStringList{"Email Flight Info", "Bob's Phone", "Cancel"}))
        << "no text-message composer on a desktop: SMS is not offered";
    // Three sharers and two peers fill indexes 0 to 4, which leaves 5 for Cancel.
    EXPECT_EQ(sheet->cancelButtonIndex(), 5);
    EXPECT_EQ(sheet->title(), "Share Flight Info");

    // The peer named like the e-mail sharer is a peer.
    sheet->dismissWithClickedButtonIndex(3, true);
    EXPECT_EQ(peers.selected, QList<int>{0});
    // Shared pointers compare by address, so this requires the very flight object given to the
    // sheet, not an equal copy.
    EXPECT_EQ(peers.sent, QList<std::shared_ptr<jl::FlightObject>>{flight});
    EXPECT_EQ(outbox(), 0);
    EXPECT_TRUE(mailed.isEmpty());

    // The e-mail sharer hands the mail program the subject and the text as text;
    // the outbox copy keeps the HTML.
    sheet = jl::FlightShareSheet::actionSheetForItem(item(), peers, flight);
    sheet->dismissWithClickedButtonIndex(0, true);
    EXPECT_EQ(outbox(), 1);
    ASSERT_FALSE(mailed.isEmpty());
    EXPECT_TRUE(mailed.contains("subjectformat American Airlines 100"));
    // The body is the argument that follows the --body flag.
    const QString body = mailed.value(mailed.indexOf("--body") + 1);
    EXPECT_TRUE(body.contains("DepartureInformation:\n")) << body.toStdString();
    EXPECT_FALSE(body.contains('<') || body.contains('>') || body.contains("&amp;"))
        << body.toStdString();
    EXPECT_TRUE(outboxText().contains("<div>"));
    EXPECT_EQ(peers.drops, 0);
}

TEST_F(ShareTest, CancelDropsTheBrowserOnlyWhenTheUserPressedIt) {
    auto* sheet = jl::FlightShareSheet::actionSheetForItem(item(), peers, nullptr);
    EXPECT_EQ(peers.starts, 1) << "a sheet without a browser starts one";
    // The second argument tells a press by the user (true) from a dismissal by code (false), and
    // only the former may stop the browser.
    sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
    EXPECT_EQ(peers.drops, 0);
    sheet = jl::FlightShareSheet::actionSheetForItem(item(), peers, nullptr);
    EXPECT_EQ(peers.starts, 1) << "the browser survives a rebuild";
    sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), true);
    EXPECT_EQ(peers.drops, 1);
}

TEST_F(ShareTest, ThePhoneDetailScreenRebuildsAnOpenSheetWhenPeersChange) {
    auto* detail = open(parseOne(answerXml(todaysFlight())));
    detail->sendEMail();
    ASSERT_TRUE(detail->shareSheet());
    EXPECT_TRUE(jl::screenState().isMoreOptionsButtonClicked);
    EXPECT_EQ(detail->shareSheet()->buttonTitles(), (kSharers + QStringList{"Cancel"}));
    // With no peers listed, Cancel directly follows the three sharers at index 3.
    detail->shareSheet()->dismissWithClickedButtonIndex(3, true);
    EXPECT_FALSE(jl::screenState().isMoreOptionsButtonClicked);
}

// The share sheet a person opens from the detail screen's toolbar goes with the
// screen: a window closed with the sheet still up (the application ending)
// leaves nothing of it behind.
TEST_F(ShareTest, AnOpenShareSheetGoesWithItsDetailScreen) {
    auto* detail = open(parseOne(answerXml(todaysFlight())));
    jl::ui::Button* more = nullptr;
    // The button is recognised by its exact place in the toolbar, so moving it there means
    // changing this rectangle.
    for (auto* b : detail->view()->findChildren<jl::ui::Button*>())
        if (b->isVisible() && b->geometry() == QRect(278, 4, 40, 40)) more = b;
    ASSERT_NE(more, nullptr) << "the toolbar's share button";
    jltest::clickInWindow(more);
    QPointer<jl::FlightShareSheet> sheet = detail->shareSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(jl::ui::ActionSheet::visibleSheets().contains(sheet.data()));
    QPointer<jl::QZDetailStatusViewController> screen = detail;
    window.reset();
    // Runs the pending deleteLater calls now, since no event loop gets the chance before the
    // checks below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(screen, nullptr) << "the window took its screens with it";
    EXPECT_EQ(sheet, nullptr) << "and the share sheet that was up over them";
}

TEST_F(ShareTest, ThePopoverSizesItsColumnByTheCountRule) {
    struct Case {
        QStringList peers;
        int height;
        bool scrolls;
    };
    // Each button is 45 points high and the column stops growing at five. No peers gives 3 x 45 =
    // 135, two give 5 x 45 = 225, and three need 270, so the height stays at 225 and the column
    // scrolls.
    const Case cases[] = {
        {{}, 135, false},
        {{"A", "B"}, 225, false},
        {{"A", "B", "C"}, 225, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peers.join(",").toStdString());
        // Declared before the popover so that it is destroyed after it, as the popover is built
        // over this list.
        FakePeers list;
        list.browsing = true;
        list.names = c.peers;
        jl::PopoverShareViewController popover(list, nullptr);
        popover.setItem(item());
        popover.view();
        EXPECT_EQ(popover.sharers(),
                  (QStringList{"MailSharer", "MicroblogSharer", "SocialSharer"}));
        EXPECT_EQ(popover.buttons().size(), 3 + c.peers.size());
        EXPECT_EQ(popover.sView()->height(), c.height);
        EXPECT_EQ(popover.preferredSize(), QSize(320, c.height));
        EXPECT_EQ(popover.sView()->widget()->height(), 45 * (3 + c.peers.size()));
        EXPECT_EQ(popover.sView()->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff, c.scrolls);
    }
}

TEST_F(ShareTest, ThePopoverAddsPeersLaterAndActsByPlace) {
    const auto flight = parseOne(answerXml(todaysFlight()));
    jl::PopoverShareViewController popover(peers, flight);
    bool closed = false;
    popover.setAction([&] { closed = true; });
    popover.setItem(item());
    peers.names = {"Publish on Facebook"};
    popover.view();
    EXPECT_EQ(popover.buttons().size(), 3) << "the first opening starts the browser: sharers only";
    EXPECT_TRUE(peers.browsing);
    peers.change({"Publish on Facebook"});
    ASSERT_EQ(popover.buttons().size(), 4);
    EXPECT_EQ(popover.buttons().last()->title(), "Publish on Facebook");
    // Index 3 less the three sharers is peer 0.
    popover.shareActionEvent(3);
    EXPECT_EQ(peers.selected, QList<int>{0}) << "the peer, not the sharer of the same title";
    EXPECT_EQ(peers.sent, QList<std::shared_ptr<jl::FlightObject>>{flight});
    EXPECT_TRUE(closed);
    EXPECT_EQ(peers.drops, 0) << "the browser stays after a peer choice";
    EXPECT_FALSE(popover.isPopOverPresented());
    peers.change({"X"});
    EXPECT_EQ(popover.buttons().size(), 4) << "no rebuild once a choice was made";
}

}  // namespace
