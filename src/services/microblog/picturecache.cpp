#include "picturecache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QBuffer>
#include <QCache>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/foundation/background.h"
#include "platform/foundation/boundedpicture.h"
#include "platform/foundation/fetch.h"
#include "platform/foundation/logging.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/privatefiles.h"
#include "platform/foundation/runloop.h"
#include "services/microblog/searchfeed.h"

namespace jl {

namespace {

constexpr QFileDevice::Permissions kOwnerFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

std::mutex g_memoryMutex;
QCache<QString, QImage>& memory() {
    static QCache<QString, QImage> m(256);
    return m;
}

// When this process last marked each file used (under g_memoryMutex).
QHash<QString, qint64>& lastMarked() {
    static QHash<QString, qint64> m;
    return m;
}
// A picture shown again from memory marks its file at most this often.
constexpr qint64 kMarkEveryMs = 60 * 1000;

// Marks a kept file as used now: its time of change orders the files for
// removal (least recently used first). No link is followed.
void markUsed(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    ::utimensat(AT_FDCWD, name.constData(), nullptr, AT_SYMLINK_NOFOLLOW);
}

void markKeptFileUsed(const QString& path) {
    markUsed(path);
    std::lock_guard lock(g_memoryMutex);
    lastMarked().insert(path, QDateTime::currentMSecsSinceEpoch());
}

// The folders' sizes in bytes as this process knows them: a folder is counted
// when this process first keeps a picture there, then what it keeps is added.
std::mutex g_tallyMutex;
QHash<QString, qint64>& tallies() {
    static QHash<QString, qint64> t;
    return t;
}

// The kept pictures' files: named by a hash (64 hexadecimal digits), regular
// files only; a temporary file being written or anything else is not counted
// and never removed.
QFileInfoList keptFiles(const QString& folder) {
    QFileInfoList kept;
    const QFileInfoList all = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& f : all) {
        const QString name = f.fileName();
        if (name.size() != 64 || f.isSymLink() || !f.isFile()) continue;
        bool hex = true;
        for (const QChar c : name) hex = hex && isxdigit(c.unicode()) && c.unicode() < 128;
        if (hex) kept.append(f);
    }
    return kept;
}

qint64 sizeOf(const QFileInfoList& files) {
    qint64 bytes = 0;
    for (const QFileInfo& f : files) bytes += f.size();
    return bytes;
}

// Removes the least recently used files until the folder holds at most `target`
// bytes; the bytes left.
qint64 trimFolder(const QString& folder, qint64 target) {
    QFileInfoList files = keptFiles(folder);
    qint64 bytes = sizeOf(files);
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() < b.lastModified();
    });
    for (const QFileInfo& f : files) {
        if (bytes <= target) break;
        if (QFile::remove(f.filePath())) bytes -= f.size();
    }
    return bytes;
}

// The folder, made private to the user when it is new. A folder that is a
// symbolic link, or not a folder at all, is not used.
bool usableFolder(const QString& folder) {
    QFileInfo info(folder);
    if (info.isSymLink()) return false;
    if (!info.exists()) {
        if (!QDir().mkpath(folder)) return false;
        QFile::setPermissions(folder, kOwnerFolder);
        info.refresh();
    }
    return info.isDir() && !info.isSymLink();
}

// A picture's address comes from the feed: it is screened before it is fetched,
// the feed's own service being the one place inside it may lead to.
HttpRequest pictureRequest(const QUrl& url, double deadline = pictures::kPictureDeadlineSeconds) {
    HttpRequest r;
    r.url = url;
    r.maxBytes = pictures::kMaxPictureBytes;
    r.deadline = deadline;
    r.connectTimeout = 10;
    r.readTimeout = 10;
    r.chosenByAnswer = true;
    r.answerURL = SearchFeed().feedURL();
    return r;
}

}  // namespace

Utilities::Utilities() = default;

Utilities::Utilities(const QString& folder, qint64 maxFolderBytes)
    : folder_(folder), maxFolderBytes_(maxFolderBytes) {}

QString Utilities::folder() const {
    // Workers and the main thread may ask first at the same time.
    static std::mutex folderMutex;
    std::lock_guard lock(folderMutex);
    if (folder_.isEmpty()) folder_ = Paths::caches() + QStringLiteral("/pictures");
    return folder_;
}

QString Utilities::pathFor(const QString& address) const {
    const QByteArray key =
        QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex();
    return folder() + QLatin1Char('/') + QString::fromLatin1(key);
}

const char* Utilities::formatFor(const QString& address) {
    if (address.contains(QLatin1String(".png"), Qt::CaseInsensitive)) return "PNG";
    for (const char* ext : {".jpg", ".gif", ".bmp", ".jpeg"})
        if (address.contains(QLatin1String(ext), Qt::CaseInsensitive)) return "JPG";
    return nullptr;
}

void Utilities::forgetMemory() {
    std::lock_guard lock(g_memoryMutex);
    memory().clear();
}

