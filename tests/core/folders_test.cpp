// The application's folders and files: the owner's alone, regular files only,
// never through a link, written through a new file and a rename.
#include <linux/magic.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <iostream>

#include "core/datafolder.h"
#include "core/recents.h"
#include "core/storefixture.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/privatefiles.h"
#include "platform/foundation/userdefaults.h"
#include "platform/system/secretstore.h"
#include "platform/ui/image.h"

namespace {

using namespace jl;

int modeOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 07777);
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class Folders : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        oldMask_ = ::umask(022);
        data = dir.filePath("data");
        caches = dir.filePath("cache");
        Paths::setDocuments(data);
        Paths::setCaches(caches);
        UserDefaults::setStandardPath(data + "/defaults.ini");
        SecretStore::shared().setBackend(SecretStore::Backend::File);
        victim = dir.filePath("victim");
        writeBytes(victim, "someone else's file");
    }
    void TearDown() override {
        ::umask(oldMask_);
        UserDefaults::setStandardPath({});
        SecretStore::shared().setBackend(SecretStore::Backend::Automatic);
        SecretStore::shared().takeProblems();
        StoreTest::TearDown();
    }
    QString data, caches, victim;
    mode_t oldMask_ = 0;
};

TEST_F(Folders, UnderAWideUmaskEveryFolderAndFileIsTheOwnersAlone) {
    LocalStore store;
    start(store);
    ASSERT_TRUE(store.staticdatabase());
    UserDefaults::standard().setString("k", "v");
    UserDefaults::standard().synchronize();
    ASSERT_EQ(SecretStore::shared().add({"h", "h", "n", 1}, "secret"), SecretStore::Result::Ok);
    ASSERT_FALSE(ui::drawingAt("clock.svg", QSize(20, 20)).isNull());

    struct Case {
        QString path;
        int mode;
    } cases[] = {
        {data, 0700},
        {data + "/fh.sql", 0600},
        {data + "/staticdb.sql", 0600},
        {data + "/defaults.ini", 0600},
        {data + "/secrets.json", 0600},
        {caches, 0700},
        {caches + "/images", 0700},
        {caches + "/images/clock-20x20@1x.pixels", 0600},
    };
    for (const auto& c : cases)
        EXPECT_EQ(modeOf(c.path), c.mode)
            << qPrintable(c.path) << " is " << std::oct << modeOf(c.path);
    store.close();
}

TEST_F(Folders, ALinkOrAFifoAtAFilesNameIsNeverFollowedNorWaitedFor) {
    // Each: what is planted where, then the step that reads or writes that name.
    // A FIFO would block a plain open for good; a link would be written through.
    const QString pixels = caches + "/images/clock-20x20@1x.pixels";
    ASSERT_TRUE(files::ensurePrivateFolder(caches + "/images"));
    ASSERT_TRUE(files::ensurePrivateFolder(data));
    auto fifo = [](const QString& p) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0600), 0) << qPrintable(p);
    };
    auto link = [this](const QString& p) { ASSERT_TRUE(QFile::link(victim, p)) << qPrintable(p); };
    auto render = [] { EXPECT_FALSE(ui::drawingAt("clock.svg", QSize(20, 20)).isNull()); };
    auto startStore = [] {
        LocalStore store;
        start(store);
        EXPECT_TRUE(store.database());
        EXPECT_TRUE(store.staticdatabase());
        store.close();
    };
    auto defaults = [] {
        UserDefaults d(Paths::documents() + "/defaults.ini");
        d.setString("k", "v");
        EXPECT_TRUE(d.synchronize());
    };
    auto secret = [] {
        EXPECT_EQ(SecretStore::shared().add({"h", "h", "n", 1}, "v"), SecretStore::Result::Ok);
    };
    struct Case {
        const char* what;
        QString path;
        std::function<void(const QString&)> plant;
        std::function<void()> step;
    } cases[] = {
        {"fifo cache file", pixels, fifo, render},
        {"linked cache file", pixels, link, render},
        {"linked temporary cache file", pixels + ".part", link, render},
        {"fifo reference copy", data + "/staticdb.sql", fifo, startStore},
        {"linked reference copy", data + "/staticdb.sql", link, startStore},
        {"linked user database", data + "/fh.sql", link, startStore},
        {"fifo settings", data + "/defaults.ini", fifo, defaults},
        {"linked settings", data + "/defaults.ini", link, defaults},
        {"fifo secrets", data + "/secrets.json", fifo, secret},
        {"linked secrets", data + "/secrets.json", link, secret},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(c.path);
        QFile::remove(pixels);
        c.plant(c.path);
        c.step();
        EXPECT_EQ(bytesOf(victim), "someone else's file");
        // The name itself now holds a file of ours (or nothing), not the link.
        if (!c.path.endsWith(".part")) {
            EXPECT_FALSE(QFileInfo(c.path).isSymLink()) << "the link is still used";
        }
        for (const QString& f : QDir(data).entryList({"*.damaged-*", "*.not-a-file-*"}))
            QFile::remove(data + "/" + f);
        QFile::remove(c.path);
    }
}

