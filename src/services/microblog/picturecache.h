#pragma once
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

namespace jl {

// The authors' pictures of the posts screen, kept as files in the application's
// own caches folder ("pictures", private to the user). A picture's file is named
// after a hash of its whole address, so two addresses never share a file and no
// address can name a path. Addresses naming .png are kept as PNG, those naming
// .jpg, .gif, .bmp or .jpeg as JPEG, others are not kept as files. A file once
// written is not replaced; files are written through a temporary file and
// renamed, so a reader never sees half a picture. Any number of instances share
// the files, from any thread. The pictures read or handed in recently are also
// kept in memory, those not kept as files too, so that a good download shows for
// the rest of the run whatever its address. The folder is kept below a size:
// when a new file takes it past that, the least recently used files go (a file's
// time of change is when it was last kept, read or shown, the latter at most
// once a minute).
class Utilities {
public:
    static constexpr qint64 kMaxFolderBytes = 20 * 1024 * 1024;

    // The default folder: <caches>/pictures, as the caches folder is when a
    // picture is first looked up or kept.
    Utilities();
    explicit Utilities(const QString& folder, qint64 maxFolderBytes = kMaxFolderBytes);

    // The picture kept for the address; a null image when there is none.
    QImage getCachedImage(const QString& address) const;
    // Keeps the picture under the address (see the class comment); a file kept
    // already is not replaced, a null image changes nothing.
    void cacheImage(const QImage& image, const QString& address) const;

    QString folder() const;
    // The file that holds (or would hold) the address's picture.
    QString pathFor(const QString& address) const;
    // "PNG", "JPG" or nullptr as the address names its kind (ignoring case).
    static const char* formatFor(const QString& address);

    // Drops the pictures kept in memory (tests, benchmarks).
    static void forgetMemory();

private:
    void keepWithinBound(qint64 added) const;
    mutable QString folder_;
    qint64 maxFolderBytes_ = kMaxFolderBytes;
};

// Fetching pictures: only http and https addresses, screened as addresses the
// feed chose (nothing inside this machine or network but the feed's own
// service), with a time-out and a size cap; the body must be a picture (an error
// page is none) within the size above.
namespace pictures {

constexpr qint64 kMaxPictureBytes = 1024 * 1024;
constexpr double kPictureDeadlineSeconds = 20;
// An author's picture fills a 48-point square: one that declares more than four
// times that each way is refused before it is decoded.
constexpr int kMaxPictureSide = 4 * 48;

// The address as a fetchable URL (percent-escaped as needed); invalid for any
// other scheme or without a host.
QUrl pictureURL(const QString& address);
// The picture in the bytes, or a null image (also for pictures too large to be
// an author's picture).
QImage decode(const QByteArray& bytes);
// Fetches and decodes, blocking the calling thread (a worker); null on any failure.
QImage fetchBlocking(const QString& address);
// Fetches without blocking: `done` hears on the main loop whether the download
// went well, with its bytes. The id cancels it (cancelFetch; `done` is then not
// called); 0 when the address is no picture address (nothing is called).
quint64 fetchAsync(const QString& address, double deadlineSeconds,
                   std::function<void(bool ok, const QByteArray& body)> done);
void cancelFetch(quint64 id);

}  // namespace pictures

// Receives a finished download (ImageLoader).
class IconDownloaderDelegate {
public:
    virtual ~IconDownloaderDelegate() = default;
    // The picture of `address`, null when the answer was no picture. A download
    // that failed is not reported.
    virtual void appImageDidLoad(const QImage& image, const QString& address) = 0;
};

// One asynchronous download of a picture. The transfer runs on the network
// thread, the picture is decoded (and kept in the cache, when one is given) on a
// worker, and the delegate hears of it on the main thread, unless the loader
// was destroyed or started another download before.
class ImageLoader {
public:
    explicit ImageLoader(IconDownloaderDelegate* delegate,
                         std::shared_ptr<Utilities> cache = nullptr);
    ~ImageLoader();
    ImageLoader(const ImageLoader&) = delete;
    ImageLoader& operator=(const ImageLoader&) = delete;

    // Starts the download; a running one is abandoned. An address that may not be
    // fetched (another scheme, no host) ends like a failed download.
    void loadImageFromURL(const QString& address);
    // Abandons a running download.
    void cancel();

    QString imageURL() const { return imageURL_; }
    bool isLoading() const { return fetchId_ != 0; }

private:
    struct Pending;
    IconDownloaderDelegate* delegate_;  // not owned
    std::shared_ptr<Utilities> cache_;
    QString imageURL_;
    quint64 fetchId_ = 0;
    std::shared_ptr<Pending> pending_;
};

}  // namespace jl
