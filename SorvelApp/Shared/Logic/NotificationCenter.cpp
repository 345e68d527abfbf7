/*
 * Keeps the observers in a registry and calls them through the executor. Posting only queues a
 * task; the observers are looked up when that task runs, so one added after a post but before its
 * delivery still hears it. The centre alone holds the registry strongly, while queued tasks and
 * observations hold weak pointers and do nothing once it is gone.
 */
#include "SorvelApp/Shared/Logic/NotificationCenter.h"

#include "platform/MainThreadExecutor.h"

#include <map>
#include <mutex>
#include <vector>

namespace sorvel {

struct NotificationCenter::Registry {
    struct Entry {
        std::type_index type;
        std::function<void(const void*)> observer;
        // Guarded by the mutex; it tells a delivery already holding a copy of this entry that the
        // observation has ended.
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
    void deliver(std::type_index type, const void* note) {
        // Copied under the lock and called outside it: the mutex is not recursive, so an observer
        // that observes or cancels during delivery would otherwise deadlock. The shared pointers
        // keep entries alive when they are erased meanwhile. Tokens ascend, so observers run in
        // the order they were added.
        std::vector<std::shared_ptr<Entry>> matching;
        {
            std::lock_guard guard(mutex);
            for (const auto& [token, entry] : entries) {
                if (entry->type == type) matching.push_back(entry);
            }
        }
        for (const auto& entry : matching) {
            // An earlier observer may have ended this one.
            bool removed = false;
            {
                std::lock_guard guard(mutex);
                removed = entry->removed;
            }
            if (!removed) entry->observer(note);
        }
    }
};

NotificationCenter::NotificationCenter(MainThreadExecutor& executor)
    : executor_(executor), registry_(std::make_shared<Registry>()) {}

NotificationCenter::~NotificationCenter() = default;

void NotificationCenter::post(std::type_index type, std::shared_ptr<const void> note) {
    executor_.post([registry = std::weak_ptr<Registry>(registry_), type, note = std::move(note)] {
        if (auto live = registry.lock()) live->deliver(type, note.get());
    });
}

NotificationCenter::Observation NotificationCenter::observe(std::type_index type,
                                                            std::function<void(const void*)> observer) {
    std::lock_guard guard(registry_->mutex);
    const std::uint64_t token = registry_->nextToken++;
    registry_->entries.emplace(token, std::make_shared<Registry::Entry>(Registry::Entry{type, std::move(observer)}));
    return Observation([registry = std::weak_ptr(registry_), token] {
        if (auto live = registry.lock()) live->remove(token);
    });
}

bool NotificationCenter::hasObservers(std::type_index type) const {
    std::lock_guard guard(registry_->mutex);
    for (const auto& [token, entry] : registry_->entries) {
        if (entry->type == type) return true;
    }
    return false;
}

}  // namespace sorvel
