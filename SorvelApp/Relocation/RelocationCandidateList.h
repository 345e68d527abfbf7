// The left card of "Move to SSD": the Apps and Folders tabs, the search field, the rows to tick with the group of
// items that can't be moved, and the ways to add folders. Rows are kept and updated in place.
#pragma once

#include "SorvelApp/Relocation/Logic/RelocationCandidates.h"
#include "SorvelApp/Toolkit/Box.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;

namespace sorvel {

class SegmentedPicker;
class Text;

class RelocationCandidateList : public Box {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(RelocationCandidates::Tab)> tab;
        std::function<void(const std::string&)> search;
        std::function<void(const RelocationItem&)> toggle;
        std::function<void(const RelocationItem&)> quit;
        std::function<void(const RelocationItem&)> reveal;
        std::function<void()> toggleUnavailable;
        std::function<void()> chooseFolders;
    };
    // What the list draws, all of it from the controller and the screen.
    struct State {
        RelocationCandidates::Tab tab = RelocationCandidates::Tab::apps;
        std::string search;
        bool loading = false;
        std::vector<RelocationItem> visible;
        std::vector<std::optional<std::string>> reasons;  // one per visible item
        std::optional<RelocationDrive> drive;
        std::set<std::string> selection;
        bool busy = false;
        bool showUnavailable = false;
        std::string home;
    };

    explicit RelocationCandidateList(Actions actions, QWidget* parent = nullptr);
    void update(const State& state);

    class Row;
    const std::vector<Row*>& rows() const { return rows_; }
    const std::vector<Row*>& unavailableRows() const { return unavailable_; }
    QWidget* unavailableButton() const { return unavailableButton_; }

private:
    Actions actions_;
    SegmentedPicker* picker_ = nullptr;
    QLineEdit* search_ = nullptr;
    Box* empty_ = nullptr;
    QWidget* emptySpinner_ = nullptr;
    Text* emptyText_ = nullptr;
    QWidget* emptyChooser_ = nullptr;
    Box* rowsBox_ = nullptr;
    Box* unavailableRows_ = nullptr;
    QWidget* unavailableButton_ = nullptr;
    Text* unavailableLabel_ = nullptr;
    class SymbolView* chevron_ = nullptr;
    QWidget* dropHint_ = nullptr;
    std::vector<Row*> rows_;
    std::vector<Row*> unavailable_;
};

// One candidate: its check box, tile, name and detail line, "Quit" while it runs, and its size.
class RelocationCandidateList::Row : public QWidget {
    Q_OBJECT

public:
    explicit Row(const Actions& actions, QWidget* parent = nullptr);
    void update(const RelocationItem& item, bool selected, const std::optional<std::string>& reason, bool busy,
                const std::string& home);
    const RelocationItem& item() const { return item_; }
    bool isTicked() const;
    bool isTickable() const;
    QString detailText() const;
    QString sizeText() const;
    QWidget* quitButton() const { return quit_; }
    void click();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    const Actions& actions_;
    RelocationItem item_;
    bool tickable_ = false;
    class SorvelCheckBox* check_ = nullptr;
    class SorvelAppTile* tile_ = nullptr;
    Box* tileSlot_ = nullptr;
    Text* name_ = nullptr;
    Text* detail_ = nullptr;
    QWidget* quit_ = nullptr;
    Text* size_ = nullptr;
    bool dimmed_ = false;
};

}  // namespace sorvel
