// The rule that decides when a movie is paused, played or restarted as it becomes allowed to play
// and stops being allowed, and what happens when it reaches its end.
#pragma once

#include <string_view>

namespace sorvel {

enum class SorvelPlaybackCommand { none, pause, play, restartAndPlay };

std::string_view caseName(SorvelPlaybackCommand command);

struct SorvelPlaybackLifecycle {
    bool wasEligible = false;
    bool completedOneShot = false;
    bool loopAwaitingRestart = false;

    // The command for the player now that it may (or may not) play.
    SorvelPlaybackCommand command(bool eligible, bool loops);
    // The command when the movie has reached its end; records what the next eligibility must do.
    SorvelPlaybackCommand ended(bool eligible, bool loops);

    bool operator==(const SorvelPlaybackLifecycle&) const = default;
};

}  // namespace sorvel
