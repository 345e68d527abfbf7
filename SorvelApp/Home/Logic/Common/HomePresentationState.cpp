/*
 * Reduces the Home screen's flags to one state by testing them in a fixed order, and maps a state
 * to its raw name and mascot pose. Both switches list the states without a default; the return
 * after each serves only a value outside the enumeration.
 */
#include "SorvelApp/Home/Logic/Common/HomePresentationState.h"

namespace sorvel {

std::string_view HomePresentationStates::rawValue(HomePresentationState state) {
    switch (state) {
    case HomePresentationState::ready: return "ready";
    case HomePresentationState::searching: return "searching";
    case HomePresentationState::results: return "results";
    case HomePresentationState::empty: return "empty";
    case HomePresentationState::failure: return "failure";
    case HomePresentationState::cancelled: return "cancelled";
    case HomePresentationState::selection: return "selection";
    case HomePresentationState::cleaning: return "cleaning";
    case HomePresentationState::outcome: return "outcome";
    }
    return "ready";
}

HomePresentationState homePresentationState(const HomePresentationFlags& flags) {
    if (flags.cleaning) return HomePresentationState::cleaning;
    if (flags.scanning) return HomePresentationState::searching;
    // Choosing counts only with a result; without one the later tests decide. It also hides an
    // existing outcome until choosing ends.
    if (flags.choosing && flags.hasResult) return HomePresentationState::selection;
    if (flags.hasOutcome) return HomePresentationState::outcome;
    // A cancelled or failed scan outranks a result, so a result that is present beside it does not
    // lead to the results state.
    if (flags.terminal == HomeScanTerminalState::cancelled) return HomePresentationState::cancelled;
    if (flags.terminal == HomeScanTerminalState::failed) return HomePresentationState::failure;
    // Findings matter only here: without a result the state is ready even when `hasFindings` is
    // set.
    if (flags.hasResult) return flags.hasFindings ? HomePresentationState::results : HomePresentationState::empty;
    return HomePresentationState::ready;
}

SorvelMascotPose homeMascotPose(HomePresentationState state) {
    switch (state) {
    case HomePresentationState::ready:
    case HomePresentationState::failure:
    case HomePresentationState::cancelled: return SorvelMascotPose::welcome;
    case HomePresentationState::searching: return SorvelMascotPose::searchFiles;
    case HomePresentationState::results:
    case HomePresentationState::selection: return SorvelMascotPose::reviewFiles;
    case HomePresentationState::cleaning: return SorvelMascotPose::cleaning;
    case HomePresentationState::empty:
    case HomePresentationState::outcome: return SorvelMascotPose::resting;
    }
    return SorvelMascotPose::welcome;
}

}  // namespace sorvel
