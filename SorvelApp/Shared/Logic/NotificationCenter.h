// The application-wide notification centre: the notifications of Shared/Notifications.h, posted from any thread
// and delivered to their observers on the main thread, in the order they were posted.
#pragma once

#include "SorvelApp/Shared/Logic/Notifications.h"
#include "platform/Subscription.h"

#include <functional>
#include <memory>
#include <typeindex>
#include <utility>

namespace sorvel {

class MainThreadExecutor;

class NotificationCenter {
public:
    // Ends one observation when destroyed (or on cancel()); safe to outlive the centre. An observation
    // ended on the main thread is not called again, not even for notifications already queued.
    using Observation = Subscription;

    // Notifications are delivered through `executor`, which must outlive the centre.
    explicit NotificationCenter(MainThreadExecutor& executor);
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // Queues the notification for the main thread. Returns at once.
    template <class Note>
    void post(Note note) {
        post(typeid(Note), std::make_shared<const Note>(std::move(note)));
    }

    // Calls the observer on the main thread with every later notification of that type.
    template <class Note>
    [[nodiscard]] Observation observe(std::function<void(const Note&)> observer) {
        return observe(typeid(Note), [observer = std::move(observer)](const void* note) {
            observer(*static_cast<const Note*>(note));
        });
    }

    // Whether anything observes that notification now.
    template <class Note>
    bool hasObservers() const {
        return hasObservers(typeid(Note));
    }

private:
    struct Registry;
    void post(std::type_index type, std::shared_ptr<const void> note);
    Observation observe(std::type_index type, std::function<void(const void*)> observer);
    bool hasObservers(std::type_index type) const;

    MainThreadExecutor& executor_;
    std::shared_ptr<Registry> registry_;
};

}  // namespace sorvel
