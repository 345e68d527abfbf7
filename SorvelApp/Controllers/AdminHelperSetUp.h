// Turning the administrator helper on and off from a screen, the one way every screen does it: the text the person
// reads afterwards goes to the screen's answer, and an answer that comes after the screen is gone is dropped.
#pragma once

#include "platform/Lifetime.h"
#include "platform/Subscription.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sorvel {

class SorvelAdminHelper;

class AdminHelperSetUp {
public:
    using Answer = std::function<void(std::optional<std::string> text)>;

    // `answer` gets the text to show after each turn-on or turn-off (nothing when there is none), on the main
    // thread, only while this lives. Without a helper every call does nothing.
    AdminHelperSetUp(SorvelAdminHelper* helper, Answer answer);
    AdminHelperSetUp(const AdminHelperSetUp&) = delete;
    AdminHelperSetUp& operator=(const AdminHelperSetUp&) = delete;

    void turnOn();
    void turnOff();
    // The page where the person allows the helper; where nothing opens it, the answer says so until the helper
    // no longer waits for approval.
    void openApprovalSettings() const;

private:
    void answered(std::optional<std::string> text) const;

    SorvelAdminHelper* helper_;
    Answer answer_;
    mutable bool saidNotOpened_ = false;
    Subscription statusChanged_;
    Lifetime lifetime_;
};

}  // namespace sorvel
