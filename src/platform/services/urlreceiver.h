#pragma once
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

namespace jl {

// The way a URL reaches an application that already runs: a second start with a
// URL (as the desktop's handler for the application's own scheme does) hands the
// URL to the running instance over a local socket that only this user can open,
// and ends. One channel per data folder, so two data folders run side by side.
// Both ends load the network module.
class URLReceiver : public QObject {
    Q_OBJECT
public:
    explicit URLReceiver(const QString& dataFolder, QObject* parent = nullptr);
    ~URLReceiver() override;

    // Starts listening; false when another instance already listens.
    bool listen();
    // Hands the URL to the instance that listens; false when none does.
    bool forward(const QUrl& url) const;
    // Called on the main thread with every URL received.
    void setHandler(std::function<void(const QUrl&)> handler) { handler_ = std::move(handler); }

    QString channelName() const { return name_; }

private:
    QString name_;
    QObject* server_ = nullptr;  // from the network module; a child of this
    std::function<void(const QUrl&)> handler_;
};

}  // namespace jl
