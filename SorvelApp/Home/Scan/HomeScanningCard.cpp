/*
 * Keeps one card on screen for the length of a scan and brings it up to date from the presenter's
 * facts. The constructor lays out the fixed parts and leaves empty slots, then calls `update`,
 * which fills them and is also the way in for every later change. Texts and indicators are set on
 * each call, while the mascot stage and the status grid are guarded by keys that record what they
 * were last built from. An equal key leaves the part alone, and a different one changes or
 * replaces it.
 */
#include "SorvelApp/Home/Scan/HomeScanningCard.h"

#include "SorvelApp/Home/Logic/Common/HomeHeroText.h"
#include "SorvelApp/DesignSystem/SorvelEyebrow.h"
#include "SorvelApp/DesignSystem/SorvelMascotView.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelScanIndicators.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Home/Logic/Common/HomeScanProgress.h"
#include "SorvelApp/Home/Common/HomeStepIcon.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"

#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLayout>

#include <algorithm>

namespace sorvel {

// The status cell of one kind of storage, changed in place as its step moves on.
class HomeScanningCard::StatusCell : public Box {
public:
    // The texts start empty and are filled by the call to `set` at the end, so a new cell and a
    // changed one go through the same code.
    StatusCell(const HomeStepCell& cell, bool still) : Box(Axis::horizontal, Qt::AlignVCenter, 12), still_(still) {
        icon_ = new HomeStepIcon(cell.state, still);
        Accessibility::setHidden(icon_);
        // The words wrap rather than widen the cell past its column at a larger text size.
        title_ = new Text(QString(), {.size = 13, .weight = FontWeight::semibold, .wraps = true});
        subtitle_ = new Text(QString(), {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true});
        bytes_ = new Text(QString(), {.size = 13, .weight = FontWeight::semibold});
        add(icon_);
        add(fillWidth(VStack(Qt::AlignLeft, 2, {title_, subtitle_})));
        add(bytes_);
        padding(Edges::symmetric(16, 14))->background(SorvelPalette::card, Shape::rounded(14));
        setMinimumHeight(64);
        setObjectName(QStringLiteral("home-step-cell"));
        set(cell, still);
    }

