// The waiting and cleaning pages of the quit-and-clean sheet as texts and states: which chosen apps closed, which
// are still waited for and which the user skipped, and how far the cleanup that follows has come. Plain values,
// worked out at every tick of the sheet from the Home scan controller's quit-wait sets.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomeQuitCopy.h"
#include "SorvelScanner/Cleanup/CleanupProgress.h"
#include "SorvelApp/Home/Logic/Common/HomeQuitApp.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

class QuitCleanWait {
public:
    enum class Colour { inkMuted, amber, green };
    struct Row {
        std::int32_t id = 0;
        std::string name;
        HomeQuitCopy::RowStatus status = HomeQuitCopy::RowStatus::quitting;
        bool skipped = false;
        std::string statusLine;
        Colour colour = Colour::inkMuted;
        // The freed bytes once the app closed or was skipped; else the row offers "Open app" and "Skip this app".
        std::optional<std::string> bytes;
        bool operator==(const Row&) const = default;
    };

    // Chosen apps in page order; `shown` are the apps brought forward with "Open app".
    QuitCleanWait(std::vector<HomeQuitApp> chosen, std::set<std::string> open, std::set<std::string> skipped,
                  std::set<std::int32_t> shown, double elapsed);

    std::vector<HomeQuitApp> waitingApps() const;
    std::vector<HomeQuitApp> skippedApps() const;
    std::size_t closedCount() const;
    std::int64_t seconds() const;
    std::string title() const;
    // "2 closed · 1 skipped · 7s"
    std::string counts() const;
    std::string countsAccessibilityValue() const;
    double fraction() const;
    std::vector<Row> rows() const;

    static constexpr const char* eyebrow = "Preparing cleanup";
    static constexpr const char* detail = "Save your work if an app asks. Cleaning starts as soon as they close.";
    static constexpr const char* footerNote =
        "After 20 seconds, files for apps still open are kept and cleanup continues.";
    static constexpr const char* cancelHint =
        "Cancels this cleanup without deleting any files. Apps already asked to quit may still close.";

    // The cleaning page: its title, and the bar's fraction (none: indeterminate).
    static std::string cleaningTitle(const std::optional<CleanupProgress>& progress);
    static std::optional<double> cleaningFraction(const std::optional<CleanupProgress>& progress);

private:
    bool isWaiting(const HomeQuitApp& app) const;
    bool isSkipped(const HomeQuitApp& app) const;

    std::vector<HomeQuitApp> chosen_;
    std::set<std::string> open_;
    std::set<std::string> skipped_;
    std::set<std::int32_t> shown_;
    double elapsed_ = 0;
};

}  // namespace sorvel
