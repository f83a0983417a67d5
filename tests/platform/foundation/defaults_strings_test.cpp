#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "platform/foundation/deployment.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/strings.h"
#include "platform/foundation/urlencode.h"
#include "platform/foundation/userdefaults.h"
#include "support/outsidenumbers.h"

using namespace jl;

TEST(UserDefaults, TypedReadsAbsentValuesAndPersistence) {
    QTemporaryDir dir;
    const QString file = dir.filePath("defaults.ini");
    {
        UserDefaults d(file);
        EXPECT_EQ(d.integerForKey("SelectMapStyle"), 0);
        EXPECT_FALSE(d.boolForKey("CalendarSync"));
        EXPECT_EQ(d.stringForKey("APNSDeviceToken"), QString());
        EXPECT_FALSE(d.objectForKey("nothing").isValid());
        d.setInteger("SelectMapStyle", 3);
        d.setBool("CalendarSync", true);
        d.setString("APNSDeviceToken", "ab01");
        d.setDouble("ratio", 2.5);
        EXPECT_TRUE(d.synchronize());
    }
    UserDefaults again(file);
    EXPECT_EQ(again.integerForKey("SelectMapStyle"), 3);
    EXPECT_TRUE(again.boolForKey("CalendarSync"));
    EXPECT_EQ(again.stringForKey("APNSDeviceToken"), "ab01");
    EXPECT_DOUBLE_EQ(again.doubleForKey("ratio"), 2.5);
    again.removeObject("APNSDeviceToken");
    EXPECT_FALSE(again.hasKey("APNSDeviceToken"));
}

// The file is outside input: a number in it that no whole number holds reads as a
// missing one; any other as its whole part.
TEST(UserDefaults, AnIntegerNoWholeNumberHoldsReadsAsAMissingOne) {
    QTemporaryDir dir;
    const QString file = dir.filePath("defaults.ini");
    for (const jltest::OutsideNumber& n : jltest::kOutsideNumbers) {
        SCOPED_TRACE(n.text);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray("[General]\nlast_modified_time=") + n.text + "\n");
        }
        UserDefaults d(file);
        EXPECT_EQ(d.integerForKey("last_modified_time"), n.wholeFits ? qint64(n.value) : 0);
    }
}

namespace {
// The file's identity on disk: a rewrite replaces the file, so this changes.
ino_t inodeOf(const QString& file) {
    struct stat st {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_ino : 0;
}
}  // namespace

// Setting a key to the value it holds writes nothing; any other value, or the
// same text as another type, is still written.
TEST(UserDefaults, UnchangedValuesAreNotWrittenAgain) {
    QTemporaryDir dir;
    const QString file = dir.filePath("defaults.ini");
    {
        UserDefaults d(file);
        d.setString("DefaultNotification", "YES");
        d.setInteger("count", 4);
        EXPECT_TRUE(d.synchronize());
    }
    const ino_t written = inodeOf(file);
    ASSERT_NE(written, ino_t(0));
    {
        UserDefaults d(file);
        d.setString("DefaultNotification", "YES");
        EXPECT_TRUE(d.synchronize());
        EXPECT_EQ(inodeOf(file), written) << "an unchanged value rewrote the file";
        d.setString("DefaultNotification", "NO");
        d.setInteger("count", 5);
        EXPECT_TRUE(d.synchronize());
        EXPECT_NE(inodeOf(file), written);
        // Changed and changed back before a synchronize; text, then a number.
        d.setString("DefaultNotification", "YES");
        d.setString("DefaultNotification", "NO");
        d.setObject("flag", QVariant(QStringLiteral("1")));
        d.setObject("flag", QVariant(1));
        EXPECT_EQ(d.objectForKey("flag").metaType(), QMetaType::fromType<int>());
        EXPECT_TRUE(d.synchronize());
    }
    UserDefaults again(file);
    EXPECT_EQ(again.stringForKey("DefaultNotification"), "NO");
    EXPECT_EQ(again.integerForKey("count"), 5);
    EXPECT_EQ(again.integerForKey("flag"), 1);
}

// A defaults file larger than the store ever writes is not read: it is kept whole
// beside, never written over, and the store starts empty; one at the limit is read.
TEST(UserDefaults, AFileLargerThanTheLimitGoesAsideWhole) {
    const QByteArray head = "[General]\nSelectMapStyle=3\nnote=";
    for (const qint64 size : {UserDefaults::kMaxFileBytes, UserDefaults::kMaxFileBytes + 1}) {
        SCOPED_TRACE(size);
        QTemporaryDir dir;
        const QString file = dir.filePath("defaults.ini");
        const QByteArray bytes = head + QByteArray(size - head.size() - 1, 'x') + '\n';
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const bool read = size <= UserDefaults::kMaxFileBytes;
        {
            UserDefaults d(file);
            EXPECT_EQ(d.integerForKey("SelectMapStyle"), read ? 3 : 0);
            EXPECT_EQ(d.hasKey("note"), read);
            d.removeObject("note");  // what is written next stays under the limit
            d.setString("DefaultNotification", "NO");
            EXPECT_TRUE(d.synchronize());
        }
        EXPECT_EQ(UserDefaults(file).stringForKey("DefaultNotification"), "NO");
        const QStringList aside = QDir(dir.path()).entryList({"defaults.ini.too-large-*"});
        ASSERT_EQ(aside.size(), read ? 0 : 1);
        if (!read) {
            QFile kept(dir.filePath(aside.first()));
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_TRUE(kept.readAll() == bytes) << "the file set aside is not the user's";
        }
    }
}

// The deployment settings file (--config) as a person writes it: every value reads
// as written, and a value of several items without quotes (the INI reader makes a
// list of it) reads as its items, never as nothing.
TEST(Deployment, AFileReadsEachValueAsWrittenAndAListAsItsItems) {
    QTemporaryDir dir;
    const QString file = dir.filePath("deployment.ini");
    struct Case {
        const char* ini;
        const char* key;
        const char* value;
    } cases[] = {
        {"[standin]\nport=8089\n", "standin/port", "8089"},
        {"[network]\nplain_http_hosts=\"127.0.0.1,localhost\"\n", "network/plain_http_hosts",
         "127.0.0.1,localhost"},
        {"[network]\nplain_http_hosts=127.0.0.1,localhost\n", "network/plain_http_hosts",
         "127.0.0.1, localhost"},
        {"[share]\nmessage=Hello, world\n", "share/message", "Hello, world"},
        {"[alerts]\nscheme=https,\n", "alerts/scheme", "https, "},
    };
    Deployment& d = Deployment::shared();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.ini);
        f.close();
        d.reset();
        ASSERT_TRUE(d.load(file));
        EXPECT_EQ(d.value(c.key), c.value);
    }
    // The hosts listed without quotes are the hosts plain http may reach.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[network]\nplain_http_hosts=127.0.0.1,localhost,plain.example\n");
    f.close();
    d.reset();
    ASSERT_TRUE(d.load(file));
    EXPECT_TRUE(d.plainHttpAllowed("plain.example"));
    EXPECT_TRUE(d.plainHttpAllowed("localhost"));
    d.reset();
}

