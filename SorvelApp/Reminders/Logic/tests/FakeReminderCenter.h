// A notification service whose answers the test releases one at a time, and the defaults it is tested with.
#pragma once

#include "SorvelApp/Reminders/Logic/SorvelReminderCenter.h"
#include "platform/UserDefaults.h"
#include "platform/tests/ScratchFolder.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvel::reminders_testing {

// Questions are kept as closures in `answers`. They read `authorized`, `grant` and `addSucceeds`
// when they are run, not when they are queued, so a test can still change the outcome while a
// question is outstanding.
struct FakeReminderCenter : SorvelReminderCenter {
    void isAuthorized(std::function<void(bool)> done) override {
        answers.push_back([this, done] { done(authorized); });
    }
    void requestAuthorization(std::function<void(std::optional<bool>)> done) override {
        answers.push_back([this, done] { done(grant); });
    }
    void add(ReminderRequest request, std::function<void(bool)> done) override {
        answers.push_back([this, request, done] {
            // The request becomes pending only when its answer is released; a removal made before
            // that does not find it.
            if (addSucceeds) pending.push_back(request);
            done(addSucceeds);
        });
    }
    // Takes effect at once, without an answer to release.
    void removePending(const std::vector<std::string>& identifiers) override {
        std::erase_if(pending, [&](const ReminderRequest& r) {
            return std::find(identifiers.begin(), identifiers.end(), r.identifier) != identifiers.end();
        });
    }
    void answerAll() {
        while (!answers.empty()) {
            auto next = std::move(answers.front());
            // Taken off before it runs, because an answer can queue another: a granted
            // authorization queues the addition, which this same loop then releases.
            answers.pop_front();
            next();
        }
    }

    bool authorized = true;
    std::optional<bool> grant = true;
    bool addSucceeds = true;
    std::vector<ReminderRequest> pending;
    std::deque<std::function<void()>> answers;
};

// Members are built in this order: `defaults` needs the folder from `scratch`, which is also
// destroyed after it.
struct RemindersHarness {
    RemindersHarness() : defaults("local.sorvel.test", scratch.url("Preferences", true)) {}
    testing::ScratchFolder scratch;
    UserDefaults defaults;
    FakeReminderCenter center;
};

}  // namespace sorvel::reminders_testing
