#include "picturecache.h"

#include <QBuffer>
#include <QCache>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <mutex>

#include "platform/foundation/background.h"
#include "platform/foundation/fetch.h"
#include "platform/foundation/logging.h"
#include "platform/foundation/paths.h"
#include "platform/foundation/privatefiles.h"
#include "platform/foundation/runloop.h"

namespace jl {

namespace {

constexpr QFileDevice::Permissions kOwnerFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
// An author's picture is a small square; nothing larger is decoded.
constexpr int kMaxPictureSide = 1024;

std::mutex g_memoryMutex;
QCache<QString, QImage>& memory() {
    static QCache<QString, QImage> m(256);
    return m;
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

HttpRequest pictureRequest(const QUrl& url) {
    HttpRequest r;
    r.url = url;
    r.maxBytes = pictures::kMaxPictureBytes;
    r.deadline = pictures::kPictureDeadlineSeconds;
    r.connectTimeout = 10;
    r.readTimeout = 10;
    return r;
}

}  // namespace

Utilities::Utilities() = default;

Utilities::Utilities(const QString& folder) : folder_(folder) {}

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
    {
        std::lock_guard lock(g_memoryMutex);
        if (const QImage* kept = memory().object(path)) return *kept;
    }
    // Only a regular file of our own making: no link is followed, no FIFO waited for.
    const files::ReadResult file = files::readRegularFile(path, pictures::kMaxPictureBytes);
    if (!file.ok()) return {};
    const QImage image = pictures::decode(file.bytes);
    if (image.isNull()) return {};
    std::lock_guard lock(g_memoryMutex);
    memory().insert(path, new QImage(image));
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
    if (info.exists() || info.isSymLink()) return;  // never replaced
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
    if (!files::writeAtomically(path, bytes, &why))
        qCWarning(lcStore) << "picture not kept:" << why;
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
    if (bytes.isEmpty() || bytes.size() > kMaxPictureBytes) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(16);  // megabytes
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide))
        return {};
    return reader.read();
}

quint64 fetchAsync(const QString& address, double deadlineSeconds,
                   std::function<void(bool ok, const QByteArray& body)> done) {
    const QUrl url = pictureURL(address);
    if (!url.isValid()) return 0;
    HttpRequest r;
    r.url = url;
    r.deadline = deadlineSeconds;
    r.maxBytes = kMaxPictureBytes;
    return jl::fetchAsync(r, [done = std::move(done)](const HttpResponse& resp) {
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
