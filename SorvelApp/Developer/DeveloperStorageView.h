// The Developer section's screen: the start screen or the scan's progress, the results head, the tools and
// projects lists with their finding and command rows, the delete bar, and the details and "How Sorvel
// decides" sheets. It draws the controller's published state through the screen rules and starts no work
// except through the controller.
#pragma once

#include "SorvelApp/Developer/Logic/DeveloperCleanerController.h"
#include "SorvelApp/Developer/Logic/DeveloperScreenController.h"
#include "SorvelApp/Developer/Logic/DeveloperScreenRules.h"
#include "SorvelApp/Developer/DeveloperGroupCards.h"
#include "SorvelApp/Developer/DeveloperSheets.h"
#include "SorvelApp/Shared/SectionScreen.h"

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
    DeveloperScreenController& screen() { return screen_; }
    DeveloperScreenRules::Tab tab() const { return screen_.tab.get(); }
    void setTab(DeveloperScreenRules::Tab tab) { screen_.setTab(tab); }
    void setQuery(const QString& query);
    void setOrder(DeveloperScreenRules::ProjectOrder order) { screen_.setOrder(order); }
    // Opens or closes a group (a tool's raw value or a project's path).
    void toggleExpanded(const std::string& id);
    const std::set<std::string>& expanded() const { return screen_.expanded.get(); }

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
    // One part of the page, kept while what it shows (its key) is unchanged.
    template <class Key>
    struct Kept {
        Key key;
        QWidget* widget = nullptr;
    };

    void refresh();
    // Puts what `make` builds in `slot`, unless the part there already shows `key`.
    template <class Key>
    void keep(Box* slot, Kept<Key>& part, Key key, const std::function<QWidget*()>& make);
    DeveloperScreenController::CardKey cardKey(const std::string& id, const std::vector<DeveloperFinding>& findings,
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
    // While a scan replaces the lists the page is short and scrolls back to its top; the offset it had is put back
    // once the new lists are laid out, so what was under the pointer stays there.
    void holdPagePosition(bool listed);

    Services services_;
    DeveloperSheets sheets_;
    DeveloperScreenController screen_;
    // The group whose rows slide open or closed in the next redraw.
    std::optional<std::string> opening_;
    std::optional<std::string> closing_;
    QWidget* page_ = nullptr;
    Box* pageColumn_ = nullptr;
    Box* contentSlot_ = nullptr;
    Box* noticeSlot_ = nullptr;
    Box* toolbarSlot_ = nullptr;
    Box* list_ = nullptr;
    Kept<DeveloperScreenController::ContentKey> content_;
    Kept<std::optional<std::string>> notice_;
    Kept<DeveloperScreenController::ToolbarKey> toolbar_;
    std::map<std::string, Kept<DeveloperScreenController::ListKey>> cards_;
    Box* bar_ = nullptr;
    Kept<DeveloperScreenController::BarKey> barContent_;
    // The projects' sort picker while the toolbar shows one.
    QComboBox* orderPicker_ = nullptr;
    QLineEdit* search_ = nullptr;
    std::optional<int> heldOffset_;
};

}  // namespace sorvel
