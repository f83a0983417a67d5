#pragma once
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace jl {

struct Notification {
    QString name;
    const void* sender = nullptr;
    QVariantMap userInfo;
};

// Notifications by name, delivered synchronously on the posting thread to the
// observers registered for that name (optionally for one sender only). Removing an
// observer takes effect at once, even while a notification is being delivered.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // sender == nullptr observes every sender.
    void addObserver(const void* observer, const QString& name, Handler handler,
                     const void* sender = nullptr);
    void removeObserver(const void* observer);
    void removeObserver(const void* observer, const QString& name);
    void post(const QString& name, const void* sender = nullptr, const QVariantMap& userInfo = {});
    int observerCount(const QString& name) const;

private:
    struct Entry {
        const void* observer;
        QString name;
        const void* sender;
        Handler handler;
        std::shared_ptr<bool> alive;
    };
    mutable std::recursive_mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace jl
