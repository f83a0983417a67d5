#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "core/datafolder.h"
#include "core/recents.h"
#include "core/storefixture.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/device.h"
#include "platform/foundation/runloop.h"
#include "platform/ui/alertview.h"
#include "platform/ui/window.h"
#include "shell/appdelegate.h"
#include "support/testsupport.h"

namespace {

using jl::DataFolder;
using jl::LocalStore;

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class DataFolderTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        pinNow(QDateTime(QDate(2011, 6, 15), QTime(12, 30, 5), Qt::UTC));
        useKeys();
    }
    QString docs() const { return jl::Paths::documents(); }
    QString templateOf(const char* name) const { return jl::Paths::inBundle(QLatin1String(name)); }
};

TEST_F(DataFolderTest, ADamagedUserDatabaseIsMovedAsideAndReplaced) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The first page of a real database with the rest cut off, and plain junk.
    const QByteArray realStart = readFile(templateOf("fh.sql")).left(1024);
    const Case cases[] = {
        {"junk", QByteArray(5000, 'x')},
        {"cut short", realStart},
        {"empty header", QByteArray("SQLite format 3\0", 16) + QByteArray(200, '\0')}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(docs()).removeRecursively();
        QDir().mkpath(docs());
        writeFile(LocalStore::userDatabasePath(), c.bytes);
        // Junk where a journal would lie: SQLite, given its chance first, finds no
        // journal's header in it and drops it, so nothing of it is left to move.
        writeFile(LocalStore::userDatabasePath() + "-journal", "journal of the damaged file");
        // A file set aside by an earlier start at the same second stays as it is.
        const QString earlier = LocalStore::userDatabasePath() + ".damaged-20110615-123005";
        writeFile(earlier, "earlier");

        LocalStore store;
        start(store);
        ASSERT_EQ(store.dataFolder().problems().size(), 1);
        const DataFolder::Problem p = store.dataFolder().problems().first();
        EXPECT_EQ(p.kind, DataFolder::Problem::Kind::UserDatabaseMovedAside);
        EXPECT_EQ(p.path, earlier + "-2");
        EXPECT_EQ(readFile(p.path), c.bytes) << "moved, not deleted";
        EXPECT_FALSE(QFileInfo::exists(p.path + "-journal"));
        EXPECT_FALSE(QFileInfo::exists(LocalStore::userDatabasePath() + "-journal"));
        EXPECT_EQ(readFile(earlier), "earlier");
        EXPECT_TRUE(DataFolder::isSound(LocalStore::userDatabasePath()));
        EXPECT_TRUE(jl::sql::hasTable(store.database(), "history"));
        // The alert says where the old file went, in full.
        EXPECT_EQ(DataFolder::alertText(p), "UserDatabaseMovedAside " + p.path);
        store.close();

        // The next start finds a sound database: nothing more to tell.
        LocalStore again;
        start(again);
        EXPECT_TRUE(again.dataFolder().problems().isEmpty());
    }
}

TEST_F(DataFolderTest, TheReferenceCopyIsAlwaysTheTemplates) {
    const QByteArray original = readFile(templateOf("staticdb.sql"));
    ASSERT_FALSE(original.isEmpty());
    QByteArray stale = original;
    stale[stale.size() / 2] = char(stale[stale.size() / 2] ^ 0x5a);  // one byte of another version
    struct Case {
        const char* name;
        std::optional<QByteArray> copy;  // none: no copy
    };
    const Case cases[] = {{"missing", std::nullopt},
                          {"junk", QByteArray(4096, 'j')},
                          {"cut short", original.left(original.size() / 3)},
                          {"another version", stale},
                          {"the template's", original}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(LocalStore::referenceDatabasePath());
        if (c.copy) writeFile(LocalStore::referenceDatabasePath(), *c.copy);
        LocalStore store;
        start(store);
        EXPECT_TRUE(store.dataFolder().problems().isEmpty()) << "a fresh copy is nothing to tell";
        // The first use opens it, the copy made afresh first when it is not the template's.
        EXPECT_GT(countRows(store.staticdatabase(), "select count(*) from allairportsdata"), 5000);
        EXPECT_EQ(readFile(LocalStore::referenceDatabasePath()), original);
    }
}