TEST_F(Folders, ADamagedSecretFileIsKeptAsideAndReportedNeverOverwritten) {
    ASSERT_TRUE(files::ensurePrivateFolder(data));
    const QString file = data + "/secrets.json";
    const SecretItem item{"h", "h", "n", 1};
    for (const QByteArray& damaged : {QByteArray("{\"jetlore:a|b|1|x\":\"tok"), QByteArray("[1,2]"),
                                      QByteArray("{\"jetlore:a|b|1|x\":5}")}) {
        SCOPED_TRACE(damaged.toStdString());
        writeBytes(file, damaged);
        SecretStore::Result r = SecretStore::Result::Ok;
        EXPECT_FALSE(SecretStore::shared().find(item, &r));
        EXPECT_EQ(r, SecretStore::Result::Failed) << "not read as \"no tokens\"";
        const QStringList aside = QDir(data).entryList({"secrets.json.damaged-*"});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(bytesOf(data + "/" + aside.first()), damaged);
        EXPECT_EQ(SecretStore::shared().takeProblems().size(), 1);
        // The next write makes a new file beside the kept one.
        EXPECT_EQ(SecretStore::shared().add(item, "v"), SecretStore::Result::Ok);
        EXPECT_EQ(SecretStore::shared().find(item).value_or(""), "v");
        EXPECT_EQ(bytesOf(data + "/" + aside.first()), damaged);
        QFile::remove(data + "/" + aside.first());
    }
}

TEST_F(Folders, ReadingTakesOnlyRegularFilesWithinTheirCap) {
    ASSERT_TRUE(files::ensurePrivateFolder(data));
    writeBytes(data + "/small", "12345");
    ASSERT_EQ(::mkfifo(QFile::encodeName(data + "/fifo").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(data + "/small", data + "/link"));
    struct Case {
        const char* name;
        qint64 cap;
        files::ReadStatus status;
    } cases[] = {
        {"small", 5, files::ReadStatus::Ok},        {"small", 4, files::ReadStatus::TooLarge},
        {"fifo", 5, files::ReadStatus::NotRegular}, {"link", 5, files::ReadStatus::NotRegular},
        {"", 5, files::ReadStatus::NotRegular},     {"none", 5, files::ReadStatus::Missing},
    };
    for (const auto& c : cases)
        EXPECT_EQ(files::readRegularFile(data + "/" + c.name, c.cap).status, c.status) << c.name;
    EXPECT_FALSE(files::ensurePrivateFolder(data + "/link")) << "a link is no folder of ours";
}

// A file written in parts holds them in order, empty parts left out; nothing shows
// at the name until the commit, and a cancelled one leaves nothing behind.
TEST_F(Folders, AnAtomicFileWrittenInPartsHoldsThemInOrder) {
    ASSERT_TRUE(files::ensurePrivateFolder(data));
    const QString path = data + "/parts";
    const QByteArray big(3 * 1024 * 1024 + 17, 'r');
    {
        files::AtomicFile out(path);
        ASSERT_TRUE(out.open());
        ASSERT_TRUE(out.write({QByteArrayView("head"), QByteArrayView(), QByteArrayView(big),
                               QByteArrayView("tail")}));
        EXPECT_FALSE(QFile::exists(path)) << "shown before the commit";
        ASSERT_TRUE(out.commit());
    }
    EXPECT_EQ(bytesOf(path), "head" + big + "tail");
    EXPECT_EQ(modeOf(path), 0600);
    {
        files::AtomicFile out(data + "/cancelled");
        ASSERT_TRUE(out.open());
        ASSERT_TRUE(out.write({QByteArrayView("x")}));
    }
    EXPECT_EQ(QDir(data).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(',')), "parts")
        << "a cancelled file leaves its temporary behind";
}

