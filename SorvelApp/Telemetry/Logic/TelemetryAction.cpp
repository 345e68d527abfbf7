/*
 * Translates user actions to the texts they are sent as, and back. Both directions rest on
 * position: the number of an enum case is its index in the text table here and in
 * TelemetryActions::allCases in the header. Sending indexes the table directly, while reading a
 * text searches the table and takes the case at the same index. The three lists must therefore
 * keep one order and one length; the compiler does not compare their order.
 */
#include "TelemetryAction.h"

#include <cstddef>

namespace sorvel {

namespace {
// Must follow the enum's declaration order: zoomOut is number 20, so "zoom_out" has to stand at
// index 20. An extra text beyond the 52 fails to compile, but a missing one does not: the last
// element would silently become an empty view, and the texts after the gap would belong to the
// wrong cases.
constexpr std::array<std::string_view, 52> actionRawValues{"inspect",
                                                           "reveal",
                                                           "open",
                                                           "preview",
                                                           "search",
                                                           "filter",
                                                           "sort",
                                                           "compare",
                                                           "refresh",
                                                           "select_all",
                                                           "selection_changed",
                                                           "clean_selection",
                                                           "review_files",
                                                           "review_category",
                                                           "back_to_results",
                                                           "view_coverage",
                                                           "view_safeguards",
                                                           "keep",
                                                           "switch_keeper",
                                                           "zoom_in",
                                                           "zoom_out",
                                                           "copy_path",
                                                           "size_mode",
                                                           "pause",
                                                           "resume",
                                                           "tools_expanded",
                                                           "tools_collapsed",
                                                           "choose_folder",
                                                           "choose_source",
                                                           "choose_destination",
                                                           "picker_cancelled",
                                                           "access_settings",
                                                           "storage_settings",
                                                           "update_handoff",
                                                           "recovery",
                                                           "retire_backup",
                                                           "confirm_tested",
                                                           "appearance",
                                                           "density",
                                                           "reduce_motion",
                                                           "exclusions",
                                                           "replay_onboarding",
                                                           "next_step",
                                                           "previous_step",
                                                           "skip",
                                                           "start_scan",
                                                           "privacy",
                                                           "support",
                                                           "login_items",
                                                           "menu_bar_monitor",
                                                           "text_size",
                                                           "run_command"};
}

// The index is not checked, so the value must be a declared case, 0 to 51. The returned view
// refers to a string literal and stays valid for the whole run.
std::string_view rawValue(TelemetryAction value) { return actionRawValues[static_cast<std::size_t>(value)]; }

// A linear search, enough for 52 short texts, that reads the table above instead of keeping a
// second mapping.
std::optional<TelemetryAction> telemetryAction(std::string_view rawValue) {
    for (std::size_t i = 0; i < actionRawValues.size(); ++i) {
        // Compares the whole text. For "pause" the match comes at index 23, and allCases[23] is
        // TelemetryAction::pause.
        if (actionRawValues[i] == rawValue) return TelemetryActions::allCases[i];
    }
    // Unknown and empty texts end here, so callers must handle a missing action.
    return std::nullopt;
}

}  // namespace sorvel
