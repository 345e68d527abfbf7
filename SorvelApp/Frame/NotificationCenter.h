// The application-wide notification centre: named notifications with an optional object, posted from
// any thread and delivered to their observers on the main thread, in the order they were posted.
#pragma once

#include "platform/Subscription.h"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace sorvel {

// The application-wide notification names.
namespace NotificationName {
// A string: a section's value, a section title, an alias, or "settings".
inline constexpr std::string_view sorvelNavigate = "Sorvel.navigate";
// No object.
inline constexpr std::string_view sorvelRequestOpenPanel = "Sorvel.requestOpenPanel";
// The FileURL of an application bundle.
inline constexpr std::string_view sorvelInspectApplication = "Sorvel.inspectApplication";
// A string: "open", "reveal", "getInfo", "copyPath" or "trash".
inline constexpr std::string_view sorvelMenuAction = "Sorvel.menuAction";
// A string: "start" or "cancel".
inline constexpr std::string_view sorvelHomeScanCommand = "Sorvel.homeScanCommand";
// A NodeID.
inline constexpr std::string_view sorvelShowGetInfo = "Sorvel.showGetInfo";
// No object.
inline constexpr std::string_view sorvelStorageChanged = "Sorvel.storageChanged";
}  // namespace NotificationName

struct Notification {
    std::string name;
    // Empty for none. Texts are std::string, locations FileURL, node ids NodeID.
    std::any object;
};

class NotificationCenter {
public:
    using Observer = std::function<void(const Notification&)>;

    // Ends one observation when destroyed (or on cancel()); safe to outlive the centre. An observation
    // ended on the main thread is not called again, not even for notifications already queued.
    using Observation = Subscription;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The centre every part of the application posts to and observes.
    static NotificationCenter& defaultCenter();

    // Queues the notification for the main thread; needs the QCoreApplication. Returns at once.
    void post(std::string_view name, std::any object = {});

    // Calls observer on the main thread with every later notification of that name.
    [[nodiscard]] Observation observe(std::string_view name, Observer observer);

    // Whether anything observes the name now.
    bool hasObservers(std::string_view name) const;

private:
    struct Registry;
    std::shared_ptr<Registry> registry_;
};

}  // namespace sorvel
