#include "SorvelApp/Frame/NotificationCenter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>

#include <map>
#include <mutex>
#include <vector>

namespace sorvel {

struct NotificationCenter::Registry {
    struct Entry {
        std::string name;
        Observer observer;
        bool removed = false;
    };

    mutable std::mutex mutex;
    std::uint64_t nextToken = 1;
    std::map<std::uint64_t, std::shared_ptr<Entry>> entries;

    void remove(std::uint64_t token) {
        std::lock_guard guard(mutex);
        const auto found = entries.find(token);
        if (found == entries.end()) return;
        found->second->removed = true;
        entries.erase(found);
    }

    // Runs on the main thread.
    void deliver(const Notification& notification) {
        std::vector<std::shared_ptr<Entry>> matching;
        {
            std::lock_guard guard(mutex);
            for (const auto& [token, entry] : entries) {
                if (entry->name == notification.name) matching.push_back(entry);
            }
        }
        for (const auto& entry : matching) {
            // An earlier observer may have ended this one.
            bool removed = false;
            {
                std::lock_guard guard(mutex);
                removed = entry->removed;
            }
            if (!removed) entry->observer(notification);
        }
    }
};

NotificationCenter::NotificationCenter() : registry_(std::make_shared<Registry>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter* const center = new NotificationCenter;
    return *center;
}

void NotificationCenter::post(std::string_view name, std::any object) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return;
    std::weak_ptr<Registry> registry = registry_;
    QMetaObject::invokeMethod(
        application,
        [registry, notification = Notification{std::string(name), std::move(object)}] {
            if (auto live = registry.lock()) live->deliver(notification);
        },
        Qt::QueuedConnection);
}

NotificationCenter::Observation NotificationCenter::observe(std::string_view name, Observer observer) {
    std::lock_guard guard(registry_->mutex);
    const std::uint64_t token = registry_->nextToken++;
    registry_->entries.emplace(
        token, std::make_shared<Registry::Entry>(Registry::Entry{std::string(name), std::move(observer)}));
    return Observation([registry = std::weak_ptr(registry_), token] {
        if (auto live = registry.lock()) live->remove(token);
    });
}

bool NotificationCenter::hasObservers(std::string_view name) const {
    std::lock_guard guard(registry_->mutex);
    for (const auto& [token, entry] : registry_->entries) {
        if (entry->name == name) return true;
    }
    return false;
}

}  // namespace sorvel
