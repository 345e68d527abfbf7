// The results' groups of copies, one painted card per visible group in a list view, so that tens of thousands
// of groups open and scroll at once: the card shows the keeper apart from up to 23 extra copies, with a check
// box and "Keep this one instead" on each copy, and "Show in Finder" in a context menu.
#pragma once

#include <QtCore/QAbstractListModel>
#include <QtCore/QElapsedTimer>
#include <QtWidgets/QListView>

#include <cstddef>
#include <optional>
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

    // How long the cards take to enter, for the first eight.
    double entranceOpacity(int row) const;

    // The help text at a point of the viewport: full paths, the keeper rule, what the size means.
    QString helpText(const QPoint& point) const;

protected:
    bool viewportEvent(QEvent* event) override;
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
};

}  // namespace sorvel