    // The icon comes before the early return because `still` is not part of `HomeStepCell`: motion
    // can stop while the cell's contents stay equal, and the icon must still hear of it.
    void set(const HomeStepCell& cell, bool still) {
        if (icon_->state() != cell.state || still_ != still) icon_->setState(cell.state, still);
        still_ = still;
        // Empty until the first call, so a new cell never counts as already shown.
        if (shown_ == cell) return;
        shown_ = cell;
        title_->setText(qs(cell.title));
        subtitle_->setText(qs(cell.subtitle));
        bytes_->setText(cell.bytes ? qs(*cell.bytes) : QString());
        // A cell without a byte count hides the label; one with an empty string would still show
        // it.
        bytes_->setVisible(cell.bytes.has_value());
        Accessibility::setLabel(this, qs(cell.title + ", " + cell.subtitle + (cell.bytes ? ", " + *cell.bytes : "")));
        // A dimmed cell fades each of its parts rather than the cell through an opacity effect: an effect renders
        // the cell apart on every repaint, after settling the geometry of every widget in the window.
        const double opacity = cell.opacity;
        background(SorvelPalette::card.withOpacity(opacity), Shape::rounded(14));
        icon_->setOpacity(opacity);
        // At full opacity the title and the byte count get no colour of their own, just as they
        // were constructed; the subtitle was made with a muted colour and keeps it, faded or not.
        title_->setColor(opacity < 1.0 ? std::optional(SorvelPalette::ink.withOpacity(opacity)) : std::nullopt);
        subtitle_->setColor(SorvelPalette::inkMuted.withOpacity(opacity));
        bytes_->setColor(opacity < 1.0 ? std::optional(SorvelPalette::ink.withOpacity(opacity)) : std::nullopt);
    }

private:
    HomeStepIcon* icon_ = nullptr;
    Text* title_ = nullptr;
    Text* subtitle_ = nullptr;
    Text* bytes_ = nullptr;
    std::optional<HomeStepCell> shown_;
    bool still_ = false;
};

// Fills lines from left to right and hands back the cells through `made`, in the order of `cells`,
// so that `update` can later pair them by index. The pointers do not own the cells, which live in
// the returned widget tree. `columns` must be at least 1, or no line would ever count as full.
QWidget* HomeScanningCard::statusGrid(const std::vector<HomeStepCell>& cells, bool still, int columns,
                                      std::vector<StatusCell*>& made) {
    auto* grid = VStack(Qt::AlignLeft, 12, {});
    grid->setObjectName(QStringLiteral("home-status-grid"));
    Box* line = nullptr;
    int inLine = 0;
    // Forgets the cells of the previous grid without deleting them; they go with their own grid.
    made.clear();
    for (const auto& cell : cells) {
        if (!line) line = HStack(Qt::AlignVCenter, 12, {});
        made.push_back(new StatusCell(cell, still));
        line->add(fillWidth(made.back()));
        if (++inLine == columns) {
            grid->add(fillWidth(line));
            line = nullptr;
            inLine = 0;
        }
    }
    // Blank widgets take the places left over in the last line, so its cells keep to the columns
    // above. With 5 cells in 3 columns, the second line gets two cells and one blank.
    if (line) {
        for (; inLine < columns; ++inLine) line->add(fillWidth(new QWidget));
        grid->add(fillWidth(line));
    }
    return grid;
}

namespace {

// Out of the card at once, so nothing finds it there; deleted once the event that got here has returned (the old
// button may be the one being clicked).
void dropLater(QWidget* widget) {
    // Hidden first, since a widget without a parent counts as a top-level window.
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

}  // namespace

// `actions` is copied into a member because the stop button is made in `update`, not here. The
// call to `update` has to stay last: it writes to the labels, indicators and slots created above
// it without checking them for null.
HomeScanningCard::HomeScanningCard(const HomePresenter& presenter, const HomeActions& actions, double now, double width,
                                   QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 18, parent), actions_(actions) {
    setObjectName(QStringLiteral("home-scanning"));
    auto* column = VStack(Qt::AlignLeft, 16, {});
    column->add(new SorvelEyebrow(QStringLiteral("SMART SCAN · READ-ONLY"), SorvelPalette::violet));
    title_ = new Text(QString(), {.size = 32, .weight = FontWeight::semibold, .tracking = -0.8, .wraps = true});
    Accessibility::setHeader(title_);
    column->add(title_);
    note_ = new Text(QString(), {.size = 14, .color = SorvelPalette::inkMuted, .wraps = true});
    column->add(note_);

    dot_ = new SorvelActivityDot(false);
    stageLine_ = new Text(QString(), {.size = 12, .truncates = true});
    auto* stageRow = HStack(Qt::AlignVCenter, 8, {dot_, stageLine_, Spacer{8}});
    sweep_ = new SorvelSweepBar(false);
    elapsed_ = new Text(QString(), {.size = 10, .color = SorvelPalette::inkMuted});
    elapsed_->setObjectName(QStringLiteral("home-scan-elapsed"));
    auto* panel = VStack(Qt::AlignLeft, 8, {fillWidth(stageRow), fillWidth(sweep_), elapsed_});
    panel->padding(14)->background(SorvelPalette::fill, Shape::rounded(12));
    panel->setObjectName(QStringLiteral("home-scan-progress"));
    panel_ = panel;
    column->add(fillWidth(panel));
    buttonSlot_ = HStack(Qt::AlignVCenter, 0, {});
    column->add(buttonSlot_);

    row_ = HStack(Qt::AlignVCenter, 34, {fillWidth(column)});
    row_->padding(8 + 23)->background(SorvelPalette::card, Shape::rounded(22));
    add(fillWidth(row_));
    gridSlot_ = VStack(Qt::AlignLeft, 0, {});
    add(fillWidth(gridSlot_));
    update(presenter, now, width);
}

// Can be called as often as the facts, the time or the width change. Once cancellation is
// requested, the dot, the sweep, the mascot and the cell icons all come to rest, even though the
// scan may still be active.
void HomeScanningCard::update(const HomePresenter& presenter, double now, double width) {
    const HomeHeroText heroText(presenter);
    const HomeFacts& facts = presenter.facts();
    const bool stopping = facts.cancellationRequested;
    title_->setText(qs(heroText.scanningTitle()));
    note_->setText(qs(heroText.scanningNote()));
    dot_->setActive(facts.isActive && !stopping);
    stageLine_->setText(qs(heroText.scanningStageLine()));
    sweep_->setActive(!presenter.motionPaused() && !stopping);
    elapsed_->setText(qs(HomeScanProgress::scanningElapsedLine(facts, now)));
    panel_->setToolTip(qs(facts.progress));
    Accessibility::setLabel(panel_, qs(HomeScanProgress::panelAccessibilityLabel(facts)));
    Accessibility::setHint(panel_, qs(HomeScanProgress::panelAccessibilityValue(facts)));

    // The stop button changes its title in place: it may be the one being clicked.
    const QString stopTitle = stopping ? QStringLiteral("Cancelling…") : QStringLiteral("Cancel scan");
    // Made on the first call and kept from then on; later calls only touch its title and enabled
    // state.
    if (!button_) {
        button_ = qobject_cast<QAbstractButton*>(
            HomeControls::actionButton(HomeButton{"Cancel scan", HomeCommand::cancelScan, false, true}, actions_));
        buttonSlot_->add(button_);
    }
    if (button_->text() != stopTitle) {
        button_->setText(stopTitle);
        Accessibility::setLabel(button_, stopTitle);
        // The two titles differ in length, so the layout has to ask for the button's size again.
        button_->updateGeometry();
    }
    // Disabled once cancelling, so the request cannot be pressed a second time.
    button_->setEnabled(!stopping);

    // The mascot beside the card where it fits; the focus light sweeps behind it while the scan runs.
    const bool wide = width >= 620;
    // Below a width of 620 the key is empty, which removes a stage that is there and builds none.
    // A cancel request during an active scan turns `lit` from true to false, so the stage is
    // replaced by one with the light off.
    const std::optional<StageKey> stage =
        wide ? std::optional(StageKey{static_cast<int>(presenter.mascotPose()),
                                      facts.isActive && !presenter.motionPaused() && !stopping, facts.isActive,
                                      facts.scanning, facts.isActive && !stopping})
             : std::nullopt;
    if (stage != stageKey_) {
        stageKey_ = stage;
        if (stage_) {
            // Taken out of the layout before it is dropped, and the pointer cleared, because the
            // new key may call for no stage at all.
            row_->layout()->removeWidget(stage_);
            dropLater(stage_);
            stage_ = nullptr;
        }
        if (stage) {
            auto* mascot = new SorvelMascotView(presenter.mascotPose(), stage->animating, stage->active);
            mascot->setFixedSize(240, 240);
            Accessibility::setHidden(mascot);
            auto* holder = ZStack(Qt::AlignCenter, {});
            // Added before the mascot, at the same size, so that it lies behind it.
            if (stage->light) {
                auto* light = new SorvelFocusedLight(stage->lit);
                light->setObjectName(QStringLiteral("home-scan-light"));
                light->setFixedSize(240, 240);
                holder->add(light);
            }
            holder->add(mascot);
            holder->setFixedSize(240, 240);
            row_->add(holder);
            // The card may already be visible, and Qt does not show a child added to a visible
            // parent by itself.
            holder->show();
            stage_ = holder;
        }
    }

    // As many columns of at least 245 as fit, 12 apart. The cells change in place; the grid is built again only
    // for another number of cells or columns.
    GridKey grid{HomeScanProgress::statusCells(facts), presenter.motionPaused() || stopping,
                 std::max(1, static_cast<int>((width + 12) / (245 + 12)))};
    // The column count follows the same rule as a full line: 759 gives 771 / 257 = 3, which is
    // three cells of 245 and two gaps of 12, while 758 gives 2. It is at least 1, as `statusGrid`
    // needs.
    if (grid != gridKey_) {
        // Same number of cells and columns means the same layout, so each cell takes the new
        // contents at its index. Cells whose contents did not change return early from `set`.
        if (grid_ && gridKey_ && gridKey_->columns == grid.columns && cells_.size() == grid.cells.size()) {
            for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i]->set(grid.cells[i], grid.still);
        } else {
            // Also the path of the first call, when there is no old grid to drop.
            if (grid_) {
                gridSlot_->layout()->removeWidget(grid_);
                dropLater(grid_);
            }
            grid_ = fillWidth(statusGrid(grid.cells, grid.still, grid.columns, cells_));
            gridSlot_->add(grid_);
            grid_->show();
        }
        // Moved only now, since both branches above still read `grid`.
        gridKey_ = std::move(grid);
    }
}

}  // namespace sorvel
