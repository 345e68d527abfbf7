/*
 * Turns a quit prompt and the set of apps kept open into the amounts, labels and rows of the
 * choose page. It all rests on one split: a listed app is ticked unless its id is in the kept-open
 * set. Amounts and texts are worked out from that set at each call, with nothing cached. The link
 * and the row toggles leave the object as it is and return a new kept-open set, from which the
 * caller builds the next choice. Protected apps take no part in the split.
 */
#include "SorvelApp/Home/Logic/QuitAndClean/QuitCleanChoice.h"

#include "SorvelApp/Home/Logic/Common/HomeQuitCopy.h"
#include "platform/SharedFormatters.h"
#include "platform/SaturatingMath.h"

namespace sorvel {

// Holds the prompt by reference, so the prompt has to outlive this object; the kept-open ids are
// copied.
QuitCleanChoice::QuitCleanChoice(const HomeQuitPrompt& prompt, const std::set<std::int32_t>& keptOpen)
    : prompt_(prompt) {
    // Walking the prompt's apps drops ids that are not listed: with apps 1 and 2 and a given set
    // of {2, 9}, only 2 is kept.
    for (const auto& app : prompt_.apps)
        if (keptOpen.count(app.id) != 0) keptOpen_.insert(app.id);
}

std::vector<HomeQuitApp> QuitCleanChoice::tickedApps() const {
    std::vector<HomeQuitApp> ticked;
    for (const auto& app : prompt_.apps)
        if (keptOpen_.count(app.id) == 0) ticked.push_back(app);
    return ticked;
}

std::int64_t QuitCleanChoice::tickedBytes() const {
    std::int64_t sum = 0;
    for (const auto& app : tickedApps()) sum = SaturatingMath::addBytes(sum, app.bytes);
    return sum;
}

// The remainder of the waiting bytes: with apps of 300 and 200 bytes and the second kept open, 500
// - 300 leaves 200.
std::int64_t QuitCleanChoice::keptBytes() const { return waitingBytes() - tickedBytes(); }

std::int64_t QuitCleanChoice::waitingBytes() const {
    std::int64_t sum = 0;
    for (const auto& app : prompt_.apps) sum = SaturatingMath::addBytes(sum, app.bytes);
    return sum;
}

std::int64_t QuitCleanChoice::stayOpenBytes() const {
    std::int64_t sum = 0;
    for (const auto& app : prompt_.protectedApps) sum = SaturatingMath::addBytes(sum, app.bytes);
    return sum;
}

std::string QuitCleanChoice::total() const {
    return byteCountText(SaturatingMath::addBytes(readyBytes(), tickedBytes()));
}

std::vector<QuitCleanChoice::LegendItem> QuitCleanChoice::legend() const {
    // The ready entry is there even at zero bytes, while the other two appear only with an amount
    // above zero.
    std::vector<LegendItem> items = {{Swatch::ready, "Ready now", byteCountText(readyBytes())}};
    if (tickedBytes() > 0) items.push_back({Swatch::quitting, "From apps you quit", byteCountText(tickedBytes())});
    if (keptBytes() > 0) items.push_back({Swatch::kept, "Stays open", byteCountText(keptBytes())});
    return items;
}

std::string QuitCleanChoice::title() const {
    const auto count = prompt_.apps.size();
    return byteCountText(waitingBytes()) + " is waiting on " + groupedNumber(count) + " open " +
           (count == 1 ? "app" : "apps");
}

const std::string& QuitCleanChoice::detail() {
    static const std::string text =
        "Apps use their caches while they’re open, so Sorvel can clean them only after the app quits. Choose which "
        "apps to quit. Files that are ready are included when you continue.";
    return text;
}

std::string QuitCleanChoice::countLine() const {
    return "· " + groupedNumber(tickedApps().size()) + " of " + groupedNumber(prompt_.apps.size());
}

// Has to use the same test as afterLink(), so that the link does what it says. One ticked app of
// three is enough for "Keep all open".
std::string QuitCleanChoice::linkTitle() const { return tickedApps().empty() ? "Quit all" : "Keep all open"; }

std::set<std::int32_t> QuitCleanChoice::afterLink() const {
    // An empty kept-open set ticks every listed app.
    if (tickedApps().empty()) return {};
    std::set<std::int32_t> all;
    for (const auto& app : prompt_.apps) all.insert(app.id);
    return all;
}

std::vector<QuitCleanChoice::Row> QuitCleanChoice::rows() const {
    std::vector<Row> rows;
    for (const auto& app : prompt_.apps) {
        const bool quits = keptOpen_.count(app.id) == 0;
        const std::string bytes = byteCountText(app.bytes);
        // The values follow the order in which Row declares its fields.
        rows.push_back({app.id, app.name, bytes, quits, "Quit " + app.name,
                        quits ? "Will quit, " + bytes + " to clean" : "Stays open"});
    }
    return rows;
}

std::set<std::int32_t> QuitCleanChoice::toggled(std::int32_t id, bool quits) const {
    std::set<std::int32_t> kept = keptOpen_;
    if (quits) {
        kept.erase(id);
    } else {
        // Adds only the id of a listed app, the rule the constructor keeps too; an unknown id
        // returns the set unchanged.
        for (const auto& app : prompt_.apps)
            if (app.id == id) kept.insert(id);
    }
    return kept;
}

// Ready bytes are part of the amount in each case: 100 ready and 50 from one ticked app give
// "Quit", its name and 150 bytes. With nothing ticked the ready bytes stand alone.
std::string QuitCleanChoice::startTitle() const {
    const auto ticked = tickedApps();
    const std::string amount = byteCountText(SaturatingMath::addBytes(readyBytes(), tickedBytes()));
    if (ticked.size() == 1) return "Quit " + ticked.front().name + " and clean " + amount;
    if (ticked.size() >= 2) return "Quit " + groupedNumber(ticked.size()) + " apps and clean " + amount;
    return "Clean " + byteCountText(readyBytes());
}

std::string QuitCleanChoice::startHint() const {
    return tickedApps().empty() ? "Cleans what is ready now. Every app stays open."
                                : "Asks the ticked apps to quit normally, then permanently deletes the selection.";
}

std::optional<std::string> QuitCleanChoice::backgroundNote() const {
    if (prompt_.protectedApps.empty()) return std::nullopt;
    return HomeQuitCopy::backgroundNote(static_cast<std::int64_t>(prompt_.protectedApps.size()));
}

std::string QuitCleanChoice::stayOpenAmount() const { return byteCountText(stayOpenBytes()) + " kept"; }

std::vector<std::pair<std::string, std::string>> QuitCleanChoice::stayOpenCells() const {
    std::vector<std::pair<std::string, std::string>> cells;
    for (const auto& app : prompt_.protectedApps) cells.emplace_back(app.name, byteCountText(app.bytes));
    return cells;
}

}  // namespace sorvel
