// The application's folders and files: the owner's alone, regular files only,
// never through a link, written through a new file and a rename.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/datafolder.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/privatefiles.h"
#include "platform/foundation/userdefaults.h"
#include "platform/services/secretstore.h"
#include "platform/ui/image.h"
#include "storefixture.h"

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

}  // namespace
