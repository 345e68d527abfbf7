/*
 * Keeps a single weekly request, with its next due time, as one entry in the user defaults and
 * shows it through the desktop's notification service. Adding stores the entry and arms a timer.
 * The timer leads to `fireDue`, which compares the clock with the stored time, sends the
 * notification if it is due, stores the following week and arms again. The schedule is read from
 * the defaults each time, so several objects over the same defaults see the same one. The ids of
 * shown notifications live only in memory, to match later clicks.
 */
#include "SorvelSystemReminderCenter.h"

#include "platform/UserDefaults.h"

#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCallWatcher>
#include <QtDBus/QDBusPendingReply>

#include <algorithm>
#include <ctime>

namespace sorvel {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

std::int64_t seconds(std::chrono::system_clock::time_point time) {
    return std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
}

}  // namespace

SorvelSystemReminderCenter::SorvelSystemReminderCenter(QDBusConnection bus, UserDefaults& defaults, Options options,
                                                       QObject* parent)
    : QObject(parent), bus_(std::move(bus)), defaults_(defaults), options_(std::move(options)) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &SorvelSystemReminderCenter::fireDue);
    // The slot is found by its text signature, so this must be changed together with
    // `onActionInvoked`.
    bus_.connect(service, path, interface, QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    // Takes up a schedule stored by an earlier run. If its time has passed, the wait is 0 and the
    // reminder fires once the event loop runs.
    arm();
}

std::chrono::system_clock::time_point
SorvelSystemReminderCenter::nextOccurrence(std::chrono::system_clock::time_point after, int weekday, int hour,
                                           int minute) {
    const std::time_t start = std::chrono::system_clock::to_time_t(after);
    std::tm local{};
    ::localtime_r(&start, &local);
    // Day 0 counts only if the time is still to come. Asked on a Monday at 10:00 sharp for Monday
    // 10:00, day 0 is not later than `start`, so the search has to reach day 7.
    for (int days = 0; days <= 8; ++days) {
        std::tm candidate = local;
        // May run past the end of the month; `mktime` carries it over, so 28 December plus 4 days
        // becomes 1 January.
        candidate.tm_mday += days;
        candidate.tm_hour = hour;
        candidate.tm_min = minute;
        candidate.tm_sec = 0;
        // Lets `mktime` work out daylight saving for the candidate's own date, so 10:00 stays
        // 10:00 on the clock after a change.
        candidate.tm_isdst = -1;
        const std::time_t when = std::mktime(&candidate);
        // `mktime` has set `tm_wday` for the candidate, counted from 0 = Sunday, hence the 1
        // added.
        if (candidate.tm_wday + 1 == weekday && when > start) return std::chrono::system_clock::from_time_t(when);
    }
    // Reached when no day matches, as with a weekday outside 1 to 7.
    return after + std::chrono::hours(24 * 7);
}

void SorvelSystemReminderCenter::serverAnswers(std::function<void(bool answered)> done) {
    // Without a session bus a call's watcher never reports, and the reminder's operations would wait for ever.
    if (!bus_.isConnected()) {
        // The timer delivers the answer from the event loop, after this call has returned, as an
        // answer from the bus would be.
        QTimer::singleShot(0, this, [done = std::move(done)] { done(false); });
        return;
    }
    const auto call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetServerInformation"));
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done = std::move(done)] {
        // The watcher is still sending its signal here, so it is deleted later and can be read on
        // the next line.
        watcher->deleteLater();
        done(!watcher->isError());
    });
}

void SorvelSystemReminderCenter::isAuthorized(std::function<void(bool authorized)> done) {
    serverAnswers(std::move(done));
}

// The answer is either true or nothing, never false; `SorvelReminders` treats nothing as a
// refusal.
void SorvelSystemReminderCenter::requestAuthorization(std::function<void(std::optional<bool> granted)> done) {
    // Desktop notifications ask no permission: a service that answers shows them.
    serverAnswers([done = std::move(done)](bool answered) { done(answered ? std::optional(true) : std::nullopt); });
}

// Storing overwrites the one entry, so a new request replaces the kept one whatever its
// identifier. `done` runs before this returns.
void SorvelSystemReminderCenter::add(ReminderRequest request, std::function<void(bool added)> done) {
    // Takes the values as they are; `SorvelReminders::request` has already limited them to their
    // ranges.
    const auto next = nextOccurrence(options_.now(), request.weekday, request.hour, request.minute);
    try {
        store(request, next);
    } catch (const std::exception&) {
        done(false);
        return;
    }
    arm();
    done(defaults_.synchronize());
}

// Notifications already shown stay in `shown_`, so a click on one is still reported after the
// schedule is gone.
void SorvelSystemReminderCenter::removePending(const std::vector<std::string>& identifiers) {
    const auto kept = pending();
    if (!kept) return;
    if (std::find(identifiers.begin(), identifiers.end(), kept->identifier) == identifiers.end()) return;
    defaults_.removeObject(scheduleKey);
    timer_.stop();
}

