#include "privatefiles.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace jl::files {

namespace {
QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

QString why() { return QString::fromLocal8Bit(std::strerror(errno)); }

// The threads that synchronise a batch's files where each needs its own sync.
constexpr size_t kSyncThreads = 16;

// Writes every part to `fd`, going on after short writes; false on an error.
bool writeParts(int fd, std::initializer_list<QByteArrayView> parts) {
    std::vector<iovec> left;
    left.reserve(parts.size());
    for (const QByteArrayView& p : parts)
        if (!p.isEmpty()) left.push_back({const_cast<char*>(p.data()), size_t(p.size())});
    size_t first = 0;
    while (first < left.size()) {
        const int count = int(std::min<size_t>(left.size() - first, IOV_MAX));
        const ssize_t n = ::writev(fd, left.data() + first, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // A short write: skip what went out and go on with the rest.
        size_t done = size_t(n);
        while (first < left.size() && done >= left[first].iov_len) done -= left[first++].iov_len;
        if (first < left.size()) {
            left[first].iov_base = static_cast<char*>(left[first].iov_base) + done;
            left[first].iov_len -= done;
        }
    }
    return true;
}

QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// What the system says of the journal of the ext4 filesystem holding `dir`: the
// id of its journal's thread, "<none>" for a filesystem made without a journal,
// empty when it cannot tell.
QByteArray ext4JournalTask(const QByteArray& dir) {
    struct stat st {};
    if (::stat(dir.constData(), &st) != 0) return {};
    const QByteArray device =
        QFileInfo(
            QStringLiteral("/sys/dev/block/%1:%2").arg(major(st.st_dev)).arg(minor(st.st_dev)))
            .symLinkTarget()
            .section(QLatin1Char('/'), -1)
            .toLocal8Bit();
    if (device.isEmpty()) return {};
    QFile f(QFile::decodeName("/sys/fs/ext4/" + device + "/journal_task"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readLine(64).trimmed();
}

}  // namespace

bool syncCarriesFiles(unsigned long fsType, const QByteArray& journalTask) {
    switch (fsType) {
        case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4: with a journal only
            return !journalTask.isEmpty() && journalTask != "<none>";
        case XFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
            return true;
        default:
            return false;
    }
}

bool folderSyncCarriesFiles(const QString& dir) {
    const QByteArray path = encoded(dir);
    struct statfs fs {};
    if (::statfs(path.constData(), &fs) != 0) return false;
    const auto type = static_cast<unsigned long>(fs.f_type);
    return syncCarriesFiles(type, type == EXT4_SUPER_MAGIC ? ext4JournalTask(path) : QByteArray());
}

namespace {

// Makes every missing folder down to `dir`, each the owner's alone (0700, as the
// base directory specification asks of the folders it names).
bool makeFolders(const QByteArray& dir) {
    if (::mkdir(dir.constData(), 0700) == 0 || errno == EEXIST) return true;
    if (errno != ENOENT) return false;
    const QByteArray parent = folderOf(dir);
    if (parent == dir || !makeFolders(parent)) return false;
    return ::mkdir(dir.constData(), 0700) == 0 || errno == EEXIST;
}
}  // namespace

FolderState claimPrivateFolder(const QString& dir, bool throughLink) {
    if (dir.isEmpty()) return FolderState::NotAFolder;
    const QByteArray p = encoded(QFileInfo(dir).absoluteFilePath());
    struct stat st {};
    if (::lstat(p.constData(), &st) != 0) {
        if (errno != ENOENT || !makeFolders(p) || ::lstat(p.constData(), &st) != 0)
            return FolderState::NotAFolder;
    }
    if (S_ISLNK(st.st_mode) && (!throughLink || ::stat(p.constData(), &st) != 0))
        return FolderState::NotAFolder;
    if (!S_ISDIR(st.st_mode)) return FolderState::NotAFolder;
    if (st.st_uid != ::geteuid()) return FolderState::OtherOwner;
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return FolderState::OpenToOthers;
    if ((st.st_mode & 07777) != 0700 && ::chmod(p.constData(), 0700) != 0)
        return FolderState::NotAFolder;
    return FolderState::Private;
}

QString describe(FolderState state) {
    switch (state) {
        case FolderState::Private:
            return {};
        case FolderState::NotAFolder:
            return QStringLiteral("it is not a folder that can be made or used");
        case FolderState::OtherOwner:
            return QStringLiteral("it belongs to another user");
        case FolderState::OpenToOthers:
            return QStringLiteral("other users may write in it");
    }
    return {};
}

bool ensurePrivateFolder(const QString& dir) {
    return claimPrivateFolder(dir) == FolderState::Private;
}

bool isRegularFile(const QString& path) {
    struct stat st {};
    return ::lstat(encoded(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool exists(const QString& path) {
    struct stat st {};
    return ::lstat(encoded(path).constData(), &st) == 0;
}

int openRegularFile(const QString& path, struct ::stat* status) {
    // O_NONBLOCK keeps the open itself from waiting on a FIFO put at the name;
    // on a regular file it changes nothing (reads and writes of regular files
    // never return early), so it is left set.
    const int fd =
        ::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    if (status) *status = st;
    return fd;
}

MappedFile::~MappedFile() {
    if (data) ::munmap(const_cast<uchar*>(data), size);
}

std::shared_ptr<const MappedFile> mapRegularFile(const QString& path, qint64 minBytes,
                                                 qint64 maxBytes) {
    struct stat st {};
    const int fd = openRegularFile(path, &st);
    if (fd < 0) return {};
    void* address = st.st_size > 0 && st.st_size >= minBytes && st.st_size <= maxBytes
                        ? ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0)
                        : MAP_FAILED;
    ::close(fd);
    if (address == MAP_FAILED) return {};
    auto file = std::make_shared<MappedFile>();
    file->data = static_cast<const uchar*>(address);
    file->size = size_t(st.st_size);
    return file;
}

ReadResult readRegularFile(const QString& path, qint64 maxBytes) {
    ReadResult r;
    const QByteArray p = encoded(path);
    const int fd = ::open(p.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        r.status = errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing
                   : errno == ELOOP                    ? ReadStatus::NotRegular
                                                       : ReadStatus::Failed;
        return r;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        r.status = ReadStatus::NotRegular;
        return r;
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        r.status = ReadStatus::TooLarge;
        return r;
    }
    QByteArray bytes;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return r;
        }
        if (n == 0) break;
        if (bytes.size() + n > maxBytes) {  // it grew while being read
            ::close(fd);
            r.status = ReadStatus::TooLarge;
            return r;
        }
        bytes.append(buffer, n);
    }
    ::close(fd);
    r.status = ReadStatus::Ok;
    r.bytes = std::move(bytes);
    return r;
}

AtomicFile::~AtomicFile() { cancel(); }

bool AtomicFile::open() {
    cancel();
    failed_ = false;
    const QFileInfo target(path_);
    temp_ = encoded(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                    QStringLiteral(".XXXXXX"));
    // mkostemp makes a new file of its own (O_EXCL, mode 0600): never a link's target.
    fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error_ = why();
        temp_.clear();
        return false;
    }
    ::fchmod(fd_, 0600);
    return true;
}

bool AtomicFile::write(const char* data, qint64 size) {
    return write({QByteArrayView(data, size)});
}

bool AtomicFile::write(std::initializer_list<QByteArrayView> parts) {
    if (fd_ < 0 || failed_) return false;
    if (writeParts(fd_, parts)) return true;
    error_ = why();
    failed_ = true;
    return false;
}

bool AtomicFile::commit() {
    if (fd_ < 0) return false;
    bool ok = !failed_;
    if (ok && ::fsync(fd_) != 0) {
        error_ = why();
        ok = false;
    }
    ::close(fd_);
    fd_ = -1;
    if (ok && ::rename(temp_.constData(), encoded(path_).constData()) != 0) {
        error_ = why();
        ok = false;
    }
    if (!ok) ::unlink(temp_.constData());
    temp_.clear();
    return ok;
}

void AtomicFile::cancel() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.isEmpty()) {
        ::unlink(temp_.constData());
        temp_.clear();
    }
}

