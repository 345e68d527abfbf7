// The results' groups of copies, one painted card per visible group in a list view, so that tens of thousands
// of groups open and scroll at once: the card shows the keeper apart from up to 23 extra copies, with a check
// box and "Keep this one instead" on each copy, and "Show in Finder" in a context menu. The keyboard moves
// between the copies' controls, and assistive technologies see each card's parts as elements of their own.
#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QElapsedTimer>
#include <QtGui/QAccessible>
#include <QtWidgets/QListView>

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace sorvel {

class DuplicatesScreenController;
struct DuplicateFile;
struct DuplicateGroup;

class DuplicateGroupList : public QListView {
    Q_OBJECT

public:
    explicit DuplicateGroupList(DuplicatesScreenController& controller, QWidget* parent = nullptr);
    ~DuplicateGroupList() override;

    // The groups passing the filter changed (or the groups themselves): the list starts over.
    void showGroups(std::vector<std::size_t> visible);
    // The selection or the busy state changed: the cards are painted again.
    void repaintCards();

    std::size_t groupCount() const { return visible_.size(); }
    // What scrolls above the cards (the results' header and filters), laid out at the viewport's width.
    void setLeading(QWidget* leading);
    int leadingHeight() const;
    // A card's row in the model, and the card under a point of the viewport (-1 for none).
    QModelIndex cardIndex(int row) const;
    int cardRowAt(const QPoint& point) const;
    const std::vector<std::size_t>& visibleGroups() const { return visible_; }
    const DuplicateGroup& group(int row) const;

    // What is under a point of the viewport: the file of a row, and whether the point is on its link.
    struct Target {
        int row = -1;
        std::optional<std::size_t> file;  // index into the group's files; none on the card's header
        bool keeperRow = false;
        bool onLink = false;
        bool onCheckBox = false;
        bool onPill = false;
        bool onSize = false;
    };
    Target targetAt(const QPoint& point) const;
    // The point at the centre of a copy's check box or link, for tests that click.
    std::optional<QPoint> copyPoint(int row, std::size_t shownCopy, bool link) const;

    // The parts of a card that assistive technologies see; `copy` counts the shown copies.
    enum class Part { card, header, keeper, copyRow, checkBox, link, note };
    struct PartAddress {
        int row = -1;
        Part part = Part::card;
        std::size_t copy = 0;
        auto operator<=>(const PartAddress&) const = default;
    };
    // In the viewport's coordinates; empty for rows not laid out.
    QRect partRect(const PartAddress& address) const;
    std::size_t shownCopyCount(int row) const;
    bool hasHiddenNote(int row) const;
    std::string shownCopyPath(int row, std::size_t copy) const;
    bool isBusy() const;
    bool isCopySelected(const std::string& path) const;
    // One interface per part, kept until the groups change.
    QAccessibleInterface* accessiblePart(const PartAddress& address) const;

    // The keyboard's place: a shown copy's check box or its link.
    struct FocusItem {
        int row = -1;
        std::size_t copy = 0;
        bool link = false;
    };
    const FocusItem& focusItem() const { return focus_; }
    // Ringed only when the keyboard put it there; a click leaves no ring.
    bool showsFocusRing() const { return hasFocus() && keyboardPlaced_; }
    // Both act as the mouse does, and only while nothing is busy.
    void toggleCopy(int row, std::size_t copy);
    void keepCopyInstead(int row, std::size_t copy);

    // How long the cards take to enter, for the first eight.
    double entranceOpacity(int row) const;

    // The help text at a point of the viewport: full paths, the keeper rule, what the size means.
    QString helpText(const QPoint& point) const;

protected:
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void updateGeometries() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    class Model;
    class Delegate;

    DuplicatesScreenController& controller_;
    std::vector<std::size_t> visible_;
    Model* model_;
    Delegate* delegate_;
    QElapsedTimer entrance_;
    int pressedRow_ = -1;
    QWidget* leading_ = nullptr;
    FocusItem focus_;
    bool keyboardPlaced_ = false;
    mutable std::map<PartAddress, QAccessible::Id> accessibleParts_;

    // Moves the keyboard's place one item on; false at either end of the list.
    bool stepFocus(bool next, bool reveal = true);
    // `reveal` scrolls the item into view.
    void setFocusItem(FocusItem item, bool reveal = true);
    void forgetAccessibleParts();
};

}  // namespace sorvel