// Everything goes into one dictionary under one key, so the texts, the weekly time and the next
// due time are replaced together.
void SorvelSystemReminderCenter::store(const ReminderRequest& request, std::chrono::system_clock::time_point next) {
    defaults_.set(scheduleKey, PropertyListValue::Dictionary{
                                   {"identifier", request.identifier},
                                   {"title", request.title},
                                   {"body", request.body},
                                   {"weekday", request.weekday},
                                   {"hour", request.hour},
                                   {"minute", request.minute},
                                   {"next", seconds(next)},
                               });
}

// An entry that lacks a field, or holds one of another type, counts as nothing scheduled.
std::optional<ReminderRequest> SorvelSystemReminderCenter::pending() const {
    const auto stored = defaults_.dictionaryForKey(scheduleKey);
    if (!stored) return std::nullopt;
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto found = stored->find(key);
        const std::string* value = found == stored->end() ? nullptr : found->second.stringValue();
        return value ? std::optional(*value) : std::nullopt;
    };
    const auto number = [&](const char* key) -> std::optional<std::int64_t> {
        const auto found = stored->find(key);
        return found == stored->end() ? std::nullopt : found->second.integerValue();
    };
    const auto identifier = text("identifier"), title = text("title"), body = text("body");
    const auto weekday = number("weekday"), hour = number("hour"), minute = number("minute");
    if (!identifier || !title || !body || !weekday || !hour || !minute) return std::nullopt;
    return ReminderRequest{
        *identifier, *title, *body, static_cast<int>(*weekday), static_cast<int>(*hour), static_cast<int>(*minute)};
}

std::optional<std::chrono::system_clock::time_point> SorvelSystemReminderCenter::nextFireDate() const {
    const auto stored = defaults_.dictionaryForKey(scheduleKey);
    // A due time alone is not enough: `fireDue` also needs the complete request.
    if (!stored || !pending()) return std::nullopt;
    const auto found = stored->find("next");
    const auto next = found == stored->end() ? std::nullopt : found->second.integerValue();
    if (!next) return std::nullopt;
    return std::chrono::system_clock::time_point(std::chrono::seconds(*next));
}

void SorvelSystemReminderCenter::fireDue() {
    const auto request = pending();
    const auto due = nextFireDate();
    if (!request || !due) return;
    const auto now = options_.now();
    // The timer also wakes before the due time, at the latest after `longestWait`, so the clock
    // decides and an early wake only arms again. The next time is counted from `now`, not from the
    // missed time: due on a Monday at 10:00 and woken a week later at 10:01, it moves to the
    // Monday after that.
    if (now >= *due) {
        QVariantMap hints{{QStringLiteral("sound-name"), QStringLiteral("message-new-instant")},
                          {QStringLiteral("desktop-entry"), QStringLiteral("local.sorvel.app")}};
        auto call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
        // The order and types of these arguments are fixed by the `Notify` method. The 0 asks for
        // a new notification instead of replacing one, and -1 leaves the display time to the
        // service.
        call << QStringLiteral("Sorvel") << uint(0) << QString() << QString::fromStdString(request->title)
             << QString::fromStdString(request->body) << QStringList{QStringLiteral("default"), QStringLiteral("Open")}
             << hints << -1;
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, identifier = request->identifier] {
            watcher->deleteLater();
            QDBusPendingReply<uint> reply = *watcher;
            // The service picks the id, so it is known only from the reply. `onActionInvoked` uses
            // it to recognize the click.
            if (!reply.isError()) shown_[reply.value()] = identifier;
        });
        // A week missed while the machine was off is shown once, not once per week.
        store(*request, nextOccurrence(now, request->weekday, request->hour, request->minute));
    }
    arm();
}

void SorvelSystemReminderCenter::arm() {
    const auto due = nextFireDate();
    if (!due) {
        timer_.stop();
        return;
    }
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*due - options_.now());
    // An overdue time gives a negative wait, raised to 0. With a limit of one hour, a reminder due
    // in three hours is reached by waking and arming again along the way.
    timer_.start(std::clamp(wait, std::chrono::milliseconds(0), options_.longestWait));
}

// The signal also arrives for other programs' notifications, so ids not in `shown_` are ignored.
// The entry is erased before the callback, so each shown reminder is reported at most once.
void SorvelSystemReminderCenter::onActionInvoked(uint id, const QString&) {
    const auto found = shown_.find(id);
    if (found == shown_.end()) return;
    const std::string identifier = found->second;
    shown_.erase(found);
    if (options_.activated) options_.activated(identifier);
}

}  // namespace sorvel
