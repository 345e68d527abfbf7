// Whether the system's authority (polkit) lets this administrator, in the process that asked, have the helper remove
// what they reviewed: an action of Sorvel's own (administrators only, the authentication kept a short while; its
// policy ships with the helper), asked of the very process the helper pinned (its id, start time and user, which
// polkit checks again), with the person's interaction allowed, so that the system's password prompt appears in their
// session. The checker is a program that answers as pkcheck does, by its exit status: 0 allows, anything else
// refuses, and one that has not answered within the time-out is stopped and counts as a refusal. Which program it is
// comes from the helper's configuration, never from the caller.
#pragma once

#include "CallerCheck.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

class HelperAuthority {
public:
    static constexpr std::string_view action = "local.sorvel.app.remove-protected";
    // What the application shows when the authority did not allow a removal.
    static constexpr std::string_view refusedText = "The administrator helper wasn't allowed to remove this.";
    // Long enough for a person to read the prompt and type a password.
    static constexpr std::chrono::minutes defaultTimeout{5};

    HelperAuthority(std::string checker, std::chrono::milliseconds timeout);

    // The checker's arguments for `caller` (pkcheck's).
    static std::vector<std::string> arguments(const PinnedCaller& caller);

    // Nothing when the authority allows `caller`; else why not, for the log. Blocks until the checker answers.
    std::optional<std::string> refusal(const PinnedCaller& caller) const;

private:
    std::string checker_;
    std::chrono::milliseconds timeout_;
};

}  // namespace sorvel
