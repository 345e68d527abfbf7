// Whether the system's authority (polkit) lets this administrator, in the process that asked, have the helper remove
// what they reviewed: an action of Sorvel's own (administrators only, the authentication kept a short while; its
// policy ships with the helper), asked of the very process the helper pinned (its id, start time and user, which
// polkit checks again), with the person's interaction allowed, so that the system's password prompt appears in their
// session. The prompt names what would be removed: the item's name and path go along as the details "item" and
// "path", which the action's message shows. They come from the request, so they travel as arguments of their own
// (no shell reads them), hold no control or direction-changing characters and are cut to a length a prompt shows.
// The checker is a program that answers as pkcheck does, by its exit status: 0 allows, anything else refuses, and
// one that has not answered within the time-out is stopped and counts as a refusal. Which program it is comes from
// the helper's configuration, never from the caller.
// One question is open at a time, whichever connection asks: each prompt is a person's to answer, and a program of
// theirs must not raise many at once. The others wait their turn; the time-out counts from when a connection asked
// for its turn, so that waiting and answering together stay within it.
#pragma once

#include "CallerCheck.h"

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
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

    // The most characters of an item's name and of its path the prompt is given.
    static constexpr std::size_t nameLimit = 80;
    static constexpr std::size_t pathLimit = 240;

    // What the person is asked to let the helper remove.
    struct Removal {
        std::string item;
        std::string path;
    };

    class Queue;

    // The right to ask: held by one connection at a time, until its question was answered.
    class Turn {
    public:
        Turn(Turn&& other) noexcept : queue_(std::exchange(other.queue_, nullptr)), deadline_(other.deadline_) {}
        Turn& operator=(Turn&&) = delete;
        ~Turn();
        std::chrono::steady_clock::time_point deadline() const { return deadline_; }

    private:
        friend class HelperAuthority;
        Turn(Queue* queue, std::chrono::steady_clock::time_point deadline) : queue_(queue), deadline_(deadline) {}

        Queue* queue_;
        std::chrono::steady_clock::time_point deadline_;
    };

    HelperAuthority(std::string checker, std::chrono::milliseconds timeout);
    HelperAuthority(HelperAuthority&&) noexcept;
    ~HelperAuthority();

    // Waits until no other question is open and every connection that asked for its turn earlier had it: the turn,
    // or nothing when the time-out passed first. `waiting` is called first when the turn is not free at once.
    std::optional<Turn> turn(const std::function<void()>& waiting) const;

    // The checker's arguments for `caller` asking for `removal` (pkcheck's).
    static std::vector<std::string> arguments(const PinnedCaller& caller, const Removal& removal);

    // `text` as the prompt may show it: valid UTF-8 (anything else becomes U+FFFD), without control characters,
    // line or paragraph separators or characters that change the direction of text or hide in it, and at most
    // `limit` characters (a longer one ends in "…").
    static std::string shown(std::string_view text, std::size_t limit);

    // Nothing when the authority allows `caller` the removal; else why not, for the log. Blocks until the checker
    // answers, at most until the turn's deadline.
    std::optional<std::string> refusal(const Turn& turn, const PinnedCaller& caller, const Removal& removal) const;

private:
    std::string checker_;
    std::chrono::milliseconds timeout_;
    std::unique_ptr<Queue> questions_;
};

}  // namespace sorvel
