// The Explore screen's side pane for one node: icon, name, kind, size and share, facts, path, the four
// largest children and the open, preview and delete actions. Reads the session; changes only the selection.
#pragma once

#include "SorvelApp/Explore/Logic/ExploreServices.h"
#include "SorvelApp/Explore/Logic/InspectorFacts.h"
#include "SorvelApp/Explore/Logic/LargestChildrenLoader.h"
#include "SorvelApp/Toolkit/View.h"
#include "platform/Published.h"

#include <functional>
#include <memory>
#include <vector>

class QAbstractButton;

namespace sorvel {

class Box;
class ExploreInspectorButton;
class SymbolView;
class Text;

class ExploreInspector : public View {
    Q_OBJECT

public:
    // `info` opens Get Info for the node, `preview` its preview; `children` sorts the children and outlives the
    // pane.
    ExploreInspector(const ExploreServices& services, std::function<void()> info, std::function<void()> preview,
                     LargestChildrenLoader& children, QWidget* parent = nullptr);
    ~ExploreInspector() override;

    // The node described, of the session's current tree; the screen shows its placeholder instead of
    // this pane when the id lies outside the tree.
    void setNodeID(NodeID nodeID);
    NodeID nodeID() const { return nodeID_; }

    // What the pane shows now.
    const InspectorFacts& facts() const { return facts_; }
    std::vector<NodeID> children() const;

    // Actions, also behind the buttons.
    void openItem();
    void deleteItem();
    void selectChild(NodeID child);

    // Controls, for tests.
    QAbstractButton* infoButton() const { return infoButton_; }
    ExploreInspectorButton* openButton() const { return openButton_; }
    ExploreInspectorButton* previewButton() const { return previewButton_; }
    ExploreInspectorButton* deleteButton() const { return deleteButton_; }
    // The rows of the children shown.
    const std::vector<QAbstractButton*>& childRows() const { return childRows_; }
    // The pane, built once; hidden while no node of the tree is described.
    QWidget* content() const { return content_; }

private:
    struct FactLine {
        QWidget* row = nullptr;
        Text* label = nullptr;
        Text* value = nullptr;
    };
    struct ChildLine {
        QAbstractButton* row = nullptr;
        Text* name = nullptr;
        Text* size = nullptr;
    };

    void build();
    FactLine& factLine(std::size_t index);
    void refresh();
    // Puts the node's facts and largest children into the widgets built once.
    void fill();
    InspectorContext context() const;

    ExploreServices services_;
    std::function<void()> info_;
    std::function<void()> preview_;
    LargestChildrenLoader& children_;
    NodeID nodeID_ = invalidNodeID;
    InspectorFacts facts_;

    QWidget* content_ = nullptr;
    SymbolView* icon_ = nullptr;
    Text* name_ = nullptr;
    Text* kind_ = nullptr;
    Text* size_ = nullptr;
    Text* share_ = nullptr;
    Box* factsBox_ = nullptr;
    std::vector<FactLine> factLines_;
    Text* path_ = nullptr;
    QWidget* childrenSection_ = nullptr;
    std::vector<ChildLine> childLines_;
    std::vector<NodeID> shownChildren_;
    QWidget* protection_ = nullptr;
    Text* protectionNote_ = nullptr;
    QAbstractButton* infoButton_ = nullptr;
    ExploreInspectorButton* openButton_ = nullptr;
    ExploreInspectorButton* previewButton_ = nullptr;
    ExploreInspectorButton* deleteButton_ = nullptr;
    std::vector<QAbstractButton*> childRows_;
};

}  // namespace sorvel
