// What the Developer screen keeps of its own: the list shown, the search text, the open groups and the projects'
// order, and the telemetry operation of the scan that runs; with the keys that say what each part of the page
// shows, so the view builds a part again only when its key changed. The scan, the selection and all work belong
// to the cleaner controller. Main thread only; the view renders this state and forwards clicks.
#pragma once

#include "SorvelApp/Developer/Logic/DeveloperScreenRules.h"
#include "platform/Published.h"
#include "platform/Subscription.h"
#include "platform/Uuid.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace sorvel {

class DeveloperCleanerController;
struct DeveloperFinding;
class SorvelTelemetry;

class DeveloperScreenController {
public:
    // Every reference must outlive the controller.
    struct Services {
        DeveloperCleanerController& controller;
        SorvelTelemetry& telemetry;
    };

    // The content slot: the progress, the start screen or the results head.
    struct ContentKey {
        enum class Shown { scanning, start, result };
        Shown shown = Shown::start;
        bool compact = false;
        bool hasTask = false;
        bool cleanupBusy = false;
        bool busy = false;
        bool stopping = false;
        bool needsRescan = false;
        // While scanning.
        std::string headline;
        std::string detail;
        double fraction = 0;
        // The code folders line of the start screen, or the link of the results head.
        std::string codeFolders;
        std::string codeFoldersHelp;
        std::uint64_t resultRevision = 0;
        bool operator==(const ContentKey&) const = default;
    };
    // The list's toolbar; the projects' order is set on the picker it keeps.
    struct ToolbarKey {
        DeveloperScreenRules::Tab tab = DeveloperScreenRules::Tab::tools;
        bool compact = false;
        std::uint64_t resultRevision = 0;
        bool operator==(const ToolbarKey&) const = default;
    };
    // One finding of a group's card as the card shows it.
    struct FindingKey {
        std::string id;
        bool selected = false;
        bool kept = false;
        bool rechecking = false;
        bool operator==(const FindingKey&) const = default;
    };
    // Whether a group's rows slide open or closed in this redraw.
    struct Motion {
        bool opening = false;
        bool closing = false;
        bool operator==(const Motion&) const = default;
    };
    // A group's card: its findings and their state, whether it is open, and the cleaner controller's state.
    struct CardKey {
        bool busy = false;
        bool stopping = false;
        bool showsRows = false;
        bool open = false;
        Motion motion;
        std::uint64_t resultRevision = 0;
        // Only a tool's card offers commands.
        std::optional<std::uint64_t> commandRevision;
        std::vector<FindingKey> findings;
        bool operator==(const CardKey&) const = default;
    };
    // A line of text in the list, with whether its button is enabled where it has one.
    struct NoteKey {
        std::string text;
        bool busy = false;
        bool operator==(const NoteKey&) const = default;
    };
    using ListKey = std::variant<NoteKey, CardKey>;
    // The bottom bar: the selected findings and whether their deletion can start.
    struct BarKey {
        bool busy = false;
        std::vector<std::string> selected;
        bool operator==(const BarKey&) const = default;
    };

    explicit DeveloperScreenController(Services services);
    ~DeveloperScreenController();
    DeveloperScreenController(const DeveloperScreenController&) = delete;
    DeveloperScreenController& operator=(const DeveloperScreenController&) = delete;

    // Assigned only through the commands below. They live as long as the screen: a new result keeps them, and
    // identifiers of groups a result no longer has stay in `expanded` without effect.
    Published<DeveloperScreenRules::Tab> tab{DeveloperScreenRules::Tab::tools};
    Published<std::string> query;
    // A tool's raw value or a project's path for each open group.
    Published<std::set<std::string>> expanded;
    Published<DeveloperScreenRules::ProjectOrder> order{DeveloperScreenRules::ProjectOrder::size};

    void setTab(DeveloperScreenRules::Tab tab);
    void setQuery(std::string query);
    void setOrder(DeveloperScreenRules::ProjectOrder order);
    void toggleExpanded(const std::string& id);
    // Opened by the user, or any search runs: a search shows every group open.
    bool isOpen(const std::string& id) const;
    // How many groups the search text finds in the tab shown.
    std::int64_t resultCount(const std::string& text) const;
    // Set while a scan runs and telemetry is on.
    const std::optional<Uuid>& scanOperation() const { return scanOperation_; }

    ContentKey contentKey(bool compact) const;
    ToolbarKey toolbarKey(bool compact) const;
    CardKey cardKey(const std::string& id, const std::vector<DeveloperFinding>& findings, bool withCommands,
                    Motion motion) const;
    BarKey barKey(const std::vector<DeveloperFinding>& selected) const;

private:
    // Starts the scan's operation when scanning starts and finishes it with its status when it ends.
    void trackScanState(bool scanning);

    Services services_;
    std::optional<Uuid> scanOperation_;
    bool wasScanning_ = false;
    // Counts the cleaner controller's new results and command runs, so a key can name them.
    std::uint64_t resultRevision_ = 0;
    std::uint64_t commandRevision_ = 0;
    std::vector<Subscription> observations_;
};

}  // namespace sorvel
