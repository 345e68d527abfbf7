// The Home screen's decisions worked out from its facts: which content shows, what was found and what a cleanup
// would take; the texts of each part are the types over it (HomeHeroText, HomeCardsText, HomeCoverageText,
// HomeRemovedAppCards, HomeReportText). Plain C++; the widgets only render what they answer.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomeFacts.h"
#include "SorvelApp/Home/Logic/Common/HomeJunkSummary.h"
#include "SorvelApp/Home/Logic/Common/HomePresentationState.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

// What a Home control does; the screen carries it out.
enum class HomeCommand {
    startScan,
    cancelScan,
    openFullDiskAccess,
    allowAccess,  // the coverage panel's prompt: Full Disk Access settings, counted for telemetry
    reviewFiles,
    reviewTemporaryFiles,
    reviewDeveloperStorage,
    showAppStorage,
    navigate,
    openCoverage,
    stopCleanup,
    clean,  // the selection, with the selected extras
    reviewKind,  // the category sheet of `kind`
    rescanKind,  // a scan of `kind` alone
    openStorageSettings,
    openAddress,  // a web page, in the user's browser
    recheck,  // the location `path`
    stopRecheck,
    quitAndRescan,  // the apps `identifiers`
    reviewSelection,  // commits the category sheet and opens the review list
    toggleKind,  // opens or closes `kind` in the kinds list
    reveal,  // the location `path` in the file manager
    closeSheet,  // the category sheet
    saveScanReport,
    addExtraFolders,
    reviewLeftovers,
    reviewSystemJunk,
    setUpAdminHelper,
    openApprovalSettings,
    setScanMode,  // `mode` for the next scan
    includeFolder,  // the folder `path` in the next Full scan
    removeFolder,  // the folder `path` from the next Full scan
    showKindMenu,  // the "Scan one kind" popover
    toggleScanOptions,
    toggleBackgroundProcesses,
};

// Whose selection a card's check box changes.
enum class HomeSelectionTarget { home, leftovers, systemJunk };

struct HomeButton {
    std::string title = {};
    HomeCommand command = HomeCommand::startScan;
    bool primary = false;
    bool enabled = true;
    bool link = false;  // drawn as a text link
    std::string section = {};  // navigate only
    std::optional<JunkCategory> kind = {};  // reviewKind, rescanKind
    std::string hint = {};  // the accessibility hint
    std::string address = {};  // openAddress only
    std::string path = {};  // recheck only
    std::set<std::string> identifiers = {};  // quitAndRescan only
    std::string symbol = {};  // drawn before the title
    std::optional<JunkScanMode> mode = {};  // setScanMode only

    bool operator==(const HomeButton&) const = default;
};

struct HomeNotice {
    std::string text = {};
    std::string icon = {};
    std::optional<HomeButton> button = {};

    bool operator==(const HomeNotice&) const = default;
};

// The select-all check box of a card.
struct HomeCardCheckBox {
    std::string label = {};
    bool checked = false;
    bool enabled = true;
    // What it selects and deselects: the leftovers' and Mac-wide items' paths, or the ready locations of a Home
    // card's group (HomeCardsText::readyPaths), taken when it is clicked.
    std::set<std::string> paths = {};
    std::optional<HomeCardGroup> group = {};
    HomeSelectionTarget target = HomeSelectionTarget::home;
    std::string accessibilityLabel = {};  // the label when empty

    bool operator==(const HomeCardCheckBox&) const = default;
};

// One card of the results grid.
struct HomeCategoryCard {
    std::string symbol = {};
    std::string title = {};
    std::string size = {};
    bool sizeIsFigure = true;  // a byte figure, else a state text
    std::optional<std::string> sizeDetail = {};
    std::string description = {};
    // A location of the card that changed after the scan: its bytes still count until it is checked again.
    std::optional<std::string> notice = {};
    std::optional<HomeCardCheckBox> checkBox = {};
    std::string footerText = {};  // when there is no check box
    std::optional<HomeButton> footerButton = {};  // in place of the footer text
    bool footerElidesInMiddle = false;
    HomeButton button = {};
    bool coralBorder = false;

    bool operator==(const HomeCategoryCard&) const = default;
};

