// The Files section's screen: the scanned tree as a treemap, an outline, large and old files or an
// age map, with the folder header, the name filter, the toolbar, notices, the inspector column, the
// kinds popover and the Get Info and preview sheets. It renders the screen's controller and forwards to it; the
// tree, roots, selection, size mode and kinds belong to the session.
#pragma once

#include "SorvelApp/Explore/ExploreScanningCard.h"
#include "SorvelApp/Explore/KindLegendStrip.h"
#include "SorvelApp/Explore/Logic/ExploreServices.h"
#include "SorvelApp/Explore/Logic/ExploreScreenController.h"
#include "SorvelApp/Explore/ExploreControllers.h"
#include "SorvelApp/Shared/SectionScreen.h"
#include "SorvelApp/Toolkit/Box.h"
#include "platform/FileURL.h"
#include "platform/Lifetime.h"

#include <QtCore/QPointer>

#include <memory>
#include <optional>
#include <string>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QStackedWidget;

namespace sorvel {

class ExploreInspector;
class FileKindsPanel;
class FolderHeaderView;
class OutlineView;
class RoundedCover;
class ScrollView;
class SegmentedPicker;
class SheetWindow;
class SorvelFullDiskAccess;
class SorvelNotice;
class Text;
class UserDefaults;

class ContentView : public SectionScreen {
    Q_OBJECT

public:
    // `controllers` are kept for the screen's life.
    ContentView(const ExploreServices& services, ExploreControllers controllers, QWidget* parent = nullptr);
    ~ContentView() override;

    ExploreScreenController& screen() { return screen_; }

    // The screen's state, kept by its controller.
    ExploreMode exploreMode() const { return screen_.exploreMode.get(); }
    void setExploreMode(ExploreMode mode) { screen_.setExploreMode(mode); }
    const std::string& query() const { return screen_.query(); }
    void setQuery(const std::string& query);
    void clearQuery() { setQuery(""); }
    std::shared_ptr<const NodeIDSet> visibleIDs() const { return filter_->visibleIDs.get(); }
    OutlineSortKey sortKey() const { return screen_.sortKey.get(); }
    void setSortKey(OutlineSortKey key) { screen_.setSortKey(key); }
    bool showKinds() const { return screen_.showKinds.get(); }
    void setShowKinds(bool show) { screen_.setShowKinds(show); }
    bool colorByKind() const { return screen_.colorByKind(); }
    void setColorByKind(bool colorByKind);
    std::optional<NodeID> getInfoNodeID() const { return screen_.getInfoNodeID.get(); }
    void setGetInfoNodeID(std::optional<NodeID> id) { screen_.setGetInfoNodeID(id); }
    const std::optional<FileURL>& previewURL() const { return screen_.previewURL.get(); }
    void setPreviewURL(std::optional<FileURL> url) { screen_.setPreviewURL(std::move(url)); }
    NodeID targetNodeID() const { return screen_.targetNodeID(); }
    std::string contentKey() const { return screen_.contentKey(); }

    // The callbacks handed to the hosted views and the notifications the screen answers while it is active.
    void preview(NodeID id) { screen_.preview(id); }
    void showInfoForTarget() { screen_.showInfoForTarget(); }
    void previewTarget() { screen_.previewTarget(); }
    void scanHomeFolder() { screen_.scanHomeFolder(); }
    void requestOpenPanel() { screen_.requestOpenPanel(); }
    void handleShowGetInfo(NodeID node) { screen_.handleShowGetInfo(node); }
    void handleMenuAction(ItemMenuAction action) { screen_.handleMenuAction(action); }
    void perform(ItemMenuAction action) { screen_.perform(action); }

