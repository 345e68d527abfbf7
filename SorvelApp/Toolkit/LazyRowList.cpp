#include "SorvelApp/Toolkit/LazyRowList.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>

#include <algorithm>
#include <unordered_set>

namespace sorvel {

namespace {

// Rows built beyond each edge of the visible part, so that the keyboard and a short scroll find them made.
constexpr int overscanRows = 3;

std::vector<QWidget*> tabStops(QWidget* row) {
    std::vector<QWidget*> stops;
    for (QWidget* each : row->findChildren<QWidget*>()) {
        if ((each->focusPolicy() & Qt::TabFocus) != 0) stops.push_back(each);
    }
    return stops;
}

void retire(QWidget* row) {
    // It may be inside the click that got here: it leaves once that has returned.
    row->hide();
    row->deleteLater();
}

}  // namespace

LazyRowList::LazyRowList(Sync sync, QWidget* parent)
    : ScrollView(new QWidget, parent), sync_(std::move(sync)), canvas_(widget()) {
    canvas_->setFixedHeight(0);
    canvas_->installEventFilter(this);
    offsets_.push_back(0);
}

std::size_t LazyRowList::letGoExcept(const std::unordered_set<Key>& keep) {
    return std::erase_if(built_, [&](const auto& entry) {
        if (keep.count(entry.first) != 0) return false;
        retire(entry.second);
        return true;
    });
}

void LazyRowList::setRows(std::vector<Key> keys) {
    if (keys != keys_) {
        // A list with no row built or measured yet has nothing to let go: its first tens of thousands of rows are
        // not looked up one by one.
        if (!built_.empty() || !measured_.empty()) {
            const std::unordered_set<Key> kept(keys.begin(), keys.end());
            letGoExcept(kept);
            for (auto it = measured_.begin(); it != measured_.end();)
                it = kept.count(it->first) != 0 ? std::next(it) : measured_.erase(it);
        }
        keys_ = std::move(keys);
        layOutHeights();
    }
    place();
}

QWidget* LazyRowList::rowWidget(std::size_t index) const {
    if (index >= keys_.size()) return nullptr;
    const auto found = built_.find(keys_[index]);
    return found == built_.end() ? nullptr : found->second;
}

std::vector<QWidget*> LazyRowList::builtRows() const {
    std::vector<QWidget*> rows;
    for (const auto& [key, row] : built_) rows.push_back(row);
    return rows;
}

void LazyRowList::scrollToRow(std::size_t index) {
    if (index >= keys_.size()) return;
    QScrollBar* bar = verticalScrollBar();
    const int view = viewport()->height();
    if (offsets_[index] < bar->value()) {
        bar->setValue(offsets_[index]);
    } else if (offsets_[index + 1] > bar->value() + view) {
        bar->setValue(std::min(offsets_[index], offsets_[index + 1] - view));
    }
    place();
}

void LazyRowList::resizeEvent(QResizeEvent* event) {
    ScrollView::resizeEvent(event);
    place();
}

void LazyRowList::scrollContentsBy(int dx, int dy) {
    ScrollView::scrollContentsBy(dx, dy);
    place();
}

bool LazyRowList::eventFilter(QObject* watched, QEvent* event) {
    // A built row asks for another size (its texts took the person's text size, it grew a line): it is placed at
    // the height it needs now, not the one it measured when it was built.
    if (watched == canvas_ && event->type() == QEvent::LayoutRequest && !placing_ && measureBuiltRows()) place();
    return ScrollView::eventFilter(watched, event);
}

bool LazyRowList::focusNextPrevChild(bool next) {
    // The row the keyboard goes to next is built first, so that the focus chain holds it.
    const std::size_t row = rowHolding(QApplication::focusWidget());
    if (row < keys_.size()) {
        const std::size_t neighbour = next ? row + 1 : row - 1;  // wraps past the first row to none
        if (neighbour < keys_.size() && rowWidget(neighbour) == nullptr) scrollToRow(neighbour);
    }
    return ScrollView::focusNextPrevChild(next);
}

int LazyRowList::heightOf(QWidget* row) const {
    const int width = viewport()->width();
    return row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
}

void LazyRowList::layOutHeights() {
    offsets_.assign(keys_.size() + 1, 0);
    for (std::size_t index = 0; index < keys_.size(); ++index) {
        int height = common_;
        if (!measured_.empty()) {
            if (const auto found = measured_.find(keys_[index]); found != measured_.end()) height = found->second;
        }
        offsets_[index + 1] = offsets_[index] + height;
    }
    canvas_->setFixedHeight(offsets_.back());
    // The range follows at once, so that a scroll asked for now lands where it should.
    verticalScrollBar()->setRange(0, std::max(0, offsets_.back() - viewport()->height()));
}

bool LazyRowList::measureBuiltRows() {
    std::unordered_map<Key, int> heights;
    for (const auto& [key, row] : built_) heights[key] = heightOf(row);
    const bool same = std::all_of(heights.begin(), heights.end(), [&](const auto& entry) {
        const auto found = measured_.find(entry.first);
        return found != measured_.end() && found->second == entry.second;
    });
    if (same && measuredWidth_ == viewport()->width()) return false;
    // What changed a built row's height may have changed every row's: rows not built measure again when they are.
    measuredWidth_ = viewport()->width();
    measured_ = std::move(heights);
    takeCommonHeight();
    return true;
}

void LazyRowList::takeCommonHeight() {
    int least = 0;
    for (const auto& [key, height] : measured_) least = least == 0 ? height : std::min(least, height);
    common_ = measured_.empty() ? 0 : std::max(1, least);
    layOutHeights();
}

std::size_t LazyRowList::rowAt(int y) const {
    const auto after = std::upper_bound(offsets_.begin(), offsets_.end() - 1, y);
    return static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, (after - offsets_.begin()) - 1));
}