QImage Utilities::getCachedImage(const QString& address) const {
    if (address.isEmpty()) return {};
    const QString path = pathFor(address);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    {
        std::lock_guard lock(g_memoryMutex);
        if (const QImage* kept = memory().object(path)) {
            auto marked = lastMarked().find(path);
            if (marked != lastMarked().end() && now - *marked >= kMarkEveryMs) {
                *marked = now;
                markUsed(path);
            }
            return *kept;
        }
    }
    // Only a regular file of our own making: no link is followed, no FIFO waited for.
    const files::ReadResult file = files::readRegularFile(path, pictures::kMaxPictureBytes);
    if (!file.ok()) return {};
    const QImage image = pictures::decode(file.bytes);
    if (image.isNull()) return {};
    markUsed(path);
    std::lock_guard lock(g_memoryMutex);
    memory().insert(path, new QImage(image));
    lastMarked().insert(path, now);
    return image;
}

void Utilities::cacheImage(const QImage& image, const QString& address) const {
    if (image.isNull() || address.isEmpty()) return;
    const QString path = pathFor(address);
    {
        // Shown for the rest of the run even when it is not kept as a file.
        std::lock_guard lock(g_memoryMutex);
        if (!memory().contains(path)) memory().insert(path, new QImage(image));
    }
    const char* format = formatFor(address);
    if (!format) return;
    const QFileInfo info(path);
    if (info.exists() || info.isSymLink()) {  // never replaced, but used now
        if (!info.isSymLink()) markKeptFileUsed(path);
        return;
    }
    if (!usableFolder(folder())) {
        qCWarning(lcStore) << "picture folder not usable:" << folder();
        return;
    }
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, format, qstrcmp(format, "JPG") == 0 ? 100 : -1)) return;
    }
    // A new owner-only file beside it, renamed over the name.
    QString why;
    if (!files::writeAtomically(path, bytes, &why)) {
        qCWarning(lcStore) << "picture not kept:" << why;
        return;
    }
    markKeptFileUsed(path);
    keepWithinBound(bytes.size());
}

void Utilities::keepWithinBound(qint64 added) const {
    const QString dir = folder();
    std::lock_guard lock(g_tallyMutex);
    auto it = tallies().find(dir);
    if (it == tallies().end())
        it = tallies().insert(dir, sizeOf(keptFiles(dir)));  // the new file included
    else
        *it += added;
    if (*it <= maxFolderBytes_) return;
    // Down to nine tenths, so that the next pictures do not each start a removal.
    *it = trimFolder(dir, maxFolderBytes_ / 10 * 9);
}

namespace pictures {

QUrl pictureURL(const QString& address) {
    const QUrl url = QUrl::fromUserInput(address.trimmed());
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    // fromUserInput turns a bare word into an http address; only what names its
    // scheme counts.
    if (!address.trimmed().startsWith(scheme + QLatin1Char(':'), Qt::CaseInsensitive)) return {};
    return url;
}

QImage decode(const QByteArray& bytes) {
    if (bytes.size() > kMaxPictureBytes) return {};
    return decodeBoundedPicture(bytes, QSize(kMaxPictureSide, kMaxPictureSide));
}

quint64 fetchAsync(const QString& address, double deadlineSeconds,
                   std::function<void(bool ok, const QByteArray& body)> done) {
    const QUrl url = pictureURL(address);
    if (!url.isValid()) return 0;
    return jl::fetchAsync(pictureRequest(url, deadlineSeconds),
                          [done = std::move(done)](const HttpResponse& resp) {
                              if (done) done(resp.ok, resp.body);
                          });
}

void cancelFetch(quint64 id) {
    if (id) jl::cancelFetch(id);
}

QImage fetchBlocking(const QString& address) {
    const QUrl url = pictureURL(address);
    if (!url.isValid()) return {};
    const HttpResponse r = jl::fetchBlocking(pictureRequest(url));
    if (!r.ok || r.body.size() > kMaxPictureBytes) return {};
    return decode(r.body);
}

}  // namespace pictures

// What a running download shares with the work it started: the loader clears
// `delegate` when it goes or starts another download.
struct ImageLoader::Pending {
    IconDownloaderDelegate* delegate;
};

ImageLoader::ImageLoader(IconDownloaderDelegate* delegate, std::shared_ptr<Utilities> cache)
    : delegate_(delegate), cache_(std::move(cache)) {}

ImageLoader::~ImageLoader() { cancel(); }

void ImageLoader::cancel() {
    if (fetchId_) cancelFetch(fetchId_);
    fetchId_ = 0;
    if (pending_) pending_->delegate = nullptr;
    pending_.reset();
}

void ImageLoader::loadImageFromURL(const QString& address) {
    cancel();
    imageURL_ = address;
    const QUrl url = pictures::pictureURL(address);
    if (!url.isValid()) return;  // not fetched: as a failed download
    auto pending = std::make_shared<Pending>(Pending{delegate_});
    pending_ = pending;
    std::weak_ptr<Pending> weak = pending;
    fetchId_ = fetchAsync(pictureRequest(url),
                          [this, weak, address, cache = cache_](const HttpResponse& resp) {
                              auto p = weak.lock();
                              if (!p || !p->delegate) return;
                              fetchId_ = 0;
                              if (!resp.ok) return;  // a failed download is not reported
                              // Decoding and keeping the picture leave the main thread.
                              performInBackground([weak, address, cache, body = resp.body] {
                                  const QImage image = pictures::decode(body);
                                  if (cache && !image.isNull()) cache->cacheImage(image, address);
                                  callOnMain([weak, address, image] {
                                      auto p = weak.lock();
                                      if (p && p->delegate)
                                          p->delegate->appImageDidLoad(image, address);
                                  });
                              });
                          });
}

}  // namespace jl
