// The Home screen's derived values and the choice of its content.
#include "SorvelApp/Home/Logic/Common/HomePresenter.h"
#include "SorvelApp/Home/Logic/Common/HomeTexts.h"

#include "SorvelScanner/Policy/NormalizedPath.h"
#include "SorvelScanner/Policy/PathMatcher.h"
#include "platform/SharedFormatters.h"
#include "platform/SaturatingMath.h"

#include <algorithm>

namespace sorvel {

std::int64_t HomePresenter::foundBytes() const { return facts_.result ? resultFigures().foundBytes : 0; }

// Prefers the figures supplied with the facts and otherwise builds them once into the memo.
// Without a result the built figures are empty, so callers may read them unchecked.
const HomeResultFigures& HomePresenter::resultFigures() const {
    // Figures made for another result (another count of locations) are never read.
    const std::size_t count = facts_.result ? facts_.result->candidates.size() : 0;
    if (facts_.figures && facts_.figures->byPath.size() == count) return *facts_.figures;
    if (!memo_.figures) {
        memo_.figures = std::make_shared<const HomeResultFigures>(facts_.result ? HomeResultFigures::of(*facts_.result)
                                                                                : HomeResultFigures{});
    }
    return *memo_.figures;
}

std::string HomePresenter::displayPath(const FileURL& url) const {
    // Trailing slashes are cut so that "/home/ann/" and "/home/ann" act alike; a lone "/" is kept
    // and handled below.
    std::string home = facts_.home.path;
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    const std::string& path = url.path;
    // Whole components only, byte for byte: "/home/ann" is no prefix of "/home/anna".
    if (home.empty() || home == "/") return path;
    if (path == home) return "~";
    // With home "/home/ann", 9 characters long, "/home/ann/Library" has a slash at index 9 and
    // becomes "~/Library". "/home/anna" has an "a" there and stays whole.
    if (path.size() > home.size() && path.compare(0, home.size(), home) == 0 && path[home.size()] == '/') {
        return "~" + path.substr(home.size());
    }
    return path;
}

std::vector<const JunkCandidate*>
HomePresenter::candidates(const std::function<bool(const JunkCandidate&)>& test) const {
    // The pointers lead into `facts_.result` and hold only while its candidates stay in place;
    // `copies` makes values that outlive it.
    std::vector<const JunkCandidate*> kept;
    if (!facts_.result) return kept;
    for (const auto& candidate : facts_.result->candidates) {
        if (test(candidate)) kept.push_back(&candidate);
    }
    return kept;
}

std::vector<JunkCandidate> HomePresenter::copies(const std::vector<const JunkCandidate*>& candidates) {
    std::vector<JunkCandidate> made;
    made.reserve(candidates.size());
    for (const JunkCandidate* candidate : candidates) made.push_back(*candidate);
    return made;
}

namespace {

std::vector<const JunkCandidate*> discoveredIn(const JunkScanResult& result, const HomeResultFigures& figures) {
    std::vector<const JunkCandidate*> kept;
    kept.reserve(figures.discovered.size());
    // The indexes are not range-checked, so the figures must belong to this very result.
    for (const std::size_t index : figures.discovered) kept.push_back(&result.candidates[index]);
    return kept;
}

}  // namespace

const std::vector<const JunkCandidate*>& HomePresenter::discoveredCandidates() const {
    // Built on first use and then kept, in the order of the figures' `discovered` indexes.
    if (!memo_.discovered)
        memo_.discovered =
            facts_.result ? discoveredIn(*facts_.result, resultFigures()) : std::vector<const JunkCandidate*>{};
    return *memo_.discovered;
}

const std::vector<char>& HomePresenter::selectedFlags() const {
    if (memo_.selected) return *memo_.selected;
    // The match below is by the address of the selection, not by its content: an equal set held
    // elsewhere makes the flags be built anew.
    const auto& selected = facts_.screen->selectedCleanup;
    // The screen's, when they were made for the selection these facts read.
    if (facts_.selectedFlags && facts_.selectedFlagsFor == &selected) return *facts_.selectedFlags;
    // One flag per location, in the result's order. Without a result the flags built here are
    // empty, so loops over them do not touch `facts_.result`.
    return memo_.selected.emplace(facts_.result ? resultFigures().flags(*facts_.result, selected)
                                                : std::vector<char>{});
}

// Takes the whole selection, including locations that cannot be cleaned yet; `quitItems` narrows
// it.
std::vector<const JunkCandidate*> HomePresenter::selectedCandidates() const {
    std::vector<const JunkCandidate*> kept;
    const std::vector<char>& flags = selectedFlags();
    for (std::size_t i = 0; i < flags.size(); ++i)
        if (flags[i]) kept.push_back(&facts_.result->candidates[i]);
    return kept;
}

// The selected locations a cleanup would take: those that can be reviewed, plus quit-to-clean ones
// that the available quit prompt has planned for. The byte total, the app list and the total
// outside leftovers all build on this list.
const std::vector<const JunkCandidate*>& HomePresenter::quitItems() const {
    if (memo_.quitItems) return *memo_.quitItems;
    // Both the prompt's items that need a quit and its items of closed apps count as planned.
    // Without a prompt the set is empty, and only reviewable locations remain.
    std::set<std::string> planned;
    if (const auto& prompt = facts_.screen->availableQuitPrompt) {
        for (const auto& item : prompt->quitItems) planned.insert(item.url.path);
        for (const auto& item : prompt->closedItems) planned.insert(item.url.path);
    }
    std::vector<const JunkCandidate*> items;
    const std::vector<char>& flags = selectedFlags();
    const std::vector<char>& reviewable = resultFigures().reviewable;
    // The figures' flags are used only when they line up with the selection flags one to one;
    // otherwise `canReview` is read from the location itself.
    const bool known = reviewable.size() == flags.size();
    // One allocation rather than a growth of tens of thousands of pointers in steps.
    items.reserve(static_cast<std::size_t>(std::count(flags.begin(), flags.end(), char{1})));
    for (std::size_t i = 0; i < flags.size(); ++i) {
        if (!flags[i]) continue;
        // A selected location that is not reviewable and needs apps quit is left out if its path
        // is missing from the prompt, as the plan does not cover it.
        const JunkCandidate* candidate = &facts_.result->candidates[i];
        // A location is read only when it cannot be reviewed.
        if ((known ? reviewable[i] != 0 : candidate->canReview) ||
            (candidate->isQuitToClean() && planned.count(candidate->url.path) != 0)) {
            items.push_back(candidate);
        }
    }
    return memo_.quitItems.emplace(std::move(items));
}

// With a result whose sizes are known, `item` must be an element of that result's own candidates,
// not a copy: its index comes from its address. The third candidate, for instance, gives index 2.
// Otherwise the size is worked out from the item.
std::int64_t HomePresenter::netSize(const JunkCandidate& item) const {
    const std::vector<std::int64_t>& sizes = resultFigures().netSizes;
    const bool known = facts_.result && sizes.size() == facts_.result->candidates.size();
    return known ? sizes[static_cast<std::size_t>(&item - facts_.result->candidates.data())]
                 : HomeQuitPrompt::netSize(item);
}

std::int64_t HomePresenter::quitBytes() const {
    if (memo_.quitBytes) return *memo_.quitBytes;
    std::int64_t sum = 0;
    // The addition saturates, so very large sums stop at a limit instead of overflowing.
    for (const JunkCandidate* item : quitItems()) sum = SaturatingMath::addBytes(sum, netSize(*item));
    return memo_.quitBytes.emplace(sum);
}

// Count and bytes of `quitItems` without those a selected leftover already covers, so that adding
// the leftovers' own total does not count the same files twice.
const HomePresenter::Total& HomePresenter::quitTotalOutsideLeftovers() const {
    if (memo_.quitOutsideLeftovers) return *memo_.quitOutsideLeftovers;
    const auto& items = quitItems();
    // With no selected leftovers nothing can overlap, so the full count and the kept byte sum
    // serve, and no paths are normalized.
    if (!facts_.leftovers || facts_.leftovers->items.empty())
        return memo_.quitOutsideLeftovers.emplace(Total{static_cast<std::int64_t>(items.size()), quitBytes()});
    PathMatcher leftovers;
    for (const auto& leftover : facts_.leftovers->items) leftovers.insert(leftover.url.path);
    Total total;
    // Kept outside the loop so that one buffer serves all items.
    std::string storage;
    for (const JunkCandidate* item : items) {
        // Three items of 10, 20 and 30 bytes, the second covered by a leftover, give a count of 2
        // and 40 bytes.
        if (leftovers.coversNormalized(NormalizedPath::normalize(item->url.path, storage))) continue;
        ++total.count;
        total.bytes = SaturatingMath::addBytes(total.bytes, netSize(*item));
    }
    return memo_.quitOutsideLeftovers.emplace(total);
}

// Narrows the prompt's apps, in the prompt's order, to those that the current selection still
// needs closed. Deselecting the last location that names an app removes that app here.
std::vector<HomeQuitApp> HomePresenter::quitApps() const {
    std::vector<HomeQuitApp> apps;
    if (!facts_.screen->availableQuitPrompt) return apps;
    const auto& items = quitItems();
    for (const auto& app : facts_.screen->availableQuitPrompt->apps) {
        const bool needed = std::any_of(items.begin(), items.end(), [&](const JunkCandidate* item) {
            // One shared identifier is enough, since an app may be known under several. Reviewable
            // items that need no quit do not bring in an app.
            return item->isQuitToClean() &&
                   std::any_of(item->appsToQuit.begin(), item->appsToQuit.end(),
                               [&](const std::string& id) { return app.identifiers.count(id); });
        });
        if (needed) apps.push_back(app);
    }
    return apps;
}

std::string HomePresenter::actionTitle(std::int64_t bytes, std::int64_t apps) {
    const std::string size = sharedByteCountFormatter().string(bytes);
    // One app gives "Quit 1 app & delete …", three give "Quit 3 apps & delete …", and none gives
    // the plain permanent deletion title.
    if (apps > 0) return "Quit " + groupedNumber(apps) + (apps == 1 ? " app" : " apps") + " & delete " + size;
    return "Delete " + size + " permanently";
}

std::int64_t HomePresenter::limitedCoverageCount() const {
    if (!facts_.result) return 0;
    // Partial and unavailable entries count alike; the other coverage states are left out.
    return std::count_if(facts_.result->coverage.begin(), facts_.result->coverage.end(), [](const ScanCoverage& entry) {
        return entry.state == CoverageState::partial || entry.state == CoverageState::unavailable;
    });
}

bool HomePresenter::isWorking() const {
    return facts_.cleanupBusy || facts_.scanning || facts_.preparingCleanup || facts_.run->cleaning;
}

bool HomePresenter::motionPaused() const { return facts_.reduceMotion || !facts_.sceneActive || !facts_.isActive; }

// Leftovers or enabled Mac-wide items count as findings too, so a scan that discovered no junk
// still leads to the results state when one of these has something to show.
bool HomePresenter::hasFindings() const {
    // Leftovers and Mac-wide items have their cards only on the results page.
    if (facts_.leftovers && !facts_.leftovers->visible.empty()) return true;
    // Items of a check that is switched off do not count, even if they are still in the facts.
    if (facts_.macWide && facts_.macWide->enabled && !facts_.macWide->items.empty()) return true;
    return facts_.result && !resultFigures().discovered.empty();
}

// Gathers the facts for the fixed precedence in `homePresentationState`. The designated
// initializers must keep the order in which the flags are declared.
HomePresentationState HomePresenter::presentationState() const {
    return homePresentationState({
        .cleaning = facts_.run->cleaning,
        .scanning = facts_.scanning,
        .choosing = facts_.screen->choosingFiles,
        .hasResult = facts_.result.has_value(),
        .terminal = facts_.terminal.kind,
        .hasFindings = hasFindings(),
        .hasOutcome = facts_.run->cleanupOutcome != nullptr,
    });
}

SorvelMascotPose HomePresenter::mascotPose() const { return homeMascotPose(presentationState()); }

// Paths in the category that can be cleaned now. Locations marked `details` are left out here,
// though `defaultSelection` does not test for that mark.
std::set<std::string> HomePresenter::readyIDs(JunkCategory category) const {
    std::set<std::string> ready;
    for (const auto& candidate : candidates([category](const JunkCandidate& each) {
             return each.category == category && !each.details && each.canReview && each.isCleanupCandidate();
         })) {
        ready.insert(candidate->url.path);
    }
    return ready;
}

// Expects discovered locations only, such as those from `discoveredCandidates`, and does not check
// it. The overload for a whole result makes that test itself, so both should give the same set for
// the same result.
std::set<std::string> HomePresenter::defaultSelection(const std::vector<const JunkCandidate*>& discovered) {
    std::set<std::string> selected;
    for (const JunkCandidate* candidate : discovered) {
        if (candidate->canReview && candidate->isCleanupCandidate()) selected.insert(candidate->url.path);
    }
    return selected;
}

std::set<std::string> HomePresenter::defaultSelection(const JunkScanResult& result) {
    std::set<std::string> selected;
    for (const JunkCandidate& candidate : result.candidates) {
        // A location that cannot be reviewed yet, for example because apps must quit first, is not
        // preselected.
        if (candidate.isDiscoveredJunk() && candidate.canReview && candidate.isCleanupCandidate())
            selected.insert(candidate.url.path);
    }
    return selected;
}

// Content

HomeMainArea HomePresenter::mainArea() const {
    const HomeScreenState& screen = facts_.screen.get();
    const HomePresentationState state = presentationState();
    // The quit prompt comes before all other content, so it also replaces the review list while
    // files are being chosen.
    if (facts_.run->quitPrompt) return HomeMainArea::quitSheet;
    // Tests the flags rather than the state, because scanning outranks choosing there: during a
    // scan with a result at hand the state is searching, yet the review list stays.
    if (screen.choosingFiles && facts_.result && !facts_.run->cleaning) return HomeMainArea::reviewList;
    if (state == HomePresentationState::outcome && facts_.run->cleanupOutcome) return HomeMainArea::finished;
    if (state == HomePresentationState::results) return HomeMainArea::results;
    if (state == HomePresentationState::searching) return HomeMainArea::searching;
    // Left for the hero are the ready, empty, failure, cancelled and cleaning states.
    return HomeMainArea::hero;
}

bool HomePresenter::showsQuitWaitRow() const {
    // The row yields to the review list and to the quit prompt, even while the cleanup is still
    // being prepared.
    return facts_.preparingCleanup && !facts_.screen->choosingFiles && !facts_.run->quitPrompt;
}

std::string HomePresenter::quitWaitText() const {
    if (facts_.waitingForApps.empty()) return "Waiting for apps to quit… Save any work when an app asks.";
    std::string names;
    // The separator goes in before each name but the first, so names A and B read "A, B".
    for (const auto& name : facts_.waitingForApps) names += (names.empty() ? "" : ", ") + name;
    return "Waiting for " + names + " to quit… Save any work when asked.";
}

bool HomePresenter::showsQuitMessage() const { return facts_.quitMessage && !facts_.screen->choosingFiles; }

bool HomePresenter::showsScanPlaces() const {
    return !facts_.screen->choosingFiles && presentationState() == HomePresentationState::ready;
}

const std::vector<HomeScanPlace>& HomePresenter::scanPlaces() {
    // Built on the first call and shared from then on, so the returned reference stays valid for
    // callers.
    static const std::vector<HomeScanPlace> places{
        {"Temporary files", "Caches and logs apps rebuild", "sparkles", "overview"},
        {"Leftovers from removed apps", "Review in Apps", "shippingbox", "applications"},
        {"Large & old files", "Explore a folder in Files", "doc.text.magnifyingglass", "explore"},
        {"Duplicate files", "Compare exact copies in Duplicates", "doc.on.doc", "duplicates"},
        {"App data to manage", "Included with Full scan", "externaldrive", "overview"},
        {"Developer storage", "Builds, packages and tools", "chevron.left.forwardslash.chevron.right", "developer"},
    };
    return places;
}

// The preview stands in only between a scan's end and a result: a running scan or an existing
// result hides it.
bool HomePresenter::showsPartialFindings() const { return facts_.preview && !facts_.result && !facts_.scanning; }

bool HomePresenter::showsKindsCard() const {
    const HomePresentationState state = presentationState();
    // The searching state is not excluded, so a result from before keeps its card during a new
    // scan.
    return facts_.result && state != HomePresentationState::cleaning && state != HomePresentationState::outcome &&
           !facts_.screen->choosingFiles && !facts_.run->quitPrompt;
}

bool HomePresenter::showsGrid() const {
    return !facts_.screen->choosingFiles && presentationState() != HomePresentationState::cleaning &&
           !facts_.run->quitPrompt;
}

bool HomePresenter::showsScopeCard() const {
    // Also beside a result: scanning again at another depth, or with more folders, starts from there.
    const HomePresentationState state = presentationState();
    // Failure and cancelled are not among these states, nor are searching, selection, cleaning and
    // outcome.
    return state == HomePresentationState::ready || state == HomePresentationState::results ||
           state == HomePresentationState::empty;
}

bool HomePresenter::showsCoverageCard() const {
    // Choosing files outranks an outcome, so the card can return while files are chosen even
    // though a cleanup outcome is still held.
    return facts_.result && presentationState() != HomePresentationState::outcome;
}

// Gives a note only for a result marked unfinished. It names the requested categories that were
// not scanned, or says that the stop came after the last of them.
std::optional<std::string> HomePresenter::unfinishedNote() const {
    if (!facts_.result || !facts_.result->unfinished) return std::nullopt;
    std::set<JunkCategory> missing;
    // `std::set_difference` needs both ranges sorted in the same order. Requested A, B and C with
    // A and C scanned leave B.
    std::set_difference(facts_.result->requestedCategories.begin(), facts_.result->requestedCategories.end(),
                        facts_.result->scannedCategories.begin(), facts_.result->scannedCategories.end(),
                        std::inserter(missing, missing.end()));
    if (missing.empty()) {
        return "Stopped scan · requested categories were checked, but the requested scan stopped before final "
               "completion.";
    }
    auto titles = homeCategoryTitles(missing);
    // Sorted by title, since the set's order follows the category values and not the shown words.
    std::sort(titles.begin(), titles.end());
    std::string joined;
    for (const auto& title : titles) joined += (joined.empty() ? "" : ", ") + title;
    return "Stopped scan · unfinished categories: " + joined + ".";
}

std::string homeBytes(std::int64_t bytes) { return sharedByteCountFormatter().string(bytes); }

std::optional<std::string> historyTotalsLine(std::int64_t moved, std::int64_t freed) {
    // With both totals below 1 there is no line at all, so a caller need not handle an empty text.
    if (moved < 1 && freed < 1) return std::nullopt;
    const auto& bytes = sharedByteCountFormatter();
    std::string line = "So far with Sorvel: ";
    if (moved >= 1) line += bytes.string(moved) + " moved to Trash";
    // The dot is added only when a moved part stands before it; with nothing moved the line goes
    // straight on to "about".
    if (freed >= 1) line += std::string(moved >= 1 ? " · " : "") + "about " + bytes.string(freed) + " of files deleted";
    return line;
}

}  // namespace sorvel
