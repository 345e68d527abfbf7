// The Developer section's screen: the start screen or the scan's progress, the results head, the tools and
// projects lists with their finding and command rows, the delete bar, and the details and "How Sorvel
// decides" sheets. It draws the controller's published state through the screen rules and starts no work
// except through the controller.
#pragma once

#include "SorvelApp/Developer/Logic/DeveloperCleanerController.h"
#include "SorvelApp/Developer/Logic/DeveloperScreenRules.h"
#include "SorvelApp/Developer/DeveloperGroupCards.h"
#include "SorvelApp/Developer/DeveloperSheets.h"
#include "SorvelApp/Shared/SectionScreen.h"
#include "platform/Uuid.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

class QComboBox;
class QLineEdit;

namespace sorvel {

class Box;
class SorvelButton;
class SorvelTelemetry;
class TelemetryTimer;

class DeveloperStorageView : public SectionScreen {
    Q_OBJECT

public:
    struct Services {
        std::shared_ptr<DeveloperCleanerController> controller;
        SorvelTelemetry& telemetry;
        // The folders the user chose for the code folders, opening in the given one; none when cancelled. The
        // platform's folder panel when empty.
        std::function<std::optional<std::vector<FileURL>>(const FileURL& start)> chooseFolders = {};
        // Shows a location in the file manager; the desktop's when empty.
        std::function<void(const FileURL&)> reveal = {};
        // Asks before a destructive step; runs `confirm` only when the user agreed. A sheet when empty.
        std::function<void(const QString& title, const QString& message, const QString& action,
                           std::function<void()> confirm)>
            confirm = {};
        // Times the pause before a search is reported; a QTimer when empty.
        std::function<std::unique_ptr<TelemetryTimer>()> searchTimer = {};
    };

    explicit DeveloperStorageView(Services services, QWidget* parent = nullptr);
    ~DeveloperStorageView() override;

    DeveloperCleanerController& controller() const { return *services_.controller; }
    DeveloperScreenRules::Tab tab() const { return tab_; }
    void setTab(DeveloperScreenRules::Tab tab);
    void setQuery(const QString& query);
    void setOrder(DeveloperScreenRules::ProjectOrder order);
    // Opens or closes a group (a tool's raw value or a project's path).
    void toggleExpanded(const std::string& id);
    const std::set<std::string>& expanded() const { return expanded_; }

    // The sheets' content, shown in a sheet of the window when there is one.
    void showDetails(const DeveloperFinding& finding) { sheets_.showDetails(finding); }
    void showSafeguards() { sheets_.showSafeguards(); }
    void openCodeFolders() { sheets_.openCodeFolders(); }
    void chooseCodeFolders() { sheets_.chooseCodeFolders(); }
    QWidget* detailsContent(const DeveloperFinding& finding, std::function<void()> close) {
        return sheets_.detailsContent(finding, std::move(close));
    }
    QWidget* safeguardsContent(std::function<void()> close) { return sheets_.safeguardsContent(std::move(close)); }
    QWidget* codeFoldersContent(std::function<void()> close) { return sheets_.codeFoldersContent(std::move(close)); }
    const std::optional<DeveloperFinding>& inspected() const { return sheets_.inspected(); }

    // The page's current state, for tests.
    QWidget* page() const { return page_; }

private:
    // One part of the page, kept while what it shows is unchanged.
    struct Kept {
        std::string signature;
        QWidget* widget = nullptr;
    };

    void refresh();
    // Puts what `make` builds in `slot`, unless the part there already shows `signature`.
    void keep(Box* slot, Kept& part, std::string signature, const std::function<QWidget*()>& make);
    std::string contentSignature() const;
    std::string toolbarSignature() const;
    // What a group's card shows: its findings and their state, whether it is open, and the controller's state.
    std::string cardSignature(const std::string& id, const std::vector<DeveloperFinding>& findings,
                              bool withCommands) const;
    // The list's cards in their order, each built again only when what it shows changed.
    void fillList();
    QWidget* header();
    QWidget* content();
    QWidget* startScreen();
    QWidget* progressBlock();
    QWidget* resultsHead(const DeveloperScanResult& result);
    QWidget* listToolbar();
    DeveloperCardContext cardContext();
    bool showsRows(const std::string& id) const;
    // The rows of an open group, sliding open or closed when its disclosure was just used.
    QWidget* disclosed(const std::string& id, Box* rows);
    QWidget* bottomBar(const std::vector<DeveloperFinding>& selected);
    void trackScanState(bool scanning);
    // While a scan replaces the lists the page is short and scrolls back to its top; the offset it had is put back
    // once the new lists are laid out, so what was under the pointer stays there.
    void holdPagePosition(bool listed);

    Services services_;
    DeveloperSheets sheets_;
    DeveloperScreenRules::Tab tab_ = DeveloperScreenRules::Tab::tools;
    QString query_;
    std::set<std::string> expanded_;
    std::optional<std::string> opening_;
    std::optional<std::string> closing_;
    DeveloperScreenRules::ProjectOrder order_ = DeveloperScreenRules::ProjectOrder::size;
    std::optional<Uuid> scanOperation_;
    bool wasScanning_ = false;
    QWidget* page_ = nullptr;
    Box* pageColumn_ = nullptr;
    Box* contentSlot_ = nullptr;
    Box* noticeSlot_ = nullptr;
    Box* toolbarSlot_ = nullptr;
    Box* list_ = nullptr;
    Kept content_;
    Kept notice_;
    Kept toolbar_;
    std::map<std::string, Kept> cards_;
    // Counts the controller's new results and command runs, so a signature can name them.
    std::uint64_t resultRevision_ = 0;
    std::uint64_t commandRevision_ = 0;
    Box* bar_ = nullptr;
    Kept barContent_;
    // The projects' sort picker while the toolbar shows one.
    QComboBox* orderPicker_ = nullptr;
    QLineEdit* search_ = nullptr;
    std::optional<int> heldOffset_;
};

}  // namespace sorvel
