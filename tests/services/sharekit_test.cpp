/*
 * Checks sharing by mail from the item to the stored message and the started mail program, and the
 * list of favourite sharers per item type. A replaced launcher records the command instead of
 * running it, while the message is read back from the real outbox folder. Header building is also
 * tested directly through mimeText, with no file or launcher involved.
 */
#include <QDir>
#include <QFile>

#include "platform/system/mailoutbox.h"
#include "platform/system/sharekit.h"
#include "support/appfixture.h"

namespace {

using jl::share::SharingServices;

class MailShareTest : public jltest::AppTest {
protected:
    // The launcher captures this fixture, so TearDown has to remove it before the object goes
    // away. Program and arguments go into one flat list, the program first; returning true reports
    // a successful start.
    void SetUp() override {
        AppTest::SetUp();
        jl::share::setMailLauncher([this](const QString& program, const QStringList& args) {
            launched << program;
            launched << args;
            return true;
        });
    }
    void TearDown() override {
        jl::share::setMailLauncher({});
        AppTest::TearDown();
    }
    QStringList outbox() const {
        return QDir(jl::share::outboxFolder()).entryList({"*.eml"}, QDir::Files);
    }
    QByteArray message(const QString& name) const {
        QFile f(jl::share::outboxFolder() + "/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList launched;
};

// Expects a message with a blank line after its headers: the body starts 4 bytes past that point,
// and its base64 line breaks are removed before decoding.
QByteArray bodyOf(const QByteArray& mime) {
    const qsizetype at = mime.indexOf("\r\n\r\n");
    return QByteArray::fromBase64(mime.mid(at + 4).replace("\r\n", ""));
}

TEST_F(MailShareTest, AMailLandsInTheOutboxAndGoesToTheMailProgram) {
    jl::share::ShareItem item;
    item.title = "AA flight 100";
    item.text = "<div><b>Gate</b> B7 &amp; more</div>";
    item.tweetInfo = "short";
    // No event loop runs after this call, so the file must be written and the launcher called by
    // the time it returns.
    ASSERT_TRUE(SharingServices::shareItem(SharingServices::kMail, item));

    const QStringList files = outbox();
    ASSERT_EQ(files.size(), 1);
    // In Qt's permission bits 0x0077 covers group and others, so only the owner may have access to
    // the stored mail.
    EXPECT_EQ(QFileInfo(jl::share::outboxFolder() + "/" + files[0]).permissions() & 0x0077, 0);
    const QByteArray mime = message(files[0]);
    EXPECT_TRUE(mime.contains("\r\nSubject: AA flight 100\r\n"));
    EXPECT_TRUE(mime.contains("\r\nMIME-Version: 1.0\r\n"));
    EXPECT_TRUE(mime.contains("\r\nContent-Type: text/html; charset=UTF-8\r\n"));
    EXPECT_TRUE(mime.startsWith("Date: "));
    EXPECT_EQ(bodyOf(mime), item.text.toUtf8());

    ASSERT_FALSE(launched.isEmpty());
    EXPECT_EQ(launched[0], "xdg-email");
    EXPECT_TRUE(launched.contains("AA flight 100"));
    // The launcher gets the body as plain text, tags dropped and the entity decoded, while the
    // stored message keeps the HTML unchanged.
    EXPECT_TRUE(launched.contains("Gate B7 & more")) << launched.join("|").toStdString();
}

TEST_F(MailShareTest, HeaderValuesStayOnTheirLine) {
    struct Case {
        const char* subject;
        const char* header;
    };
    // CR and LF each become a space, hence the two spaces before Bcc. A subject beyond ASCII
    // becomes an encoded word: the six UTF-8 bytes of the second one give the eight base64
    // characters RmzDvGdl.
    const Case cases[] = {
        {"Hi\r\nBcc: victim@example.com", "Subject: Hi  Bcc: victim@example.com\r\n"},
        {"Fl\xc3\xbcge", "Subject: =?UTF-8?B?RmzDvGdl?=\r\n"},
    };
    for (const Case& c : cases) {
        // Of the three recipients only the first reaches the To line: one starts with a hyphen,
        // the other holds two addresses in one entry.
        jl::share::MailMessage m{{"a@example.com", "-x@example.com", "b@example.com, c@evil"},
                                 QString::fromUtf8(c.subject),
                                 "body",
                                 false};
        const QByteArray mime = jl::share::mimeText(m, QDateTime::currentDateTime());
        EXPECT_TRUE(mime.contains(c.header)) << mime.constData();
        EXPECT_FALSE(mime.contains("\nBcc:"));
        EXPECT_TRUE(mime.contains("\r\nTo: a@example.com\r\n")) << "only plain addresses";
    }
}

// The lists are compared with their order, so moving a sharer fails here just as adding or
// removing one does.
TEST_F(MailShareTest, TheFixedFavouritesPerType) {
    using jl::share::ItemType;
    EXPECT_EQ(SharingServices::favoriteSharersForType(ItemType::Text),
              (QStringList{"MailSharer", "MicroblogSharer", "SocialSharer", "SMSFlightSharer"}));
    EXPECT_EQ(SharingServices::favoriteSharersForType(ItemType::URL),
              (QStringList{"MicroblogSharer", "SocialSharer", "ReadLaterSharer"}));
    EXPECT_EQ(SharingServices::favoriteSharersForType(ItemType::Image),
              (QStringList{"MailSharer", "SocialSharer", "CopySharer"}));
    EXPECT_EQ(SharingServices::favoriteSharersForType(ItemType::File), QStringList{"MailSharer"});
}

}  // namespace
