/*
 * Builds the view of a running scan from the presenter's facts, the current time and the width.
 * The constructor puts the headline, progress panel and cancel button in a column, adds the mascot
 * when there is room, and sets the grid of status cells under that row. A requested cancellation
 * runs through all of it: the moving parts get told to rest and the button changes its label.
 * Nothing here updates a built card, so newer progress or elapsed time needs a new one.
 */
#include "SorvelApp/Home/HomeScanningCard.h"

#include "SorvelApp/DesignSystem/SorvelEyebrow.h"
#include "SorvelApp/DesignSystem/SorvelMascotView.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelScanIndicators.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Home/HomeScanProgress.h"
#include "SorvelApp/Home/HomeStepIcon.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/ClipShape.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"

#include <QtWidgets/QGraphicsOpacityEffect>

#include <algorithm>

namespace sorvel {

namespace {

// Shows the stage line with its activity dot, the sweep bar and the elapsed time. The time is
// worked out from `now` when the panel is built, so it stands still until the panel is built
// again.
QWidget* progressPanel(const HomePresenter& presenter, double now) {
    const HomeFacts& facts = presenter.facts();
    const bool stopping = facts.cancellationRequested;
    auto* stage = HStack(Qt::AlignVCenter, 8,
                         {new SorvelActivityDot(facts.isActive && !stopping),
                          new Text(qs(presenter.scanningStageLine()), {.size = 12, .truncates = true}), Spacer{8}});
    // Paused motion stops the sweep but not the dot above, which depends only on the scan being
    // active and not stopping.
    const bool sweeping = !presenter.motionPaused() && !stopping;
    auto* sweep = clipShape(new SorvelSweepBar(sweeping), Shape::capsule());
    sweep->setFixedHeight(5);
    auto* elapsed =
        new Text(qs(HomeScanProgress::scanningElapsedLine(facts, now)), {.size = 10, .color = SorvelPalette::inkMuted});
    elapsed->setObjectName(QStringLiteral("home-scan-elapsed"));
    auto* panel = VStack(Qt::AlignLeft, 8, {fillWidth(stage), fillWidth(sweep), elapsed});
    panel->padding(14)->background(SorvelPalette::fill, Shape::rounded(12));
    panel->setObjectName(QStringLiteral("home-scan-progress"));
    // The panel itself shows the short stage line; the progress text from the facts is kept for
    // the tooltip.
    panel->setToolTip(qs(facts.progress));
    Accessibility::setLabel(panel, qs(HomeScanProgress::panelAccessibilityLabel(facts)));
    Accessibility::setHint(panel, qs(HomeScanProgress::panelAccessibilityValue(facts)));
    return panel;
}

QWidget* statusCell(const HomeStepCell& cell, bool still) {
    auto* icon = new HomeStepIcon(cell.state, still);
    Accessibility::setHidden(icon);
    auto* texts = VStack(Qt::AlignLeft, 2,
                         {new Text(qs(cell.title), {.size = 13, .weight = FontWeight::semibold}),
                          new Text(qs(cell.subtitle), {.size = 11, .color = SorvelPalette::inkMuted})});
    auto* row = HStack(Qt::AlignVCenter, 12, {icon, fillWidth(texts)});
    // A cell without a byte text gets no third column, and its spoken label below leaves that part
    // out as well.
    if (cell.bytes) row->add(new Text(qs(*cell.bytes), {.size = 13, .weight = FontWeight::semibold}));
    row->padding(Edges::symmetric(16, 14))->background(SorvelPalette::card, Shape::rounded(14));
    row->setMinimumHeight(64);
    row->setObjectName(QStringLiteral("home-step-cell"));
    // One label speaks for the whole cell: a title "Caches", subtitle "Done" and bytes "2 GB" are
    // read as "Caches, Done, 2 GB". The icon is hidden above, so its state reaches a listener only
    // through these texts.
    Accessibility::setLabel(row, qs(cell.title + ", " + cell.subtitle + (cell.bytes ? ", " + *cell.bytes : "")));
    // The effect is added only for faded cells, which spares the others the detour of being drawn
    // through an effect. The row takes ownership of it.
    if (cell.opacity < 1.0) {
        auto* effect = new QGraphicsOpacityEffect(row);
        effect->setOpacity(cell.opacity);
        row->setGraphicsEffect(effect);
    }
    return row;
}

// Breaks the cells into lines of equal length. Three columns need 3 * 245 + 2 * 12 = 759, and (759
// + 12) / 257 is exactly 3, while a width of 758 still gives 2.
QWidget* statusGrid(const HomePresenter& presenter, double width) {
    const HomeFacts& facts = presenter.facts();
    const bool still = presenter.motionPaused() || facts.cancellationRequested;
    // As many columns of at least 245 as fit, 12 apart.
    const int columns = std::max(1, static_cast<int>((width + 12) / (245 + 12)));
    auto* grid = VStack(Qt::AlignLeft, 12, {});
    grid->setObjectName(QStringLiteral("home-status-grid"));
    Box* line = nullptr;
    int inLine = 0;
    for (const auto& cell : HomeScanProgress::statusCells(facts)) {
        // A line is started only when a cell needs it, so 6 cells in 3 columns end after two lines
        // with no empty third one.
        if (!line) line = HStack(Qt::AlignVCenter, 12, {});
        line->add(fillWidth(statusCell(cell, still)));
        if (++inLine == columns) {
            grid->add(fillWidth(line));
            line = nullptr;
            inLine = 0;
        }
    }
    if (line) {
        // Blank widgets fill up the last line so its cells stay as wide as those above. With 7
        // cells in 3 columns, the last line holds one cell and two blanks.
        for (; inLine < columns; ++inLine) line->add(fillWidth(new QWidget));
        grid->add(fillWidth(line));
    }
    return grid;
}

}  // namespace

HomeScanningCard::HomeScanningCard(const HomePresenter& presenter, const HomeActions& actions, double now, double width,
                                   QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 18, parent) {
    setObjectName(QStringLiteral("home-scanning"));
    const HomeFacts& facts = presenter.facts();
    const bool stopping = facts.cancellationRequested;
    auto* column = VStack(Qt::AlignLeft, 16, {});
    column->add(new SorvelEyebrow(QStringLiteral("SMART SCAN · READ-ONLY"), SorvelPalette::violet));
    auto* title = new Text(qs(presenter.scanningTitle()),
                           {.size = 32, .weight = FontWeight::semibold, .tracking = -0.8, .wraps = true});
    Accessibility::setHeader(title);
    column->add(title);
    column->add(new Text(qs(presenter.scanningNote()), {.size = 14, .color = SorvelPalette::inkMuted, .wraps = true}));
    column->add(fillWidth(progressPanel(presenter, now)));
    // The label and the last flag change together once cancellation is requested, so the button
    // answers the click while the scan winds down.
    column->add(HomeControls::actionButton(
        HomeButton{stopping ? "Cancelling…" : "Cancel scan", HomeCommand::cancelScan, false, !stopping}, actions));

    auto* row = HStack(Qt::AlignVCenter, 34, {fillWidth(column)});
    // Below a width of 620 the mascot is left out and the column has the row to itself.
    if (width >= 620) {
        auto* mascot = new SorvelMascotView(presenter.mascotPose(),
                                            facts.isActive && !presenter.motionPaused() && !stopping, facts.isActive);
        mascot->setFixedSize(240, 240);
        Accessibility::setHidden(mascot);
        // The focus light sweeps behind the mascot while the scan runs.
        auto* stage = ZStack(Qt::AlignCenter, {});
        // The light is added before the mascot so that the mascot lies on top, and both have the
        // same 240 by 240 size so they cover each other.
        if (facts.scanning) {
            auto* light = new SorvelFocusedLight(facts.isActive && !stopping);
            light->setObjectName(QStringLiteral("home-scan-light"));
            light->setFixedSize(240, 240);
            stage->add(light);
        }
        stage->add(mascot);
        stage->setFixedSize(240, 240);
        row->add(stage);
    }
    row->padding(8 + 23)->background(SorvelPalette::card, Shape::rounded(22));
    add(fillWidth(row));
    // The grid sits under the padded row, not inside it, so it can count its columns from the full
    // width.
    add(fillWidth(statusGrid(presenter, width)));
}

}  // namespace sorvel