bool writeAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    AtomicFile f(path);
    const bool ok = f.open() && f.write(bytes) && f.commit();
    if (!ok && error) *error = f.errorString();
    return ok;
}

AtomicBatch::~AtomicBatch() { cancel(); }

bool AtomicBatch::add(const QString& path, const QByteArray& bytes) {
    const int file = open(path);
    return file >= 0 && write(file, bytes);
}

int AtomicBatch::open(const QString& path) {
    const QFileInfo target(path);
    QByteArray temp = encoded(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                              QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        error_ = why();
        return -1;
    }
    if (::fchmod(fd, 0600) != 0) {
        error_ = why();
        ::close(fd);
        ::unlink(temp.constData());
        return -1;
    }
    entries_.push_back({std::move(temp), encoded(target.absoluteFilePath()), fd});
    return int(entries_.size() - 1);
}

bool AtomicBatch::write(int file, const QByteArray& bytes) {
    if (file < 0 || size_t(file) >= entries_.size()) return false;
    Entry& e = entries_[size_t(file)];
    if (e.fd < 0 || e.written) return false;
    if (!writeParts(e.fd, {QByteArrayView(bytes)})) {
        error_ = why();
        drop(e);
        return false;
    }
    e.written = true;
    ++written_;
    // The first files stay open for the commit, which starts their way to the disk
    // all together; beyond them each starts now and is opened again there, so that
    // a batch holds a bounded number of descriptors.
    if (size_t(file) >= kKeptOpen) {
        ::sync_file_range(e.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        ::close(e.fd);
        e.fd = -1;
    }
    return true;
}

void AtomicBatch::drop(Entry& e) {
    if (e.fd >= 0) ::close(e.fd);
    e.fd = -1;
    if (!e.temp.isEmpty()) ::unlink(e.temp.constData());
    e.temp.clear();
}

QStringList AtomicBatch::commit() {
    // The files opened and never written, and those dropped, are not placed.
    for (Entry& e : entries_)
        if (!e.written) drop(e);
    std::erase_if(entries_, [](const Entry& e) { return !e.written; });
    written_ = 0;
    std::vector<QByteArray> folders;
    std::vector<bool> carries;
    auto folderIndex = [&](const QByteArray& target) {
        const QByteArray dir = folderOf(target);
        for (size_t i = 0; i < folders.size(); ++i)
            if (folders[i] == dir) return i;
        folders.push_back(dir);
        carries.push_back(folderSyncCarriesFiles(QFile::decodeName(dir)));
        return folders.size() - 1;
    };
    // Every file's bytes on the disk: the writes of the files kept open start one
    // after the other, then each file's (and those add() started) are waited for
    // (started each between the making of two files, the calendar export of 200
    // events took 1.2-2x as long; docs/performance.md).
    for (const Entry& e : entries_)
        if (e.fd >= 0) ::sync_file_range(e.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    const size_t count = entries_.size();
    std::vector<int> failure(count, 0);
    std::vector<char> carried(count, 0);
    for (size_t i = 0; i < count; ++i) carried[i] = carries[folderIndex(entries_[i].target)];
    // Where the folder's synchronisation carries the files' metadata, waiting for
    // the bytes is enough; elsewhere each file is synchronised itself (its size and
    // blocks, then the disk's cache flushed), by several threads at once, so that
    // the disk serves their requests together (docs/performance.md). A file closed
    // after add() is opened again only for its own wait.
    auto settle = [&](size_t i) {
        Entry& e = entries_[i];
        const int fd =
            e.fd >= 0 ? e.fd : ::open(e.temp.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        e.fd = -1;
        if (fd < 0) {
            failure[i] = errno;
            return;
        }
        const bool ok =
            carried[i] ? ::sync_file_range(fd, 0, 0,
                                           SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE |
                                               SYNC_FILE_RANGE_WAIT_AFTER) == 0
                       : ::fdatasync(fd) == 0;
        if (!ok) failure[i] = errno;
        ::close(fd);
    };
    const size_t synced = size_t(std::count(carried.begin(), carried.end(), 0));
    const size_t helpers = std::min<size_t>(kSyncThreads - 1, synced / 2);
    std::atomic<size_t> next{0};
    auto settleEach = [&] {
        for (size_t i = next++; i < count; i = next++) settle(i);
    };
    std::vector<std::thread> threads;
    // A thread the system refuses leaves its share to the others.
    try {
        for (size_t t = 0; t < helpers; ++t) threads.emplace_back(settleEach);
    } catch (const std::system_error&) {
    }
    settleEach();
    for (std::thread& t : threads) t.join();
    std::vector<bool> durable(count, false);
    for (size_t i = 0; i < count; ++i) {
        durable[i] = failure[i] == 0;
        if (failure[i] != 0) error_ = QString::fromLocal8Bit(std::strerror(failure[i]));
    }
    QStringList placed;
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (durable[i] && ::rename(e.temp.constData(), e.target.constData()) == 0) {
            placed << QFile::decodeName(e.target);
            continue;
        }
        if (durable[i]) error_ = why();
        ::unlink(e.temp.constData());
    }
    entries_.clear();
    // One synchronisation per folder makes the names (and, where it carries them,
    // the files) durable.
    for (const QByteArray& dir : folders)
        if (!syncFolder(QFile::decodeName(dir))) error_ = why();
    return placed;
}

void AtomicBatch::cancel() {
    for (Entry& e : entries_) drop(e);
    entries_.clear();
    written_ = 0;
}

bool syncFolder(const QString& dir) {
    const int fd = ::open(encoded(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool makePrivate(const QString& path) {
    const int fd =
        ::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                    ((st.st_mode & 07777) == 0600 || ::fchmod(fd, 0600) == 0);
    ::close(fd);
    return ok;
}

QString moveAside(const QString& path, const QString& reason) {
    const QString base = path + QLatin1Char('.') + reason + QLatin1Char('-') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int n = 2; exists(target); ++n) target = base + QLatin1Char('-') + QString::number(n);
    if (::rename(encoded(path).constData(), encoded(target).constData()) != 0) return {};
    return target;
}

}  // namespace jl::files
