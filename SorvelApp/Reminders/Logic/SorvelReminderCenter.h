// The notification service as the weekly reminder sees it: authorization, adding one repeating request,
// removing pending requests. Every answer comes back on the main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {

struct ReminderRequest {
    std::string identifier;
    std::string title;
    std::string body;
    // Repeats every week at this local time; 1 = Sunday … 7 = Saturday.
    int weekday = 2;
    int hour = 10;
    int minute = 0;
    bool operator==(const ReminderRequest&) const = default;
};

class SorvelReminderCenter {
public:
    virtual ~SorvelReminderCenter() = default;

    virtual void isAuthorized(std::function<void(bool authorized)> done) = 0;
    // Nothing when the request failed.
    virtual void requestAuthorization(std::function<void(std::optional<bool> granted)> done) = 0;
    virtual void add(ReminderRequest request, std::function<void(bool added)> done) = 0;
    virtual void removePending(const std::vector<std::string>& identifiers) = 0;
};

}  // namespace sorvel
