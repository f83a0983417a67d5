#include "notifications.h"

#include <algorithm>

namespace jl {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(const void* observer, const QString& name, Handler handler,
                                     const void* sender) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    entries_.push_back(std::make_shared<Entry>(
        Entry{observer, name, sender, std::move(handler), std::make_shared<bool>(true)}));
}

void NotificationCenter::removeObserver(const void* observer) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::erase_if(entries_, [&](const std::shared_ptr<Entry>& e) {
        if (e->observer != observer) return false;
        *e->alive = false;
        return true;
    });
}

void NotificationCenter::removeObserver(const void* observer, const QString& name) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::erase_if(entries_, [&](const std::shared_ptr<Entry>& e) {
        if (e->observer != observer || e->name != name) return false;
        *e->alive = false;
        return true;
    });
}

void NotificationCenter::post(const QString& name, const void* sender,
                              const QVariantMap& userInfo) {
    std::vector<std::shared_ptr<Entry>> targets;
    {
        std::lock_guard<std::recursive_mutex> lock(mutex_);
        for (const auto& e : entries_)
            if (e->name == name && (!e->sender || e->sender == sender)) targets.push_back(e);
    }
    const Notification n{name, sender, userInfo};
    for (const auto& e : targets) {
        if (*e->alive) e->handler(n);
    }
}

int NotificationCenter::observerCount(const QString& name) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return int(std::count_if(entries_.begin(), entries_.end(),
                             [&](const std::shared_ptr<Entry>& e) { return e->name == name; }));
}

}  // namespace jl
