// A user action reported as a feature action.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace sorvel {

// The cases carry no explicit values, so they number from 0 for inspect to 51 for runCommand. That
// number is what rawValue() uses as its index into the text table, and allCases repeats the same
// order so that telemetryAction() can turn an index back into a case. A case added or moved here
// must be added or moved at the same place in both arrays, and an addition also changes the length
// 52 in both. SorvelTelemetry::trackFeatureAction() takes one of these per reported action.
enum class TelemetryAction {
    inspect,
    reveal,
    open,
    preview,
    search,
    filter,
    sort,
    compare,
    refresh,
    // The first case whose text differs from its name: number 9 is sent as "select_all". Texts of
    // several words are lower case with underscores, so looking up "selectAll" finds nothing.
    selectAll,
    selectionChanged,
    cleanSelection,
    reviewFiles,
    reviewCategory,
    backToResults,
    viewCoverage,
    viewSafeguards,
    // Number 17, sent as "keep". Lookup compares whole texts, so the neighbouring "switch_keeper"
    // is not taken for it.
    keep,
    switchKeeper,
    // Numbers 19 and 20 are zoomIn and zoomOut. Swapping just these two lines would still compile,
    // but zoomIn would then be sent as "zoom_out".
    zoomIn,
    zoomOut,
    copyPath,
    sizeMode,
    pause,
    resume,
    // Expanding and collapsing are separate cases, so the sent text tells the direction without an
    // extra property.
    toolsExpanded,
    toolsCollapsed,
    chooseFolder,
    chooseSource,
    chooseDestination,
    pickerCancelled,
    accessSettings,
    storageSettings,
    updateHandoff,
    // Number 34. A case inserted above it in the enum alone would make it 35, and it would be sent
    // as "retire_backup", as would every later case under its successor's text.
    recovery,
    retireBackup,
    confirmTested,
    appearance,
    density,
    reduceMotion,
    exclusions,
    replayOnboarding,
    nextStep,
    previousStep,
    skip,
    startScan,
    privacy,
    support,
    loginItems,
    menuBarMonitor,
    textSize,
    // Number 51, the last valid index of both arrays. A case appended after it would be 52, and
    // rawValue() would read past the table until that has grown too.
    runCommand
};

// The text sent for the case.
std::string_view rawValue(TelemetryAction value);
// Exactly one of the raw values (letter case significant, nothing trimmed); nothing for any other text.
std::optional<TelemetryAction> telemetryAction(std::string_view rawValue);

namespace TelemetryActions {

// Declaration order.
inline constexpr std::array<TelemetryAction, 52> allCases{TelemetryAction::inspect,
                                                          TelemetryAction::reveal,
                                                          TelemetryAction::open,
                                                          TelemetryAction::preview,
                                                          TelemetryAction::search,
                                                          TelemetryAction::filter,
                                                          TelemetryAction::sort,
                                                          TelemetryAction::compare,
                                                          TelemetryAction::refresh,
                                                          TelemetryAction::selectAll,
                                                          TelemetryAction::selectionChanged,
                                                          TelemetryAction::cleanSelection,
                                                          TelemetryAction::reviewFiles,
                                                          TelemetryAction::reviewCategory,
                                                          TelemetryAction::backToResults,
                                                          TelemetryAction::viewCoverage,
                                                          TelemetryAction::viewSafeguards,
                                                          TelemetryAction::keep,
                                                          TelemetryAction::switchKeeper,
                                                          TelemetryAction::zoomIn,
                                                          TelemetryAction::zoomOut,
                                                          TelemetryAction::copyPath,
                                                          TelemetryAction::sizeMode,
                                                          TelemetryAction::pause,
                                                          TelemetryAction::resume,
                                                          TelemetryAction::toolsExpanded,
                                                          TelemetryAction::toolsCollapsed,
                                                          TelemetryAction::chooseFolder,
                                                          TelemetryAction::chooseSource,
                                                          TelemetryAction::chooseDestination,
                                                          TelemetryAction::pickerCancelled,
                                                          TelemetryAction::accessSettings,
                                                          TelemetryAction::storageSettings,
                                                          TelemetryAction::updateHandoff,
                                                          TelemetryAction::recovery,
                                                          TelemetryAction::retireBackup,
                                                          TelemetryAction::confirmTested,
                                                          TelemetryAction::appearance,
                                                          TelemetryAction::density,
                                                          TelemetryAction::reduceMotion,
                                                          TelemetryAction::exclusions,
                                                          TelemetryAction::replayOnboarding,
                                                          TelemetryAction::nextStep,
                                                          TelemetryAction::previousStep,
                                                          TelemetryAction::skip,
                                                          TelemetryAction::startScan,
                                                          TelemetryAction::privacy,
                                                          TelemetryAction::support,
                                                          TelemetryAction::loginItems,
                                                          TelemetryAction::menuBarMonitor,
                                                          TelemetryAction::textSize,
                                                          TelemetryAction::runCommand};

}  // namespace TelemetryActions

}  // namespace sorvel
