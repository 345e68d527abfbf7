/*
 * Keeps the user's switch and chosen time in the user defaults and turns them into a pending
 * request with the notification service, publishing the outcome in `status`. The public operations
 * are queued. Each gets a `finished` callback, and the next one starts only once that has been
 * called, so two of them cannot interleave while an answer is outstanding. The callbacks hold
 * `this`, so the object must outlive the answers it waits for.
 */
#include "SorvelReminders.h"

#include "platform/UserDefaults.h"

#include <algorithm>

namespace sorvel {

namespace {

// A missing or non-integer value gives the fallback. Clamping comes before the cast so that a
// large number cannot wrap: 5'000'000'000 becomes 1'000'000.
int storedInteger(const UserDefaults& defaults, std::string_view key, int fallback) {
    const auto value = defaults.object(key);
    const auto integer = value ? value->integerValue() : std::nullopt;
    if (!integer) return fallback;
    return static_cast<int>(std::clamp<std::int64_t>(*integer, -1'000'000, 1'000'000));
}

}  // namespace

SorvelReminders::SorvelReminders(SorvelReminderCenter& center, UserDefaults& defaults)
    : center_(center), defaults_(defaults) {
    // This is provisional: only `refresh` asks the service and may turn it into `denied`.
    if (wanted()) status = Status::scheduled;
}

int SorvelReminders::weekday() const { return storedInteger(defaults_, weekdayKey, 2); }
int SorvelReminders::hour() const { return storedInteger(defaults_, hourKey, 10); }
int SorvelReminders::minute() const { return storedInteger(defaults_, minuteKey, 0); }

bool SorvelReminders::wanted() const { return defaults_.boolForKey(enabledKey); }

void SorvelReminders::removePending() { center_.removePending({std::string(requestIdentifier)}); }

bool SorvelReminders::endIfTurnedOff() {
    if (wanted()) return false;
    removePending();
    status = Status::off;
    return true;
}

ReminderRequest SorvelReminders::request() const {
    // Limits are applied here and not when storing, so a stored 0, 25, -5 is requested as 1, 23,
    // 0.
    return {std::string(requestIdentifier), std::string(title),        std::string(body),
            std::clamp(weekday(), 1, 7),    std::clamp(hour(), 0, 23), std::clamp(minute(), 0, 59)};
}

void SorvelReminders::enqueue(Operation operation, std::function<void()> done) {
    queue_.emplace_back(std::move(operation), std::move(done));
    // `running_` stays true while an answer is outstanding or a `done` runs, so an operation
    // started then is only appended.
    if (!running_) runNext();
}

void SorvelReminders::runNext() {
    if (queue_.empty()) {
        running_ = false;
        return;
    }
    // Set before the operation runs, because it may finish, and its `done` may enqueue more,
    // before the call returns.
    running_ = true;
    auto [operation, done] = std::move(queue_.front());
    queue_.pop_front();
    // Every operation must call `finished` once on each path; otherwise `running_` stays true and
    // the queue stands still.
    operation([this, done = std::move(done)] {
        if (done) done();
        runNext();
    });
}

void SorvelReminders::refresh(std::function<void()> done) {
    enqueue(
        [this](std::function<void()> finished) {
            if (endIfTurnedOff()) {
                finished();
                return;
            }
            center_.isAuthorized([this, finished = std::move(finished)](bool authorized) {
                if (!endIfTurnedOff()) status = authorized ? Status::scheduled : Status::denied;
                finished();
            });
        },
        std::move(done));
}

void SorvelReminders::setEnabled(bool enabled, std::function<void()> done) {
    enqueue(
        [this, enabled](std::function<void()> finished) {
            if (!enabled) {
                removePending();
                defaults_.set(enabledKey, false);
                status = Status::off;
                finished();
                return;
            }
            center_.requestAuthorization([this, finished = std::move(finished)](std::optional<bool> granted) {
                if (granted.value_or(false)) {
                    // Stored before scheduling, because `scheduleNow` reads the switch again after
                    // the answer and would remove the new request if it still read off.
                    defaults_.set(enabledKey, true);
                    scheduleNow(finished);
                    return;
                }
                removePending();
                defaults_.set(enabledKey, false);
                status = Status::denied;
                finished();
            });
        },
        std::move(done));
}

void SorvelReminders::setTime(int weekday, int hour, int minute, std::function<void()> done) {
    enqueue(
        [this, weekday, hour, minute](std::function<void()> finished) {
            defaults_.set(weekdayKey, weekday);
            defaults_.set(hourKey, hour);
            defaults_.set(minuteKey, minute);
            if (!wanted()) {
                finished();
                return;
            }
            scheduleNow(std::move(finished));
        },
        std::move(done));
}

void SorvelReminders::schedule(std::function<void()> done) {
    enqueue([this](std::function<void()> finished) { scheduleNow(std::move(finished)); }, std::move(done));
}

void SorvelReminders::scheduleNow(std::function<void()> finished) {
    // The old request goes first, since adding is not relied on to replace it.
    removePending();
    center_.add(request(), [this, finished = std::move(finished)](bool added) {
        // The switch may have been turned off meanwhile (another window, the stored file): then nothing stays.
        if (!endIfTurnedOff()) status = added ? Status::scheduled : Status::failed;
        finished();
    });
}

}  // namespace sorvel