// The footers of the Large & old files and Duplicate files cards before their tools have run, each with its link.
struct HomeFixedFooter {
    std::string_view text;
    std::string_view link;
};
inline constexpr HomeFixedFooter largeFilesFallbackFooter{"Scan a folder in Files to see them", "Open"};
inline constexpr HomeFixedFooter duplicatesFallbackFooter{"Find duplicates in a scanned folder", "Open"};

// The main area of the content.
enum class HomeMainArea { quitSheet, reviewList, finished, results, searching, hero };

struct HomeCoverageGroup {
    std::string heading = {};  // "Partly checked · 3"
    std::vector<std::pair<std::string, std::string>> entries = {};  // shown path, detail

    bool operator==(const HomeCoverageGroup&) const = default;
};

struct HomeScanPlace {
    std::string title = {};
    std::string subtitle = {};
    std::string symbol = {};
    std::string section = {};
};

class HomePresenter {
public:
    explicit HomePresenter(const HomeFacts& facts) : facts_(facts) {}

    const HomeFacts& facts() const { return facts_; }

    // Derived values
    std::int64_t foundBytes() const;
    // The facts' figures of their result, else worked out once for this presenter.
    const HomeResultFigures& resultFigures() const;
    std::string displayPath(const FileURL& url) const;
    // The result's candidates that pass, in place: they live as long as the facts' result.
    std::vector<const JunkCandidate*> candidates(const std::function<bool(const JunkCandidate&)>& test) const;
    const std::vector<const JunkCandidate*>& discoveredCandidates() const;
    std::vector<const JunkCandidate*> selectedCandidates() const;
    const std::vector<const JunkCandidate*>& quitItems() const;
    static std::vector<JunkCandidate> copies(const std::vector<const JunkCandidate*>& candidates);
    std::int64_t quitBytes() const;
    // The quit items and their bytes, less those at or inside a selected leftover: the cleanup takes them with the
    // leftover's folder, whose size holds theirs.
    struct Total {
        std::int64_t count = 0;
        std::int64_t bytes = 0;
    };
    const Total& quitTotalOutsideLeftovers() const;
    std::vector<HomeQuitApp> quitApps() const;
    static std::string actionTitle(std::int64_t bytes, std::int64_t apps);
    std::int64_t limitedCoverageCount() const;
    bool isWorking() const;
    bool motionPaused() const;
    bool hasFindings() const;
    HomePresentationState presentationState() const;
    SorvelMascotPose mascotPose() const;
    // The paths of the category's ready locations.
    std::set<std::string> readyIDs(JunkCategory category) const;
    // The default selection of a new result: its ready discovered locations.
    static std::set<std::string> defaultSelection(const std::vector<const JunkCandidate*>& discovered);
    static std::set<std::string> defaultSelection(const JunkScanResult& result);

    // Content
    HomeMainArea mainArea() const;
    bool showsQuitWaitRow() const;
    std::string quitWaitText() const;
    bool showsQuitMessage() const;
    bool showsScanPlaces() const;
    static const std::vector<HomeScanPlace>& scanPlaces();
    bool showsPartialFindings() const;
    bool showsKindsCard() const;
    bool showsGrid() const;
    bool showsScopeCard() const;
    bool showsCoverageCard() const;
    std::optional<std::string> unfinishedNote() const;

    // Whether the result's candidate at each index is a cleanup candidate the selection holds.
    const std::vector<char>& selectedFlags() const;

private:
    std::int64_t netSize(const JunkCandidate& item) const;

    const HomeFacts& facts_;
    // Worked out once for this presenter's facts: a result of tens of thousands of locations makes every pass
    // over it costly, and one refresh asks for them many times.
    struct Memo {
        std::optional<std::vector<char>> selected;
        std::optional<std::vector<const JunkCandidate*>> discovered;
        std::optional<std::vector<const JunkCandidate*>> quitItems;
        std::optional<std::int64_t> quitBytes;
        std::optional<Total> quitOutsideLeftovers;
        std::shared_ptr<const HomeResultFigures> figures;
    };
    mutable Memo memo_;
};

// A byte count as every Home text shows it.
std::string homeBytes(std::int64_t bytes);

// "So far with Sorvel: 1.2 GB moved to Trash · about 3 GB of files deleted", or nothing below 1 byte.
std::optional<std::string> historyTotalsLine(std::int64_t moved, std::int64_t freed);

}  // namespace sorvel
