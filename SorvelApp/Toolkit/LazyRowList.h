// A scroll view over a long list of rows of which only those near the visible part exist as widgets: tens of
// thousands of rows open, tick and scroll at once. Rows are told apart by a key each (stable while the rows
// stay); the owner builds a row, or updates the one it built before in place, when the list asks. A row never
// built is taken to be as high as the lowest row measured; a built row measures itself, and again whenever it asks
// for another size (its texts took the person's text size, a line grew). The keyboard goes from row to row in
// their order, and the row it reaches is scrolled into view.
#pragma once

#include "SorvelApp/Toolkit/ScrollView.h"

#include <cstddef>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace sorvel {

class LazyRowList : public ScrollView {
    Q_OBJECT

public:
    using Key = const void*;
    // The widget to show for row `index`: `built` when it still shows what it should (it may change it in place),
    // else a new one, and `built` goes. `built` is null the first time.
    using Sync = std::function<QWidget*(std::size_t index, QWidget* built)>;

    explicit LazyRowList(Sync sync, QWidget* parent = nullptr);

    // The rows in order; rows whose keys stay keep their widgets. Every row near the visible part is asked again.
    void setRows(std::vector<Key> keys);
    // The keyboard comes into the rows from `before` (and leaves them to what followed it).
    void setTabAnchor(QWidget* before) { anchor_ = before; }

    std::size_t count() const { return keys_.size(); }
    // The widget of a row, when it is built.
    QWidget* rowWidget(std::size_t index) const;
    // Every built row, in no order.
    std::vector<QWidget*> builtRows() const;
    // Scrolls so that the row shows, and builds it.
    void scrollToRow(std::size_t index);
    // The rows' offsets and total height, for what is laid out.
    int rowTop(std::size_t index) const { return offsets_[index]; }
    int totalHeight() const { return offsets_.empty() ? 0 : offsets_.back(); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool focusNextPrevChild(bool next) override;

private:
    int heightOf(QWidget* row) const;
    void layOutHeights();
    // Every built row measures again at the list's width; whether any height or the width changed.
    bool measureBuiltRows();
    void takeCommonHeight();
    // Builds the rows near the visible part, lets the others go and places them.
    void place();
    // Lets every built row go whose key is not in `keep`; how many went.
    std::size_t letGoExcept(const std::unordered_set<Key>& keep);
    std::size_t rowAt(int y) const;
    std::size_t rowHolding(QWidget* widget) const;  // count() when none
    void chainFocus(const std::vector<std::size_t>& built);

    Sync sync_;
    QWidget* canvas_;
    QWidget* anchor_ = nullptr;
    std::vector<Key> keys_;
    std::vector<int> offsets_;  // one more than rows: the last is the total height
    std::unordered_map<Key, QWidget*> built_;
    // The heights rows measured when they were built, at `measuredWidth_`; a row never built takes `common_`, the
    // least of them (a row without its details), 0 until one was measured.
    std::unordered_map<Key, int> measured_;
    int common_ = 0;
    int measuredWidth_ = -1;
    bool placing_ = false;
};

}  // namespace sorvel