// A settings file larger than a deployment's ever is refused whole, and says why;
// one at the limit is read.
TEST(Deployment, AFileLargerThanTheLimitIsRefusedWhole) {
    QTemporaryDir dir;
    const QString file = dir.filePath("deployment.ini");
    const QByteArray head = "[standin]\nport=9000\n[share]\nmessage=";
    for (const qint64 size : {Deployment::kMaxFileBytes, Deployment::kMaxFileBytes + 1}) {
        SCOPED_TRACE(size);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(head + QByteArray(size - head.size() - 1, 'x') + '\n');
        f.close();
        ASSERT_EQ(QFileInfo(file).size(), size);
        Deployment& d = Deployment::shared();
        d.reset();
        QString why;
        const bool read = size <= Deployment::kMaxFileBytes;
        EXPECT_EQ(d.load(file, &why), read);
        EXPECT_EQ(d.value("standin/port"), read ? "9000" : "8089");
        EXPECT_EQ(why, read ? "" : "larger than 1024 KiB");
        d.reset();
    }
}

TEST(StringTable, LookupMissingKeyFormatsAndKeysMode) {
    auto& table = StringTable::shared();
    const bool keys = table.keysMode();
    table.setKeysMode(false);
    table.setEntries({{"NoFlightsFound", "No flights found."},
                      {"DelayedFormat1", "%d hr %d min late"},
                      {"Positional", "%2$@ before %1$@"},
                      {"Percent", "%.1f%% done"}});
    EXPECT_EQ(table.text("NoFlightsFound"), "No flights found.");
    EXPECT_EQ(table.text("UnknownKey"), "UnknownKey");
    EXPECT_EQ(trf("DelayedFormat1", 1, 15), "1 hr 15 min late");
    EXPECT_EQ(trf("Positional", QString("A"), QString("B")), "B before A");
    EXPECT_EQ(trf("Percent", 42.26), "42.3% done");

    table.setKeysMode(true);
    EXPECT_EQ(table.text("NoFlightsFound"), "NoFlightsFound");
    EXPECT_EQ(trf("DelayedFormat1", 1, 15), "DelayedFormat1 1 15");
    table.setKeysMode(keys);
    table.load(jl::Paths::inBundle(QStringLiteral("en.strings")));
}

TEST(UrlEncoding, ValuesEncodeOnTheirOwnAndCodesStayTheSame) {
    const std::pair<QString, QString> cases[] = {
        {"AA", "AA"},
        {"0123", "0123"},
        {"2026-12-14", "2026-12-14"},
        {"12#", "12%23"},
        {"1&x=y", "1%26x%3Dy"},
        {"a b+c/d", "a%20b%2Bc%2Fd"},
        {"Zürich", "Z%C3%BCrich"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(percentEncode(in), out) << in.toStdString();
}
