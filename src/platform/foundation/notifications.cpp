/*
 * Registrations go into one list in the order they are added, and a post copies the matching ones
 * out of it before calling their handlers. Each entry is shared and carries its own alive flag, so
 * removal can both drop it from the list and stop a delivery already holding a copy. The recursive
 * mutex guards the list and the destroyed connections, but it is not held by delivery while
 * handlers run, so these may add, remove or post.
 */
#include "notifications.h"

#include <QCoreApplication>
#include <QObject>
#include <algorithm>

#include "platform/foundation/runloop.h"

namespace jl {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

NotificationCenter::~NotificationCenter() {
    *alive_ = false;
    shutDown();
}

void NotificationCenter::shutDown() {
    shutDown_ = true;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    for (auto& [observer, connection] : contexts_) QObject::disconnect(connection);
    contexts_.clear();
    // A delivery in progress holds its own references to entries, so clearing the list alone would
    // not stop it.
    for (const auto& e : entries_) *e->alive = false;
    entries_.clear();
}

void NotificationCenter::add(const void* observer, const QString& name, Handler handler,
                             const void* sender) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    entries_.push_back(std::make_shared<Entry>(Entry{observer, name, sender, std::move(handler),
                                                     std::make_shared<std::atomic<bool>>(true)}));
}

void NotificationCenter::addObserver(const void* observer, const QString& name, Handler handler,
                                     const void* sender) {
    if (shutDown_) return;
    add(observer, name, std::move(handler), sender);
}

void NotificationCenter::addObserver(QObject* context, const QString& name, Handler handler,
                                     const void* sender) {
    if (shutDown_ || !context) return;
    const void* key = context;
    // Held across both steps so the entry and its connection appear together; add() locks again,
    // which the recursive mutex allows.
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    add(key, name, std::move(handler), sender);
    // One connection serves all names of an object, since its destruction removes every entry
    // under that key.
    if (!contexts_.count(key)) {
        // Direct: runs in the destroying thread as the object goes.
        contexts_[key] =
            QObject::connect(context, &QObject::destroyed, [this, key] { removeObserver(key); });
    }
}

void NotificationCenter::forgetContext(const void* observer) {
    auto it = contexts_.find(observer);
    if (it == contexts_.end()) return;
    QObject::disconnect(it->second);
    contexts_.erase(it);
}

void NotificationCenter::removeObserver(const void* observer) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::erase_if(entries_, [&](const std::shared_ptr<Entry>& e) {
        if (e->observer != observer) return false;
        *e->alive = false;
        return true;
    });
    forgetContext(observer);
}

void NotificationCenter::removeObserver(const void* observer, const QString& name) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    bool others = false;
    std::erase_if(entries_, [&](const std::shared_ptr<Entry>& e) {
        if (e->observer != observer) return false;
        if (e->name != name) {
            others = true;
            return false;
        }
        *e->alive = false;
        return true;
    });
    // With entries for "a" and "b", removing "a" keeps the connection because "b" still needs it;
    // removing "b" then drops it.
    if (!others) forgetContext(observer);
}

void NotificationCenter::post(const QString& name, const void* sender,
                              const QVariantMap& userInfo) {
    if (shutDown_) return;
    // Without an application object the post is delivered directly in the calling thread.
    if (QCoreApplication::instance() && !isMainThread()) {
        callOnMain([this, alive = alive_, name, sender, userInfo] {
            // The flag is captured by value and tested first, because shutDown_ is itself a member
            // of the center.
            if (*alive && !shutDown_) deliver(name, sender, userInfo);
        });
        return;
    }
    deliver(name, sender, userInfo);
}

void NotificationCenter::deliver(const QString& name, const void* sender,
                                 const QVariantMap& userInfo) {
    std::vector<std::shared_ptr<Entry>> targets;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        for (const auto& e : entries_)
            if (e->name == name && (!e->sender || e->sender == sender)) targets.push_back(e);
    }
    const Notification n{name, sender, userInfo};
    for (const auto& e : targets) {
        // If A's handler removes B, B's flag is false here and it is skipped, while C still runs.
        // An observer added by A waits for the next post.
        if (*e->alive) e->handler(n);
    }
}

int NotificationCenter::observerCount(const QString& name) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return int(std::count_if(entries_.begin(), entries_.end(),
                             [&](const std::shared_ptr<Entry>& e) { return e->name == name; }));
}

}  // namespace jl
