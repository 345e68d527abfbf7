// The texts and states of a running Home scan: the result card's progress strip, waiting clock and figures,
// the scanning card's elapsed line, and the six status cells under it. Plain C++ over the Home facts.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomeFacts.h"
#include "SorvelApp/Home/Logic/Common/HomeJunkSummary.h"
#include "SorvelApp/Home/Logic/Common/HomeScanStepState.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorvel {

// One status cell under the scanning card.
struct HomeStepCell {
    std::string title;
    std::string subtitle;
    HomeScanStepState state = HomeScanStepState::waiting;
    std::optional<std::string> bytes;  // shown only when present
    double opacity = 1.0;

    bool operator==(const HomeStepCell&) const = default;
};

namespace HomeScanProgress {

// Whole seconds since the scan started; 0 when the start lies ahead.
std::int64_t elapsedSeconds(const HomeFacts& facts, double now);
// "1:15 elapsed": minutes are never wrapped into hours.
std::string elapsedText(std::int64_t seconds);

// The progress strip: its label, the entries line (transparent at 0 or less) and its accessibility value.
std::string stripLabel(const HomeFacts& facts);
std::string entriesLine(const HomeFacts& facts);
bool entriesVisible(const HomeFacts& facts);
std::string stripAccessibilityValue(const HomeFacts& facts);
// The waiting clock: the remaining-time or waiting text, and the elapsed text.
std::pair<std::string, std::string> waitingClock(const HomeFacts& facts, double now);
// The engine's file activity without spaces and middle dots at either end.
std::string progressDetails(const std::string& fileActivity);
// "Ready to clean", "Apps to quit", "Needs another look" with their byte sizes.
std::vector<std::pair<std::string, std::string>> resultStats(const HomeJunkSummary& summary);
// "Also found 2 GB that Sorvel won’t clean automatically", when found bytes exceed the cleanable ones.
std::optional<std::string> alsoFoundNote(std::int64_t foundBytes, const HomeJunkSummary& summary);

// The scanning card's stage line, elapsed line and the accessibility of its progress panel.
std::string scanningElapsedLine(const HomeFacts& facts, double now);
std::string panelAccessibilityLabel(const HomeFacts& facts);
std::string panelAccessibilityValue(const HomeFacts& facts);

// The state of the temporary-files step (false) or the developer step (true).
HomeScanStepState stepState(const HomeFacts& facts, bool developer);
std::string stepSubtitle(HomeScanStepState state);
// The six cells, always in the same order.
std::vector<HomeStepCell> statusCells(const HomeFacts& facts);
// The angle of the checking arc at `seconds` since 2001, or -90 while it stands still.
double spinnerAngle(double seconds, bool still);

}  // namespace HomeScanProgress

}  // namespace sorvel
