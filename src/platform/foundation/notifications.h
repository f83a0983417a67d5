#pragma once
#include <QMetaObject>
#include <QString>
#include <QVariantMap>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class QObject;

namespace jl {

struct Notification {
    QString name;
    const void* sender = nullptr;
    QVariantMap userInfo;
};

// Notifications by name, delivered to the observers registered for that name
// (optionally for one sender only).
//
// Rules:
// - A post on the main thread is delivered at once, in the order the observers
//   were added, before post returns.
// - A post from any other thread is handed to the main thread and delivered there
//   later (post returns at once). Observers, screens above all, therefore always
//   run on the main thread. The sender is then only an identity to compare with:
//   it may be gone by the time the notification is delivered.
// - Removing an observer takes effect at once, even while a notification is being
//   delivered: a removed observer is not called again.
// - An observer registered with a QObject as its observer (a screen, a pane) is
//   removed when that object is destroyed, so a forgotten removal can never call
//   into a deleted screen. Any other observer must remove itself before it goes.
// - After the center shut down, posts are dropped.
//
// The application's names, with who posts them and what they carry, are listed in
// core/notificationnames.h.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    NotificationCenter() = default;
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    static NotificationCenter& defaultCenter();

    // sender == nullptr observes every sender.
    void addObserver(const void* observer, const QString& name, Handler handler,
                     const void* sender = nullptr);
    // The same, removed when `context` is destroyed.
    void addObserver(QObject* context, const QString& name, Handler handler,
                     const void* sender = nullptr);
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const QString& name);
    // The same for an observer added as a QObject (the same pointer conversion).
    void removeObserver(QObject* context) { removeObserver(static_cast<const void*>(context)); }
    void removeObserver(QObject* context, const QString& name) {
        removeObserver(static_cast<const void*>(context), name);
    }
    void post(const QString& name, const void* sender = nullptr, const QVariantMap& userInfo = {});
    int observerCount(const QString& name) const;

    // Drops every observer and every later post (the process is ending).
    void shutDown();
    bool isShutDown() const { return shutDown_.load(); }

private:
    struct Entry {
        const void* observer;
        QString name;
        const void* sender;
        Handler handler;
        std::shared_ptr<std::atomic<bool>> alive;
    };
    void add(const void* observer, const QString& name, Handler handler, const void* sender);
    void deliver(const QString& name, const void* sender, const QVariantMap& userInfo);
    void forgetContext(const void* observer);  // under mutex_

    mutable std::recursive_mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
    // The destroyed-signal connections of context observers.
    std::map<const void*, QMetaObject::Connection> contexts_;
    std::atomic<bool> shutDown_{false};
    // Cleared when the center goes: posts still on their way to the main thread
    // check it before they touch the center.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace jl
