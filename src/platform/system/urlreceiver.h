#pragma once
#include <QByteArrayView>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace jl {

// The way a URL reaches an application that already runs: a second start with a
// URL (as the desktop's handler for the application's own scheme runs it, see
// jetlore.desktop) hands the URL to the running instance and ends. One channel
// per data folder, so two data folders run side by side.
//
// The channel is the desktop's own: the session D-Bus, where the running
// instance owns a bus name of its data folder and answers the standard
// org.freedesktop.Application interface (Open with the URLs, Activate). Only
// callers of this user are heard, and a URL is handed only to an owner of this
// user. Where no session bus runs, the channel is a socket in the user's
// private runtime folder ($XDG_RUNTIME_DIR, which must be the user's alone);
// both ends check the other's user (SO_PEERCRED), a few connections are taken
// at once and an idle one is closed.
class URLReceiver : public QObject {
    Q_OBJECT
public:
    // On the session bus (when one runs).
    explicit URLReceiver(const QString& dataFolder, QObject* parent = nullptr);
    // On the given bus (tests run a private one); a disconnected one means none.
    URLReceiver(const QString& dataFolder, const QDBusConnection& bus, QObject* parent = nullptr);
    ~URLReceiver() override;

    // Starts listening; false when another instance already listens (or no
    // channel can be opened).
    bool listen();
    // Hands the URL to the instance that listens; false when none does.
    bool forward(const QUrl& url) const;
    // Called on the main thread with every URL received.
    void setHandler(std::function<void(const QUrl&)> handler) { handler_ = std::move(handler); }
    // Called when a later start (or the desktop) asks the instance to come forward.
    void setActivateHandler(std::function<void()> handler) { activate_ = std::move(handler); }

    // The bus name of the data folder, and the socket used where no bus runs
    // (empty when there is no private runtime folder).
    QString busName() const { return busName_; }
    QString socketPath() const;
    // Where this receiver listens or would: the bus name, or the socket.
    QString channelName() const;

    static constexpr const char* kObjectPath = "/app/jetlore/Jetlore";
    static constexpr const char* kInterface = "org.freedesktop.Application";
    static constexpr int kMaxURLBytes = 8192;
    static constexpr int kMaxURLsPerCall = 16;

    // What a hand-off message (a line of the socket, an argument of Open) says:
    // a valid URL with a scheme, of at most kMaxURLBytes; nothing otherwise.
    static std::optional<QUrl> handOffURL(QByteArrayView message);

private:
    friend class ApplicationObject;
    QDBusConnection bus() const;
    void received(const QUrl& url);
    void activated();

    QString folderKey_;
    QString busName_;
    std::optional<QDBusConnection> bus_;  // the session bus when not given
    bool onBus_ = false;
    QObject* server_ = nullptr;  // the socket server (network module), a child of this
    QObject* object_ = nullptr;  // the object on the bus, a child of this
    std::function<void(const QUrl&)> handler_;
    std::function<void()> activate_;
};

}  // namespace jl
