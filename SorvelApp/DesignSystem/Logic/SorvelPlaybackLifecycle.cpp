#include "SorvelApp/DesignSystem/Logic/SorvelPlaybackLifecycle.h"

namespace sorvel {

std::string_view caseName(SorvelPlaybackCommand command) {
    switch (command) {
    case SorvelPlaybackCommand::none: return "none";
    case SorvelPlaybackCommand::pause: return "pause";
    case SorvelPlaybackCommand::play: return "play";
    case SorvelPlaybackCommand::restartAndPlay: return "restartAndPlay";
    }
    return "none";
}

SorvelPlaybackCommand SorvelPlaybackLifecycle::command(bool eligible, bool loops) {
    if (!eligible) {
        const SorvelPlaybackCommand result = wasEligible ? SorvelPlaybackCommand::pause : SorvelPlaybackCommand::none;
        wasEligible = false;
        return result;
    }
    SorvelPlaybackCommand result = SorvelPlaybackCommand::none;
    if (!wasEligible) {
        if (loops) {
            result = loopAwaitingRestart ? SorvelPlaybackCommand::restartAndPlay : SorvelPlaybackCommand::play;
            loopAwaitingRestart = false;
        } else {
            result = completedOneShot ? SorvelPlaybackCommand::none : SorvelPlaybackCommand::play;
        }
    }
    wasEligible = true;
    return result;
}

SorvelPlaybackCommand SorvelPlaybackLifecycle::ended(bool eligible, bool loops) {
    if (eligible && loops) return SorvelPlaybackCommand::restartAndPlay;
    if (loops) {
        loopAwaitingRestart = true;
    } else {
        completedOneShot = true;
    }
    return SorvelPlaybackCommand::none;
}

}  // namespace sorvel