TEST_F(DataFolderTest, TheReferenceDatabaseOpensOnceWhicheverThreadUsesItFirst) {
    writeFile(LocalStore::referenceDatabasePath(), QByteArray(4096, 'j'));
    LocalStore store;
    start(store);
    std::vector<sqlite3*> handles(4, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < handles.size(); ++i)
        threads.emplace_back([&store, &handles, i] { handles[i] = store.staticdatabase(); });
    for (auto& t : threads) t.join();
    ASSERT_NE(handles[0], nullptr);
    for (sqlite3* h : handles) EXPECT_EQ(h, handles[0]);
    EXPECT_EQ(readFile(LocalStore::referenceDatabasePath()), readFile(templateOf("staticdb.sql")));
    EXPECT_GT(countRows(handles[0], "select count(*) from allairportsdata"), 5000);
    // Opened afresh after the next start.
    store.initializeDatabase();
    EXPECT_GT(countRows(store.staticdatabase(), "select count(*) from allairportsdata"), 5000);
}

// Checked ahead on a worker: the damaged copy is made afresh without a first use,
// and a first use after it takes what the worker opened (nothing is checked or
// copied again); a first use while the worker checks waits for it.
TEST_F(DataFolderTest, TheReferenceDatabaseIsCheckedAheadOnAWorker) {
    const QByteArray original = readFile(templateOf("staticdb.sql"));
    writeFile(LocalStore::referenceDatabasePath(), QByteArray(4096, 'j'));
    LocalStore store;
    start(store);
    EXPECT_FALSE(store.referenceOpen());
    store.openReferenceAhead();
    ASSERT_TRUE(jl::runMainLoopUntil([&] { return store.referenceOpen(); }, 10));
    EXPECT_EQ(readFile(LocalStore::referenceDatabasePath()), original);
    ASSERT_TRUE(QFile::remove(LocalStore::referenceDatabasePath()));
    sqlite3* opened = store.staticdatabase();
    ASSERT_NE(opened, nullptr);
    EXPECT_GT(countRows(opened, "select count(*) from allairportsdata"), 5000);
    EXPECT_FALSE(QFileInfo::exists(LocalStore::referenceDatabasePath())) << "checked again";

    // The next start: a first use at once, while the worker may be checking.
    writeFile(LocalStore::referenceDatabasePath(), original.left(original.size() / 3));
    store.initializeDatabase();
    EXPECT_FALSE(store.referenceOpen());
    store.openReferenceAhead();
    sqlite3* first = store.staticdatabase();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(store.referenceOpen());
    EXPECT_GT(countRows(first, "select count(*) from allairportsdata"), 5000);
    EXPECT_EQ(readFile(LocalStore::referenceDatabasePath()), original);
    store.openReferenceAhead();  // open already: nothing to do
    EXPECT_EQ(store.staticdatabase(), first);
}

TEST_F(DataFolderTest, AFolderThatCannotBeWrittenRunsReadOnlyInMemory) {
    // Documents below a plain file: the folder can neither be made nor written,
    // whoever runs the test.
    const QString blocker = dir_.filePath("blocker");
    writeFile(blocker, "a file, not a folder");
    jl::Paths::setDocuments(blocker + "/documents");

    LocalStore store;
    start(store);
    ASSERT_EQ(store.dataFolder().problems().size(), 1);
    EXPECT_EQ(store.dataFolder().problems().first().kind, DataFolder::Problem::Kind::ReadOnly);
    EXPECT_FALSE(store.dataFolder().isWritable());
    EXPECT_EQ(DataFolder::alertText(store.dataFolder().problems().first()),
              "DataFolderReadOnly " + QDir::toNativeSeparators(blocker + "/documents"));
    ASSERT_NE(store.staticdatabase(), nullptr) << "the template is read in place";
    EXPECT_GT(countRows(store.staticdatabase(), "select count(*) from allairportsdata"), 5000);
    ASSERT_NE(store.database(), nullptr);
    // The session still writes (in memory), and nothing reaches the disk.
    jl::RecentLists(store).saveRecentAirport("Kennedy", "JFK", "New York", "United States");
    EXPECT_EQ(countRows(store.database(), "select count(*) from recentairports"), 1);
    EXPECT_EQ(readFile(blocker), "a file, not a folder");
}

