/*
 * Works out the waiting page from the chosen apps and the sets of open and skipped identifiers,
 * and the cleaning page from a cleanup's progress. Each chosen app is in one of three states:
 * skipped if it shares an identifier with the skipped set, waiting if it shares one with the open
 * set and is not skipped, and closed otherwise. The title, counts, bar and rows all rest on the
 * same two tests, so they agree with each other. The cleaning functions are static and need only
 * the progress.
 */
#include "SorvelApp/Home/Logic/QuitAndClean/QuitCleanWait.h"

#include "platform/SharedFormatters.h"

#include <algorithm>
#include <cmath>

namespace sorvel {

namespace {

// One common member is enough. An empty set shares nothing, so an app without identifiers counts
// as closed.
bool sharesAny(const std::set<std::string>& a, const std::set<std::string>& b) {
    return std::any_of(a.begin(), a.end(), [&](const std::string& member) { return b.count(member) != 0; });
}

}  // namespace

QuitCleanWait::QuitCleanWait(std::vector<HomeQuitApp> chosen, std::set<std::string> open, std::set<std::string> skipped,
                             std::set<std::int32_t> shown, double elapsed)
    : chosen_(std::move(chosen)),
      open_(std::move(open)),
      skipped_(std::move(skipped)),
      shown_(std::move(shown)),
      elapsed_(elapsed) {}

// Skipping wins over being open: an app with identifiers a and b, where a is open and b skipped,
// is no longer waited for.
bool QuitCleanWait::isWaiting(const HomeQuitApp& app) const {
    return sharesAny(app.identifiers, open_) && !sharesAny(app.identifiers, skipped_);
}

bool QuitCleanWait::isSkipped(const HomeQuitApp& app) const { return sharesAny(app.identifiers, skipped_); }

std::vector<HomeQuitApp> QuitCleanWait::waitingApps() const {
    std::vector<HomeQuitApp> waiting;
    std::copy_if(chosen_.begin(), chosen_.end(), std::back_inserter(waiting),
                 [this](const HomeQuitApp& app) { return isWaiting(app); });
    return waiting;
}

std::vector<HomeQuitApp> QuitCleanWait::skippedApps() const {
    std::vector<HomeQuitApp> skipped;
    std::copy_if(chosen_.begin(), chosen_.end(), std::back_inserter(skipped),
                 [this](const HomeQuitApp& app) { return isSkipped(app); });
    return skipped;
}

// The waiting and skipped apps never overlap and both come from the chosen ones, so this unsigned
// subtraction cannot wrap. Five chosen, two waiting and one skipped leave two closed.
std::size_t QuitCleanWait::closedCount() const { return chosen_.size() - waitingApps().size() - skippedApps().size(); }

// Cuts off the fraction, so 7.9 seconds show as 7.
std::int64_t QuitCleanWait::seconds() const { return static_cast<std::int64_t>(std::trunc(elapsed_)); }

std::string QuitCleanWait::title() const {
    const auto waiting = waitingApps();
    if (waiting.empty()) return "Continuing cleanup…";
    std::vector<std::string> all, open;
    for (const auto& app : chosen_) all.push_back(app.name);
    for (const auto& app : waiting) open.push_back(app.name);
    return HomeQuitCopy::progressTitle(all, open, elapsed_);
}

std::string QuitCleanWait::counts() const {
    return groupedNumber(closedCount()) + " closed · " + groupedNumber(skippedApps().size()) + " skipped · " +
           std::to_string(seconds()) + "s";
}

std::string QuitCleanWait::countsAccessibilityValue() const {
    return groupedNumber(closedCount()) + " closed, " + groupedNumber(skippedApps().size()) + " skipped, " +
           std::to_string(seconds()) + " seconds";
}

// Skipped apps count as done, so the bar can fill while they are still open: one closed and one
// skipped of four give 0.5. The empty case returns early to avoid dividing zero by zero.
double QuitCleanWait::fraction() const {
    if (chosen_.empty()) return 1;
    return static_cast<double>(closedCount() + skippedApps().size()) / static_cast<double>(chosen_.size());
}

std::vector<QuitCleanWait::Row> QuitCleanWait::rows() const {
    using Status = HomeQuitCopy::RowStatus;
    std::vector<Row> rows;
    for (const auto& app : chosen_) {
        Row row;
        row.id = app.id;
        row.name = app.name;
        row.skipped = isSkipped(app);
        // A skipped app is not waiting either, so it also gets the quit status; the row's skipped
        // flag tells the two apart.
        if (!isWaiting(app)) {
            row.status = Status::quit;
        } else if (shown_.count(app.id) != 0) {
            // Tested before the time, so an app the user brought forward keeps this status after
            // four seconds too.
            row.status = Status::saving;
        } else {
            // At 3.9 seconds the app is still quitting; from 4.0 on it is waiting and the row
            // turns amber.
            row.status = elapsed_ >= 4 ? Status::waiting : Status::quitting;
        }
        // The skipped flag has to be tested first, because a skipped row carries the quit status
        // and would otherwise read "Closed".
        row.statusLine = row.skipped                  ? "Skipped · files kept"
                         : row.status == Status::quit ? "Closed"
                                                      : "Waiting for app to close";
        row.colour = row.status == Status::waiting ? Colour::amber
                     : row.status == Status::quit  ? Colour::green
                                                   : Colour::inkMuted;
        if (row.status == Status::quit || row.skipped) row.bytes = sharedByteCountFormatter().string(app.bytes);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string QuitCleanWait::cleaningTitle(const std::optional<CleanupProgress>& progress) {
    return progress && progress->phase == CleanupProgress::Phase::checking ? "Checking selected files"
                                                                           : "Deleting selected files";
}

// Bytes come before item counts: 30 of 120 bytes give 0.25, and the items are used only when no
// byte total is known. With neither total the bar stays indeterminate.
std::optional<double> QuitCleanWait::cleaningFraction(const std::optional<CleanupProgress>& progress) {
    if (!progress) return std::nullopt;
    double ratio = 0;
    if (progress->bytesTotal > 0) {
        ratio = static_cast<double>(progress->bytesDone) / static_cast<double>(progress->bytesTotal);
    } else if (progress->total > 0) {
        ratio = static_cast<double>(progress->completed) / static_cast<double>(progress->total);
    } else {
        return std::nullopt;
    }
    // Stays indeterminate until something is done, instead of showing an empty bar.
    if (ratio <= 0) return std::nullopt;
    // Keeps the bar within its range if more is done than the total said: 130 of 120 gives 1.
    return std::min(ratio, 1.0);
}

}  // namespace sorvel
