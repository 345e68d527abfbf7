// The right card of "Move to SSD": one row per move record with its status chip, what needs attention and the
// buttons its status offers; a context menu reveals the original location or the copy on the drive. Rows are
// kept and updated in place.
#pragma once

#include "SorvelApp/Relocation/Logic/RelocationRecordRules.h"
#include "SorvelApp/Toolkit/Box.h"
#include "platform/Lifetime.h"

#include <functional>
#include <vector>

namespace sorvel {

class SorvelStatusChip;
class Text;

class RelocationMovedItemsList : public Box {
    Q_OBJECT

public:
    struct Actions {
        std::function<void(const RelocationRecord&, RelocationRecordRules::Command)> command;
        std::function<void(const FileURL&)> reveal;
        std::function<void(const RelocationJournal&)> detailsFromMenu;
        // Whether a move's original and its copy are there now; the answer comes on the interface thread.
        std::function<void(const RelocationJournal&, std::function<void(bool originalExists, bool copyExists)>)>
            checkPresence;
    };

    explicit RelocationMovedItemsList(Actions actions, QWidget* parent = nullptr);
    void update(const std::vector<RelocationRecord>& records, bool actionsEnabled);

    class Row;
    const std::vector<Row*>& rows() const { return rows_; }
    QWidget* emptyState() const { return empty_; }
    QString countText() const;

private:
    Actions actions_;
    Text* count_ = nullptr;
    Box* empty_ = nullptr;
    QWidget* scroll_ = nullptr;
    Box* rowsBox_ = nullptr;
    std::vector<Row*> rows_;
};

class RelocationMovedItemsList::Row : public QWidget {
    Q_OBJECT

public:
    explicit Row(const Actions& actions, QWidget* parent = nullptr);
    ~Row() override;
    void update(const RelocationRecord& record, bool actionsEnabled);
    const RelocationRecord& record() const { return record_; }
    QString chipText() const;
    QString problem() const;
    // The buttons shown, left to right.
    std::vector<QAbstractButton*> buttons() const;
    // The context menu's entries as they would be built now, once the paths are checked.
    void menuEntries(std::function<void(const QStringList& titles)> answer);
    // Chooses the entry of that title, once the paths are checked.
    void triggerMenuEntry(const QString& title);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Entry {
        QString title;
        std::function<void()> action;
    };
    // Built each time the menu opens: the paths are checked anew, never remembered.
    void withEntries(std::function<void(std::vector<Entry> entries)> use);
    std::vector<Entry> entries(bool originalExists, bool copyExists) const;

    const Actions& actions_;
    Lifetime lifetime_;
    RelocationRecord record_;
    Box* tileSlot_ = nullptr;
    std::string tileName_;
    Text* name_ = nullptr;
    SorvelStatusChip* chip_ = nullptr;
    Text* size_ = nullptr;
    Text* problem_ = nullptr;
    Box* actionsRow_ = nullptr;
    std::vector<RelocationRecordRules::Button> shown_;
};

}  // namespace sorvel