// A batch of more files than the process may hold open at once is placed whole: it
// keeps a bounded number of its files open, also while it waits for the disk.
TEST_F(Folders, ABatchBeyondTheOpenFileLimitPlacesEveryFile) {
    constexpr int kFiles = 1000;
    ASSERT_TRUE(files::ensurePrivateFolder(data));
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    low.rlim_cur = std::min<rlim_t>(old.rlim_cur, 400);
    files::AtomicBatch batch;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    int added = 0;
    for (int i = 0; i < kFiles; ++i)
        added += batch.add(data + QStringLiteral("/f%1").arg(i), QByteArray::number(i)) ? 1 : 0;
    const QStringList placed = batch.commit();
    ::setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_EQ(added, kFiles);
    EXPECT_EQ(placed.size(), kFiles) << qPrintable(batch.errorString());
    for (int i : {0, 255, 256, 999})
        EXPECT_EQ(bytesOf(data + QStringLiteral("/f%1").arg(i)), QByteArray::number(i));
}

// A batch whose files are made before their bytes: a file made and never given its
// bytes is not put in place (its target keeps what it held, a new one is not
// made) and leaves no temporary behind, nor does a batch that is not committed;
// the files written are placed whole, in whatever order they were written.
TEST_F(Folders, ABatchPlacesOnlyTheFilesGivenTheirBytes) {
    const QString folder = data + "/batch";
    ASSERT_TRUE(files::ensurePrivateFolder(folder));
    for (const char* name : {"a", "b", "c"})
        writeBytes(folder + "/" + name, QByteArray("old ") + name);
    const auto names = [&] {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(',');
    };
    {
        files::AtomicBatch batch;
        const int a = batch.open(folder + "/a"), b = batch.open(folder + "/b"),
                  c = batch.open(folder + "/c"), d = batch.open(folder + "/d");
        ASSERT_TRUE(a >= 0 && b >= 0 && c >= 0 && d >= 0);
        EXPECT_TRUE(batch.write(c, "new c"));
        EXPECT_TRUE(batch.write(a, "new a"));
        EXPECT_FALSE(batch.write(a, "again")) << "a file is given its bytes once";
        EXPECT_EQ(batch.size(), 2);
        const QStringList placed = batch.commit();
        EXPECT_EQ(placed, QStringList({folder + "/a", folder + "/c"}));
    }
    EXPECT_EQ(bytesOf(folder + "/a"), "new a");
    EXPECT_EQ(bytesOf(folder + "/b"), "old b") << "a file never written replaced its target";
    EXPECT_EQ(bytesOf(folder + "/c"), "new c");
    EXPECT_EQ(names(), "a,b,c") << "a file never written was placed, or a temporary is left";
    {
        files::AtomicBatch batch;
        ASSERT_GE(batch.open(folder + "/e"), 0);
        ASSERT_TRUE(batch.write(batch.open(folder + "/a"), "newer a"));
    }
    EXPECT_EQ(names(), "a,b,c") << "a batch not committed left a temporary";
    EXPECT_EQ(bytesOf(folder + "/a"), "new a");
}

