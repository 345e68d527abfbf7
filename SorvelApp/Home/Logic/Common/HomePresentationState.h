// Which content the Home screen shows: one of nine states, decided from seven facts by a fixed precedence.
#pragma once

#include "SorvelApp/DesignSystem/SorvelMascotPose.h"
#include "SorvelApp/Home/Logic/Common/HomeScanActivity.h"

#include <array>
#include <string_view>

namespace sorvel {

enum class HomePresentationState { ready, searching, results, empty, failure, cancelled, selection, cleaning, outcome };

namespace HomePresentationStates {

inline constexpr std::array<HomePresentationState, 9> allCases{
    HomePresentationState::ready,     HomePresentationState::searching, HomePresentationState::results,
    HomePresentationState::empty,     HomePresentationState::failure,   HomePresentationState::cancelled,
    HomePresentationState::selection, HomePresentationState::cleaning,  HomePresentationState::outcome};

std::string_view rawValue(HomePresentationState state);

}  // namespace HomePresentationStates

// The facts the state is decided from, in the order of their precedence.
struct HomePresentationFlags {
    bool cleaning = false;
    bool scanning = false;
    bool choosing = false;
    bool hasResult = false;
    HomeScanTerminalState terminal = HomeScanTerminalState::none;
    bool hasFindings = false;
    bool hasOutcome = false;
};

// First match wins: cleaning, scanning, choosing files with a result, an outcome, a terminal state, a result.
HomePresentationState homePresentationState(const HomePresentationFlags& flags);

// The pose every Home mascot shows in that state.
SorvelMascotPose homeMascotPose(HomePresentationState state);

}  // namespace sorvel
