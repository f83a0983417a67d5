#pragma once
// The application's own folders (the documents, caches and settings folders)
// and the files in them: the folders are the owner's alone (0700) and their
// files too (0600), whatever the umask; nothing in them is opened through a
// symbolic link, only regular files are read (a FIFO or a device never blocks
// or feeds a reader), and every file is written through a fresh temporary file
// beside it that is renamed over it, so a reader sees the old or the new file
// and a link planted at the name is replaced, never followed.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <vector>

struct stat;

namespace jl::files {

// What a folder of the application's is found to be.
enum class FolderState {
    Private,       // the user's own, and others may not write in it (made 0700 if needed)
    NotAFolder,    // missing and not makeable, a file, a link where none is taken
    OtherOwner,    // another user's
    OpenToOthers,  // the user's own, but its group or everyone may write in it
};
// Makes `dir` when it is missing (and the folders above it that are missing, each
// 0700) and answers what it is. A folder of the user's own that others may only
// read is made 0700; one of another user, or one others may write in (they may
// have put files there), is left as it is. With `throughLink` a symbolic link
// counts as the folder it leads to.
FolderState claimPrivateFolder(const QString& dir, bool throughLink = false);
// Why a folder in that state is not used, for a message ("it belongs to another user").
QString describe(FolderState state);

// Whether `dir` is (or was made) a private folder of the user's own: Private above,
// never through a link.
bool ensurePrivateFolder(const QString& dir);

// Whether `path` itself (not what a link points to) is a regular file.
bool isRegularFile(const QString& path);
// Whether something (a file, a link, a FIFO, ...) is at `path`, without following a link.
bool exists(const QString& path);

enum class ReadStatus { Ok, Missing, NotRegular, TooLarge, Failed };
struct ReadResult {
    ReadStatus status = ReadStatus::Failed;
    QByteArray bytes;
    bool ok() const { return status == ReadStatus::Ok; }
};
// Reads a whole regular file of at most `maxBytes`, never through a link.
ReadResult readRegularFile(const QString& path, qint64 maxBytes);
// Opens a regular file for reading, never through a link and never blocking;
// the descriptor (close it, or hand it to a QFile with AutoCloseHandle), or -1.
// `status`, when given, receives the file's status as read through the
// descriptor.
int openRegularFile(const QString& path, struct ::stat* status = nullptr);

// A whole regular file mapped read-only (opened as openRegularFile opens it),
// unmapped when its last holder lets it go. Files here are only ever replaced by
// a rename, so a mapping stays whole while in use.
struct MappedFile {
    const uchar* data = nullptr;
    size_t size = 0;
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();
};
// The file at `path` mapped, when it is a regular file of `minBytes` to
// `maxBytes`; null otherwise or when it cannot be mapped.
std::shared_ptr<const MappedFile> mapRegularFile(const QString& path, qint64 minBytes,
                                                 qint64 maxBytes);

// Writes a file through a temporary file beside it (0600) and an atomic rename.
class AtomicFile {
public:
    explicit AtomicFile(const QString& path) : path_(path) {}
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    bool open();
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Writes the parts one after the other, in one system call where the system
    // takes them all at once. The page cache keeps a file in the pieces it was
    // written in: a large file written in one piece is mapped later in fewer,
    // larger pieces than the same bytes written in two.
    bool write(std::initializer_list<QByteArrayView> parts);
    // Flushes to the disk and renames the temporary file over the target.
    bool commit();
    void cancel();
    QString errorString() const { return error_; }

private:
    QString path_;
    QByteArray temp_;
    int fd_ = -1;
    bool failed_ = false;
    QString error_;
};
bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Many files written at once, each as AtomicFile writes one (a temporary file
// beside it, 0600, renamed over it), made durable together: every file's bytes
// go to the disk side by side and are waited for once, the files are renamed,
// and each folder is synchronised once. Where the folder's synchronisation
// commits the files' own metadata with it (folderSyncCarriesFiles), that is all;
// elsewhere each file is synchronised as well before its rename. A kill at any moment leaves every
// target either as it was or whole; temporaries a kill left behind start with a dot and end in six
// random characters.
class AtomicBatch {
public:
    AtomicBatch() = default;
    ~AtomicBatch();
    AtomicBatch(const AtomicBatch&) = delete;
    AtomicBatch& operator=(const AtomicBatch&) = delete;

    // The files a batch keeps open until its commit, which starts their way to the
    // disk together; the files after them start theirs as each is written.
    static constexpr size_t kKeptOpen = 256;

    // Writes the temporary file of one target (beyond the first kKeptOpen files,
    // also starts its way to the disk); false (and nothing kept) when that fails.
    bool add(const QString& path, const QByteArray& bytes);
    // The same in two steps, so that the files can be made while their bytes are
    // still being made: open() makes the empty temporary file of one target and
    // answers its number in the batch (-1, and nothing kept, when that fails);
    // write() gives it its bytes (false, and the file dropped, when that fails).
    // A file opened stays open until it is written: a caller opens at most
    // kKeptOpen files ahead. A file opened and never written is dropped at the
    // commit.
    int open(const QString& path);
    bool write(int file, const QByteArray& bytes);
    // Makes every added file durable and renames it into place; answers the
    // targets now in place (all of them unless something failed).
    QStringList commit();
    // Removes the temporaries of what was not committed.
    void cancel();
    // The files written so far.
    qsizetype size() const { return written_; }
    QString errorString() const { return error_; }

private:
    struct Entry {
        QByteArray temp, target;  // temp empty: the file was dropped
        int fd = -1;              // kept open for the commit, up to a number of files
        bool written = false;
    };
    // Closes and removes a file's temporary and drops it from the batch.
    static void drop(Entry& e);
    std::vector<Entry> entries_;
    qsizetype written_ = 0;
    QString error_;
};

// Whether synchronising a folder also makes durable the files written in it
// before (their size and blocks): on filesystems whose journal commit carries
// every earlier change (ext4 with its journal, xfs; tmpfs keeps nothing).
// syncCarriesFiles decides it from the filesystem's type and, for ext4, the
// system's word on its journal ("<none>" without one, empty when unknown).
bool folderSyncCarriesFiles(const QString& dir);
bool syncCarriesFiles(unsigned long fsType, const QByteArray& journalTask);

// Synchronises a folder (its entries: names made, renamed or removed).
bool syncFolder(const QString& dir);

// Gives a regular file (not a link) to its owner alone; false when it cannot.
bool makePrivate(const QString& path);

// Renames whatever lies at `path` to "<path>.<reason>-<yyyyMMdd-HHmmss>" beside
// it (a number added when that name is taken). Answers the new path, or empty.
QString moveAside(const QString& path, const QString& reason);

}  // namespace jl::files