    // What a user sees, for tests.
    QStackedWidget* contentStack() const { return content_; }
    // Rounds the content's corners and veils it while new content fades in.
    RoundedCover* contentCover() const { return contentCover_; }
    OutlineView* outlineView() const { return outline_; }
    FolderHeaderView* folderHeader() const { return folderHeader_; }
    QLineEdit* searchField() const { return search_; }
    QAbstractButton* clearSearchButton() const { return clearSearch_; }
    QComboBox* sizePicker() const { return sizePicker_; }
    QComboBox* colorByPicker() const { return colorBy_; }
    QComboBox* sortPicker() const { return sortPicker_; }
    Text* toolbarNote() const { return toolbarNote_; }
    SegmentedPicker* modePicker() const { return modePicker_; }
    QAbstractButton* modeButton(ExploreMode mode) const;
    QWidget* unreadableNotice() const { return unreadableNotice_; }
    Text* unreadableLabel() const { return unreadableText_; }
    QAbstractButton* allowAccessButton() const { return allowAccess_; }
    QWidget* legendStrip() const { return legend_; }
    QWidget* inspectorColumn() const { return inspectorColumn_; }
    // The inspector pane, shown in the column while the target lies in the tree (else the placeholder); built for
    // the first such target, none before.
    ExploreInspector* inspector() const { return inspector_; }
    QWidget* inspectorPlaceholder() const { return inspectorPlaceholder_; }
    QWidget* emptyState() const { return emptyState_; }
    QWidget* largeFilesView() const { return largeFiles_; }
    ScrollView* pageScroll() const { return pageScroll_; }
    QWidget* ageMapView() const { return ageMap_; }
    QAbstractButton* kindsButton() const { return kindsButton_; }
    // The kinds popover while it is open, else null.
    FileKindsPanel* kindsPanel() const;
    SheetWindow* getInfoSheet() const { return getInfoSheet_; }
    SheetWindow* previewSheet() const { return previewSheet_; }

protected:
    void showEvent(QShowEvent* event) override;
    void environmentChanged() override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void fitContentHeight();
    void refreshAccessButton();
    void refreshContent();
    void refreshInspector();
    void refreshLegend();
    void refreshCompact();
    void fitSearchCap();
    // The sheets and the popover follow the controller's state.
    void showGetInfo();
    void showPreview();
    void showKindsPopover();
    void presentKinds();
    // Runs the Item menu's other actions on a node.
    void act(ItemMenuAction action, NodeID id, const FileURL& url);

    ExploreServices services_;
    ExploreControllers controllers_;
    NameFilterRunner* filter_;
    ExploreScreenController screen_;
    bool shown_ = false;
    // The content last shown; a change fades the new content in.
    std::string shownContentKey_;

    FolderHeaderView* folderHeader_ = nullptr;
    Box* headerArea_ = nullptr;
    Box* card_ = nullptr;
    QWidget* page_ = nullptr;
    ScrollView* pageScroll_ = nullptr;
    bool fitting_ = false;
    // The card's rows other than the content area, top to bottom.
    std::vector<QWidget*> cardRows_;
    SegmentedPicker* modePicker_ = nullptr;
    Box* searchCapsule_ = nullptr;
    QLineEdit* search_ = nullptr;
    QAbstractButton* clearSearch_ = nullptr;
    QComboBox* sizePicker_ = nullptr;
    QWidget* colorByGroup_ = nullptr;
    QComboBox* colorBy_ = nullptr;
    QWidget* sortGroup_ = nullptr;
    QComboBox* sortPicker_ = nullptr;
    Text* toolbarNote_ = nullptr;
    SorvelNotice* protectedNotice_ = nullptr;
    Box* unreadableNotice_ = nullptr;
    Text* unreadableText_ = nullptr;
    QAbstractButton* allowAccess_ = nullptr;
    QStackedWidget* content_ = nullptr;
    RoundedCover* contentCover_ = nullptr;
    ExploreScanningCard* scanningView_ = nullptr;
    QWidget* emptyState_ = nullptr;
    QWidget* treemap_ = nullptr;
    OutlineView* outline_ = nullptr;
    QWidget* largeFiles_ = nullptr;
    QWidget* ageMap_ = nullptr;
    KindLegendStrip* legend_ = nullptr;
    QAbstractButton* kindsButton_ = nullptr;
    Box* inspectorColumn_ = nullptr;
    // Holds the pane's place in the column until the pane is built.
    QWidget* inspectorHost_ = nullptr;
    ExploreInspector* inspector_ = nullptr;
    QWidget* inspectorPlaceholder_ = nullptr;
    QPointer<QWidget> kindsPopover_;
    SheetWindow* getInfoSheet_ = nullptr;
    SheetWindow* previewSheet_ = nullptr;
    Subscription visibleIDsObservation_;
    // Callbacks handed out reach this view only while it lives.
    Lifetime lifetime_;
};

}  // namespace sorvel