// A batch of files is made durable by its folder's synchronisation alone only on
// a filesystem whose journal carries the files' metadata with it: ext4 without a
// journal, or whose journal the system does not name, has each file synchronised.
TEST(DurableFiles, AFolderSyncCarriesTheFilesOnlyWithAJournal) {
    const struct {
        unsigned long type;
        const char* journalTask;
        bool carries;
    } cases[] = {
        {EXT4_SUPER_MAGIC, "812", true}, {EXT4_SUPER_MAGIC, "<none>", false},
        {EXT4_SUPER_MAGIC, "", false},   {XFS_SUPER_MAGIC, "", true},
        {TMPFS_MAGIC, "", true},         {BTRFS_SUPER_MAGIC, "", false},
        {NFS_SUPER_MAGIC, "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(files::syncCarriesFiles(c.type, c.journalTask), c.carries)
            << std::hex << c.type << " " << c.journalTask;
}

// What lies in a folder: each entry's name, mode, owner and bytes.
QStringList snapshot(const QString& dir) {
    QStringList out;
    for (const QFileInfo& e : QDir(dir).entryInfoList(
             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name))
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(e.fileName())
                   .arg(modeOf(e.filePath()), 0, 8)
                   .arg(e.ownerId())
                   .arg(QString::fromLatin1(bytesOf(e.filePath()).toHex()));
    return out;
}

// A documents or caches folder that another user owns, or that others may write
// in, is refused: nothing in it is read or written, the session runs in a
// private folder of its own and the store on the templates, and the start says
// which folder and why. A folder of the user's own that others may only read is
// taken and made private.
TEST_F(Folders, AFolderOfAnotherUserOrOpenToOthersIsRefusedAndLeftAsItIs) {
    useKeys();
    const passwd* nobody = ::getpwnam("nobody");
    struct Case {
        const char* name;
        bool documents;  // else the caches folder
        int mode;
        bool otherOwner;
        const char* reason;  // empty: taken
    };
    const Case cases[] = {
        {"documents of another user", true, 0755, true, "it belongs to another user"},
        {"documents open to everyone", true, 0777, false, "other users may write in it"},
        {"documents open to the group", true, 0770, false, "other users may write in it"},
        {"caches of another user", false, 0700, true, "it belongs to another user"},
        {"caches open to everyone", false, 01777, false, "other users may write in it"},
        {"documents others may read", true, 0755, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherOwner && (::geteuid() != 0 || !nobody)) {
            std::cerr << "skipped (giving a folder to another user needs root): " << c.name << "\n";
            continue;
        }
        const QString folder = dir.filePath(QStringLiteral("planted-%1").arg(&c - cases));
        ASSERT_TRUE(QDir().mkpath(folder));
        // What the other user put there: settings, tokens, a database.
        writeBytes(folder + "/defaults.ini", "[General]\nCalendarSync=true\n");
        writeBytes(folder + "/secrets.json", "{\"jetlore:h|h|n|1\":\"their token\"}");
        if (*c.reason) writeBytes(folder + "/fh.sql", "not a database of yours");
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), mode_t(c.mode)), 0);
        if (c.otherOwner) {
            ASSERT_EQ(
                ::chown(QFile::encodeName(folder).constData(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        const QStringList before = snapshot(folder);
        if (c.documents)
            Paths::setDocuments(folder);
        else
            Paths::setCaches(folder);

        LocalStore store;
        start(store);
        ASSERT_TRUE(store.database());
        RecentLists(store).saveRecentAirport("Kennedy", "JFK", "New York", "United States");
        ASSERT_TRUE(store.staticdatabase());
        ASSERT_FALSE(ui::drawingAt("clock.svg", QSize(20, 20)).isNull());
        SecretStore::Result found = SecretStore::Result::Ok;
        const auto token = SecretStore::shared().find({"h", "h", "n", 1}, &found);
        const auto& problems = store.dataFolder().problems();
        if (!*c.reason) {
            EXPECT_TRUE(problems.isEmpty());
            EXPECT_EQ(Paths::documents(), folder);
            EXPECT_EQ(modeOf(folder), 0700);
        } else {
            ASSERT_EQ(problems.size(), 1);
            EXPECT_EQ(problems[0].kind, c.documents
                                            ? DataFolder::Problem::Kind::DataFolderNotPrivate
                                            : DataFolder::Problem::Kind::CachesFolderNotPrivate);
            EXPECT_EQ(problems[0].path, folder);
            EXPECT_EQ(problems[0].detail, c.reason);
            EXPECT_TRUE(DataFolder::describe(problems[0]).contains(folder));
            EXPECT_EQ(DataFolder::alertText(problems[0]),
                      QString(c.documents ? "DataFolderNotPrivate " : "CachesFolderNotPrivate ") +
                          folder);
            EXPECT_NE(c.documents ? Paths::documents() : Paths::caches(), folder);
            EXPECT_EQ(snapshot(folder), before) << "the folder was changed";
            if (c.documents) {
                EXPECT_FALSE(store.dataFolder().isWritable());
                EXPECT_FALSE(token.has_value()) << "their token was read";
                EXPECT_EQ(modeOf(Paths::documents()), 0700);
            }
        }
        store.close();
        Paths::setDocuments(data);
        Paths::setCaches(caches);
    }
}

// The folders the application makes, up to its own, are the user's alone
// (the data and caches homes a fresh account does not have yet).
TEST_F(Folders, TheFoldersMadeAboveTheApplicationsOwnArePrivate) {
    const QString home = dir.filePath("home");
    Paths::setDocuments(home + "/.local/share/jetlore");
    Paths::setCaches(home + "/.cache/jetlore");
    ASSERT_EQ(Paths::documents(), home + "/.local/share/jetlore");
    ASSERT_EQ(Paths::caches(), home + "/.cache/jetlore");
    for (const char* made :
         {"", "/.local", "/.local/share", "/.local/share/jetlore", "/.cache", "/.cache/jetlore"})
        EXPECT_EQ(modeOf(home + made), 0700) << made << " is " << std::oct << modeOf(home + made);
    Paths::setDocuments(data);
    Paths::setCaches(caches);
}

}  // namespace
