/*
 * Turns the facts of a running scan, and a clock value where time matters, into the texts, states
 * and opacities Home shows. Nothing is remembered between calls, so each redraw works everything
 * out from the facts again. The first two status cells get their state from `homeScanStepState` by
 * way of `stepState`; `statusCells` itself decides the app data and leftovers cells. A requested
 * cancellation replaces the labels and the time estimate, while the elapsed time goes on counting.
 */
#include "SorvelApp/Home/Logic/Common/HomeScanProgress.h"

#include "SorvelScanner/Junk/JunkCategory.h"
#include "platform/SharedFormatters.h"
#include "platform/SaturatingMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sorvel::HomeScanProgress {

namespace {

constexpr double dimmed = 0.55;

// Takes at most one space or dot from each end per round and repeats until a round removes
// nothing. " · 12 files · " loses its outer spaces, then the dots, then the inner spaces, and ends
// as "12 files"; dots between words stay. The dot is compared as a string because it takes more
// than one byte in UTF-8.
std::string trimmedOfDots(const std::string& text) {
    static const std::string dot = "·";
    std::string_view view(text);
    bool trimmed = true;
    while (trimmed && !view.empty()) {
        trimmed = false;
        if (view.front() == ' ') {
            view.remove_prefix(1);
            trimmed = true;
        } else if (view.substr(0, dot.size()) == dot) {
            view.remove_prefix(dot.size());
            trimmed = true;
        }
        // The front step may just have removed the last character, so the view is tested again
        // before `back()`.
        if (!view.empty() && view.back() == ' ') {
            view.remove_suffix(1);
            trimmed = true;
        } else if (view.size() >= dot.size() && view.substr(view.size() - dot.size()) == dot) {
            view.remove_suffix(dot.size());
            trimmed = true;
        }
    }
    return std::string(view);
}

// A step with bytes is shown at full opacity even while it waits; without bytes, only a step being
// checked or already checked is.
HomeStepCell measuredCell(std::string title, HomeScanStepState state, std::int64_t bytes) {
    HomeStepCell cell{std::move(title), stepSubtitle(state), state, std::nullopt, 1.0};
    if (bytes >= 1) cell.bytes = sharedByteCountFormatter().string(bytes);
    const bool lit = state == HomeScanStepState::checking || state == HomeScanStepState::checked || cell.bytes;
    cell.opacity = lit ? 1.0 : dimmed;
    return cell;
}

// A summary that counted nothing still shows the last-run subtitle, but no size, and stays dimmed.
// Without a summary the cell says where the check is made instead.
HomeStepCell toolCell(std::string title, const std::optional<HomeToolSummary>& summary, std::string lastRun,
                      std::string elsewhere) {
    HomeStepCell cell{std::move(title), summary ? std::move(lastRun) : std::move(elsewhere),
                      HomeScanStepState::notInScan, std::nullopt, 1.0};
    if (summary && summary->count > 0) cell.bytes = sharedByteCountFormatter().string(summary->bytes);
    cell.opacity = cell.bytes ? 1.0 : dimmed;
    return cell;
}

}  // namespace

std::int64_t elapsedSeconds(const HomeFacts& facts, double now) {
    // Cut down, not rounded: 75.9 seconds after the start gives 75.
    const double elapsed = std::trunc(now - facts.scanStartedAt);
    return elapsed < 1 ? 0 : static_cast<std::int64_t>(elapsed);
}