std::size_t LazyRowList::rowHolding(QWidget* widget) const {
    if (widget == nullptr || !canvas_->isAncestorOf(widget)) return keys_.size();
    while (widget->parentWidget() != canvas_) widget = widget->parentWidget();
    for (std::size_t index = 0; index < keys_.size(); ++index) {
        if (const auto found = built_.find(keys_[index]); found != built_.end() && found->second == widget)
            return index;
    }
    return keys_.size();
}

void LazyRowList::place() {
    if (placing_) return;
    placing_ = true;
    const int width = viewport()->width();
    // Heights were measured for another width: each built row measures again.
    if (width != measuredWidth_) measureBuiltRows();
    const std::size_t focused = rowHolding(QApplication::focusWidget());
    bool chainChanged = false;
    QWidget* refocus = nullptr;
    std::vector<std::size_t> wanted;
    for (int pass = 0; pass < 4; ++pass) {
        const int top = verticalScrollBar()->value();
        const int margin = std::max(common_, 24) * overscanRows;
        wanted.clear();
        // Until one row was measured every row is as high as none: that one alone is built first.
        if (common_ == 0 && !keys_.empty()) wanted.push_back(rowAt(top));
        for (std::size_t index = rowAt(std::max(0, top - margin));
             common_ > 0 && index < keys_.size() && offsets_[index] < top + viewport()->height() + margin; ++index)
            wanted.push_back(index);
        if (focused < keys_.size() && std::find(wanted.begin(), wanted.end(), focused) == wanted.end()) {
            wanted.push_back(focused);
            std::sort(wanted.begin(), wanted.end());
        }
        bool heightsChanged = false;
        for (const std::size_t index : wanted) {
            const Key key = keys_[index];
            const auto found = built_.find(key);
            QWidget* built = found == built_.end() ? nullptr : found->second;
            QWidget* row = sync_(index, built);
            if (row == built) continue;
            if (built) {
                // The keyboard stays on the same control of the row built in its place.
                if (QWidget* focus = QApplication::focusWidget(); focus && built->isAncestorOf(focus)) {
                    const auto before = tabStops(built);
                    const auto at = std::find(before.begin(), before.end(), focus) - before.begin();
                    const auto after = tabStops(row);
                    if (at < static_cast<std::ptrdiff_t>(after.size())) refocus = after[static_cast<std::size_t>(at)];
                }
                retire(built);
            }
            row->setParent(canvas_);
            built_[key] = row;
            chainChanged = true;
            const int height = heightOf(row);
            if (auto [entry, added] = measured_.try_emplace(key, height); added || entry->second != height) {
                entry->second = height;
                heightsChanged = true;
            }
        }
        // Gone from near the visible part: let go.
        std::unordered_set<Key> near;
        for (const std::size_t index : wanted) near.insert(keys_[index]);
        if (letGoExcept(near) != 0) chainChanged = true;
        if (!heightsChanged) break;
        takeCommonHeight();
    }
    for (const std::size_t index : wanted) {
        QWidget* row = built_.at(keys_[index]);
        row->setGeometry(0, offsets_[index], width, offsets_[index + 1] - offsets_[index]);
        if (!row->isVisible()) row->show();
    }
    if (chainChanged) chainFocus(wanted);
    if (refocus) refocus->setFocus(Qt::OtherFocusReason);
    placing_ = false;
}

void LazyRowList::chainFocus(const std::vector<std::size_t>& built) {
    if (anchor_ == nullptr || anchor_->focusPolicy() == Qt::NoFocus) return;
    QWidget* previous = anchor_;
    for (const std::size_t index : built) {
        for (QWidget* stop : tabStops(built_.at(keys_[index]))) {
            QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
    }
}

}  // namespace sorvel
