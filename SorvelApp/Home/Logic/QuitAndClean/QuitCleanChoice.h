// The choose page of the quit-and-clean sheet as texts and amounts: what the cleanup frees now, what quitting the
// ticked apps adds, what stays open, the app rows and the start button. Plain values, worked out on every draw from
// the quit plan and the apps the user keeps open.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomeQuitPrompt.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

class QuitCleanChoice {
public:
    enum class Swatch { ready, quitting, kept };
    struct LegendItem {
        Swatch swatch = Swatch::ready;
        std::string label;
        std::string amount;
        bool operator==(const LegendItem&) const = default;
    };
    struct Row {
        std::int32_t id = 0;
        std::string name;
        std::string bytes;
        bool willQuit = true;
        std::string accessibilityLabel;
        std::string accessibilityValue;
        bool operator==(const Row&) const = default;
    };

    // Only identifiers of listed apps count as kept open.
    QuitCleanChoice(const HomeQuitPrompt& prompt, const std::set<std::int32_t>& keptOpen);

    std::vector<HomeQuitApp> tickedApps() const;
    std::int64_t tickedBytes() const;
    std::int64_t keptBytes() const;
    std::int64_t readyBytes() const { return prompt_.cleanableBytes(); }
    std::int64_t waitingBytes() const;
    std::int64_t stayOpenBytes() const;

    std::string total() const;
    std::vector<LegendItem> legend() const;
    std::string title() const;
    static const std::string& detail();
    // "· 2 of 3"
    std::string countLine() const;
    std::string linkTitle() const;
    // The kept-open set after the "Keep all open" / "Quit all" link.
    std::set<std::int32_t> afterLink() const;
    std::vector<Row> rows() const;
    // The kept-open set after one row's toggle: on quits the app.
    std::set<std::int32_t> toggled(std::int32_t id, bool quits) const;
    std::string startTitle() const;
    std::string startHint() const;
    // Nothing when no app stays open in any case.
    std::optional<std::string> backgroundNote() const;
    std::string stayOpenAmount() const;
    std::vector<std::pair<std::string, std::string>> stayOpenCells() const;

    static constexpr const char* quitNote = "Apps quit normally, so they can ask you to save. Nothing is force-quit.";
    static constexpr const char* neverQuitNote =
        "Sorvel never quits Finder, macOS services, menu bar tools or app helpers.";

private:
    const HomeQuitPrompt& prompt_;
    std::set<std::int32_t> keptOpen_;
};

}  // namespace sorvel