// Seconds are padded to two digits and minutes grow without limit: 3675 gives "61:15 elapsed".
std::string elapsedText(std::int64_t seconds) {
    char text[48];
    std::snprintf(text, sizeof text, "%lld:%02lld elapsed", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
    return text;
}

std::string stripLabel(const HomeFacts& facts) {
    return facts.cancellationRequested ? "Stopping the scan…" : facts.stageProgress.label();
}

std::string entriesLine(const HomeFacts& facts) {
    return sharedNumberFormatter().stringOrPlainDigits(facts.stageProgress.entriesInLocation) +
           " entries found in this location";
}

bool entriesVisible(const HomeFacts& facts) { return facts.stageProgress.entriesInLocation > 0; }

std::string stripAccessibilityValue(const HomeFacts& facts) {
    // Rounded to the nearest whole percent, so a fraction of 0.426 reads "43 percent".
    const auto percent = static_cast<long long>(std::round(facts.stageProgress.fraction() * 100));
    std::string value = std::to_string(percent) + " percent";
    if (facts.stageProgress.entriesInLocation >= 1) {
        value += ", " + std::to_string(facts.stageProgress.entriesInLocation) + " entries found in this location";
    }
    return value;
}

std::pair<std::string, std::string> waitingClock(const HomeFacts& facts, double now) {
    return {facts.cancellationRequested ? "Waiting for file access…" : facts.timeEstimate.remainingText(now),
            elapsedText(elapsedSeconds(facts, now))};
}

std::string progressDetails(const std::string& fileActivity) { return trimmedOfDots(fileActivity); }

// The last row joins two sums of the summary, the waiting bytes and those that need a check.
std::vector<std::pair<std::string, std::string>> resultStats(const HomeJunkSummary& summary) {
    const auto& bytes = sharedByteCountFormatter();
    return {
        {"Ready to clean", bytes.string(summary.readyBytes)},
        {"Apps to quit", bytes.string(summary.quitBytes)},
        {"Needs another look", bytes.string(SaturatingMath::addBytes(summary.waitingBytes, summary.needsCheckBytes))}};
}

std::optional<std::string> alsoFoundNote(std::int64_t foundBytes, const HomeJunkSummary& summary) {
    // What was found less what is ready or waits for an app to quit: 10 GB found with 6 GB ready
    // and 2 GB to quit leaves 2 GB. When nothing is left, or the cleanable sum is larger, there is
    // no note.
    const std::int64_t left =
        SaturatingMath::subtract(foundBytes, SaturatingMath::addBytes(summary.readyBytes, summary.quitBytes));
    if (left < 1) return std::nullopt;
    return "Also found " + sharedByteCountFormatter().string(left) + " that Sorvel won’t clean automatically";
}

std::string scanningElapsedLine(const HomeFacts& facts, double now) {
    const std::string elapsed = " · " + elapsedText(elapsedSeconds(facts, now));
    if (facts.cancellationRequested) return "Waiting for file access" + elapsed;
    return sharedNumberFormatter().stringOrPlainDigits(facts.stageProgress.filesChecked) + " files checked" + elapsed;
}

std::string panelAccessibilityLabel(const HomeFacts& facts) {
    return facts.cancellationRequested ? "Stopping the scan" : facts.stageProgress.label();
}

std::string panelAccessibilityValue(const HomeFacts& facts) {
    return sharedNumberFormatter().stringOrPlainDigits(facts.stageProgress.filesChecked) + " files checked";
}

HomeScanStepState stepState(const HomeFacts& facts, bool developer) {
    // Without a preview there is no active category and nothing scanned, so only the scan's own
    // category and its stage decide the state.
    HomeScanStepFacts step{.scanningCategory = facts.scanningCategory, .stage = facts.stageProgress.stage};
    if (facts.preview) {
        step.activeCategory = facts.preview->activeCategory;
        if (facts.preview->completedResult) step.scanned = facts.preview->completedResult->scannedCategories;
    }
    return homeScanStepState(developer ? HomeScanStep::developer : HomeScanStep::temporaryFiles, step);
}

std::string stepSubtitle(HomeScanStepState state) {
    switch (state) {
    case HomeScanStepState::waiting: return "Waiting";
    case HomeScanStepState::checking: return "Checking…";
    case HomeScanStepState::checked: return "Checked";
    case HomeScanStepState::notInScan: return "";
    }
    return "";
}

std::vector<HomeStepCell> statusCells(const HomeFacts& facts) {
    std::int64_t temporary = 0;
    std::int64_t developer = 0;
    if (facts.preview) {
        for (const auto& [category, bytes] : facts.preview->categoryBytes) {
            // Every category but developer adds to the temporary files, the same split
            // `homeScanStepState` makes, so a cell's size and state cover the same categories.
            std::int64_t& sum = category == JunkCategory::developer ? developer : temporary;
            sum = SaturatingMath::addBytes(sum, bytes);
        }
    }
    std::vector<HomeStepCell> cells;
    cells.push_back(measuredCell("Temporary files", stepState(facts, false), temporary));
    cells.push_back(measuredCell("Developer storage", stepState(facts, true), developer));

    HomeStepCell appData{"App data", "Waiting", HomeScanStepState::waiting, std::nullopt, dimmed};
    // The order of these tests matters: a leftovers check under way means app data is done, so it
    // is tested before the stage and wins even if the stage is still `measuringStorage`. A scan
    // that is not deep leaves app data out whatever the other facts say.
    if (!facts.stageProgress.deep) {
        appData = {"App data", "Included with Full scan", HomeScanStepState::notInScan, std::nullopt, dimmed};
    } else if (facts.checkingLeftovers) {
        appData = {"App data", "Checked", HomeScanStepState::checked, std::nullopt, 1.0};
    } else if (facts.stageProgress.stage == ScanStage::measuringStorage) {
        appData = {"App data", "Checking…", HomeScanStepState::checking, std::nullopt, 1.0};
    }
    cells.push_back(appData);

    HomeStepCell leftovers{"Leftovers from removed apps", "Checked in Apps", HomeScanStepState::notInScan, std::nullopt,
                           dimmed};
    // A scan of one category never checks leftovers, so the cell then keeps pointing to Apps.
    if (facts.showsLeftovers && !facts.scanningCategory) {
        leftovers = facts.checkingLeftovers
                        ? HomeStepCell{leftovers.title, "Checking…", HomeScanStepState::checking, std::nullopt, 1.0}
                        : HomeStepCell{leftovers.title, "Waiting", HomeScanStepState::waiting, std::nullopt, dimmed};
    }
    cells.push_back(leftovers);
    // These two cells show what earlier runs of other tools found; the running scan does not
    // change their state.
    cells.push_back(toolCell("Large & old files", facts.largeFiles, "From your last folder scan", "Checked in Files"));
    cells.push_back(
        toolCell("Duplicate files", facts.duplicates, "From your last comparison", "Checked in Duplicates"));
    return cells;
}

double spinnerAngle(double seconds, bool still) {
    if (still) return -90;
    // One turn takes 1.2 seconds, and the angle starts again from 0 after each: at 1.5 seconds,
    // 0.3 of 1.2 is a quarter turn, 90 degrees.
    return std::fmod(seconds, 1.2) / 1.2 * 360;
}

}  // namespace sorvel::HomeScanProgress