TEST_F(DataFolderTest, SameContentMeansEveryByte) {
    QByteArray bytes(300 * 1024 + 7, '\0');
    for (int i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 31 + i / 251);
    const QString a = dir_.filePath("a"), b = dir_.filePath("b");
    writeFile(a, bytes);
    writeFile(b, bytes);
    EXPECT_TRUE(DataFolder::sameContent(a, b));
    for (const qsizetype at : {qsizetype(0), bytes.size() / 2, bytes.size() - 1}) {
        SCOPED_TRACE(at);
        QByteArray other = bytes;
        other[at] = char(other[at] ^ 1);
        writeFile(b, other);
        EXPECT_FALSE(DataFolder::sameContent(a, b));
    }
    writeFile(b, bytes.left(bytes.size() - 1));
    EXPECT_FALSE(DataFolder::sameContent(a, b)) << "one byte short";
    writeFile(a, QByteArray());
    writeFile(b, QByteArray());
    EXPECT_TRUE(DataFolder::sameContent(a, b)) << "two empty files";
    EXPECT_FALSE(DataFolder::sameContent(a, dir_.filePath("missing")));
}

TEST_F(DataFolderTest, WritableFoldersAreTheOnesAFileCanBeMadeIn) {
    const QString plain = dir_.filePath("plain");
    writeFile(plain, "x");
    EXPECT_TRUE(DataFolder::canWriteIn(dir_.filePath("new/folder"))) << "made when missing";
    EXPECT_FALSE(DataFolder::canWriteIn(plain + "/sub"));
    if (geteuid() != 0) {  // permissions do not bind the superuser
        const QString locked = dir_.filePath("locked");
        QDir().mkpath(locked);
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_FALSE(DataFolder::canWriteIn(locked));
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

TEST_F(DataFolderTest, TheStartTellsOnceOnStderrAndInAnAlert) {
    QDir().mkpath(docs());
    writeFile(LocalStore::userDatabasePath(), QByteArray(3000, 'z'));
    jl::ui::AlertView::dismissAll();
    {
        jl::ui::Window window(jl::ui::Window::phoneSize());
        jl::AppDelegate_iPhone delegate;
        delegate.setWindow(&window);
        testing::internal::CaptureStderr();
        delegate.didFinishLaunchingWithOptions({});
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("jetlore: the user database fh.sql"), std::string::npos) << err;
        EXPECT_NE(err.find("fh.sql.damaged-20110615-123005"), std::string::npos) << err;
        QStringList messages;
        for (auto* a : jl::ui::AlertView::visibleAlerts()) messages << a->message();
        EXPECT_EQ(messages, QStringList{"UserDatabaseMovedAside " + docs() +
                                        "/fh.sql.damaged-20110615-123005"});
        // No trips: the search form slides up once the window shows; the box stays
        // over it, where the user sees it.
        ASSERT_TRUE(jl::runMainLoopUntil([&] { return window.hasPainted(); }, 5));
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        ASSERT_EQ(jl::ui::AlertView::visibleAlerts().size(), 1);
        QWidget* box = jl::ui::AlertView::visibleAlerts().first()->overlay();
        QWidget* hit = window.childAt(box->mapTo(&window, box->rect().center()));
        EXPECT_TRUE(hit && box->isAncestorOf(hit)) << "the alert is under another screen";
        jl::ui::AlertView::dismissAll();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    {
        jl::ui::Window window(jl::ui::Window::phoneSize());
        jl::AppDelegate_iPhone delegate;
        delegate.setWindow(&window);
        delegate.didFinishLaunchingWithOptions({});
        EXPECT_TRUE(jl::ui::AlertView::visibleAlerts().isEmpty()) << "told once";
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A data folder others may write in is refused by both families' start: on
// stderr and in an alert over the first screen, which names the folder.
TEST_F(DataFolderTest, ARefusedDataFolderIsToldOnStderrAndInAnAlertByBothFamilies) {
    const QString open = dir_.filePath("open to all");
    QDir().mkpath(open);
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
    jl::Paths::setDocuments(open);
    for (const bool tablet : {false, true}) {
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        jl::DeviceProfile::current().family =
            tablet ? jl::DeviceFamily::Tablet : jl::DeviceFamily::Phone;
        jl::ui::AlertView::dismissAll();
        {
            jl::ui::Window window(tablet ? jl::ui::Window::tabletSize(false)
                                         : jl::ui::Window::phoneSize());
            std::unique_ptr<jl::AppDelegate> delegate;
            if (tablet)
                delegate = std::make_unique<jl::AppDelegate_iPad>();
            else
                delegate = std::make_unique<jl::AppDelegate_iPhone>();
            delegate->setWindow(&window);
            testing::internal::CaptureStderr();
            delegate->didFinishLaunchingWithOptions({});
            const std::string err = testing::internal::GetCapturedStderr();
            EXPECT_NE(err.find("jetlore: the data folder " + open.toStdString() +
                               " is not used (other users may write in it)"),
                      std::string::npos)
                << err;
            QStringList messages;
            for (auto* a : jl::ui::AlertView::visibleAlerts()) messages << a->message();
            EXPECT_TRUE(messages.contains("DataFolderNotPrivate " + open))
                << messages.join(" | ").toStdString();
            EXPECT_TRUE(QDir(open).isEmpty()) << "written into the refused folder";
            jl::ui::AlertView::dismissAll();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace

namespace {

// A database another program holds locked is not judged, let alone moved.
TEST_F(DataFolderTest, ALockedUserDatabaseIsLeftWhereItIs) {
    {
        LocalStore first;
        start(first);
    }
    jl::sql::Connection other = jl::sql::Connection::open(LocalStore::userDatabasePath());
    ASSERT_TRUE(jl::sql::execScript(other.handle(), "BEGIN EXCLUSIVE; DELETE FROM history;"));
    EXPECT_EQ(DataFolder::health(LocalStore::userDatabasePath()), DataFolder::Health::Busy);
    LocalStore store;
    store.createEditableCopyOfDatabaseIfNeeded();
    EXPECT_TRUE(store.dataFolder().problems().isEmpty());
    EXPECT_EQ(QDir(docs()).entryList({"*damaged*"}), QStringList());
    jl::sql::execScript(other.handle(), "ROLLBACK;");
    EXPECT_EQ(DataFolder::health(LocalStore::userDatabasePath()), DataFolder::Health::Sound);
}

// A start after a kill in the middle of a write finds the journal that write left
// beside a file already holding some of its changes: SQLite rolls it back, and
// the database, as it was before the write, stays where it is. A journal that
// cannot be applied (a folder in its place) keeps the file where it is too: the
// run is read-only and says so.
TEST_F(DataFolderTest, AJournalAKilledWriteLeftIsRolledBackNotMovedAside) {
    const QString user = LocalStore::userDatabasePath();
    const auto fill = [] {
        LocalStore first;
        start(first);
        ASSERT_TRUE(jl::sql::execScript(first.database(),
                                        "CREATE TABLE filler(b BLOB);"
                                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                        "FROM n WHERE i < 300) "
                                        "INSERT INTO filler SELECT randomblob(2000) FROM n;"));
    };
    fill();
    const QString killed = dir_.filePath(QStringLiteral("killed"));
    ASSERT_NO_FATAL_FAILURE(leaveAsAKilledWriter(
        user, "DELETE FROM filler; INSERT INTO filler SELECT randomblob(3000) FROM filler;",
        killed));
    ASSERT_TRUE(QFile::remove(user));
    ASSERT_TRUE(QFile::copy(killed + "/fh.sql", user));
    ASSERT_TRUE(QFile::copy(killed + "/fh.sql-journal", user + "-journal"));
    {
        // Read without its journal, the file is not the database before the write.
        const QString alone = dir_.filePath(QStringLiteral("alone.sql"));
        ASSERT_TRUE(QFile::copy(user, alone));
        const auto c = jl::sql::Connection::openReadOnly(alone);
        ASSERT_NE(countRows(c.handle(), "select count(*) from filler where length(b)=2000"), 300)
            << "the write did not reach the file";
    }
    {
        LocalStore store;
        start(store);
        EXPECT_TRUE(store.dataFolder().problems().isEmpty());
        EXPECT_TRUE(store.dataFolder().isWritable());
        EXPECT_EQ(QDir(docs()).entryList({"*damaged*"}), QStringList());
        EXPECT_FALSE(QFileInfo::exists(user + "-journal"));
        EXPECT_EQ(countRows(store.database(), "select count(*) from filler"), 300);
        EXPECT_EQ(countRows(store.database(), "select count(*) from filler where length(b)=2000"),
                  300);
    }

    // The same file with a journal SQLite cannot read, and junk in place of the
    // file with that journal: neither is judged before SQLite had its chance, and
    // neither moves while the journal is there.
    for (const bool junk : {false, true}) {
        SCOPED_TRACE(junk ? "junk" : "a sound file");
        if (junk) writeFile(user, QByteArray(5000, 'x'));
        const QByteArray before = readFile(user);
        ASSERT_TRUE(QDir().mkpath(user + "-journal"));
        LocalStore store;
        start(store);
        ASSERT_EQ(store.dataFolder().problems().size(), 1);
        const DataFolder::Problem p = store.dataFolder().problems().first();
        EXPECT_EQ(p.kind, DataFolder::Problem::Kind::UserDatabaseKept);
        EXPECT_EQ(p.path, user);
        EXPECT_EQ(DataFolder::alertText(p), "UserDatabaseKept " + user);
        EXPECT_FALSE(store.dataFolder().isWritable());
        EXPECT_EQ(readFile(user), before) << "left as it was";
        EXPECT_TRUE(QFileInfo(user + "-journal").isDir());
        EXPECT_EQ(QDir(docs()).entryList({"*damaged*"}), QStringList());
        EXPECT_NE(store.database(), nullptr) << "the run goes on, in memory";
        store.close();
        QDir(user + "-journal").removeRecursively();
    }
}

// The start checks a store of some megabytes through the mapping the store then
// reads by: none of its pages is copied into the connection's own cache. Read that
// way, a store damaged in its middle, cut short or of junk is still found damaged
// and moved aside (no journal lies beside these).
TEST_F(DataFolderTest, TheStartChecksTheStoreThroughItsMapping) {
    const auto fill = [] {
        LocalStore first;
        start(first);
        ASSERT_TRUE(jl::sql::execScript(first.database(),
                                        "CREATE TABLE filler(b BLOB);"
                                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                        "FROM n WHERE i < 1500) "
                                        "INSERT INTO filler SELECT randomblob(2000) FROM n;"));
    };
    fill();
    ASSERT_GT(QFileInfo(LocalStore::userDatabasePath()).size(), 3 * 1024 * 1024);
    {
        LocalStore store;
        start(store);
        EXPECT_TRUE(store.dataFolder().problems().isEmpty());
        int used = 0, highest = 0;
        ASSERT_EQ(
            sqlite3_db_status(store.database(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0),
            SQLITE_OK);
        EXPECT_LT(used, 256 * 1024) << "the store's pages copied into SQLite's cache";
    }

    struct Case {
        const char* name;
        std::function<QByteArray(QByteArray)> damage;
    };
    const Case cases[] = {
        {"a page in the middle overwritten",
         [](QByteArray b) { return b.replace(b.size() / 2, 4096, QByteArray(4096, 'x')); }},
        {"cut short", [](const QByteArray& b) { return b.left(b.size() / 2 + 100); }},
        {"junk", [](const QByteArray& b) { return QByteArray(b.size(), 'x'); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(docs()).removeRecursively();
        QDir().mkpath(docs());
        fill();
        const QByteArray damaged = c.damage(readFile(LocalStore::userDatabasePath()));
        writeFile(LocalStore::userDatabasePath(), damaged);
        ASSERT_FALSE(QFileInfo::exists(LocalStore::userDatabasePath() + "-journal"));
        LocalStore store;
        start(store);
        ASSERT_EQ(store.dataFolder().problems().size(), 1);
        const DataFolder::Problem p = store.dataFolder().problems().first();
        EXPECT_EQ(p.kind, DataFolder::Problem::Kind::UserDatabaseMovedAside);
        EXPECT_EQ(readFile(p.path), damaged);
        EXPECT_TRUE(DataFolder::isSound(LocalStore::userDatabasePath()));
    }
}

}  // namespace
