/*
 * Lays out the result of a finished scan from top to bottom: the selected bytes beside the mascot,
 * the notes and action bar, a notice when the result is stale, and a grid of category cards.
 * Everything is read from the presenter in the constructor, and the buttons and cards get the
 * given actions to report through. The width is used once, to fix the number of grid columns, so a
 * page built for one width keeps its columns at another.
 */
#include "SorvelApp/Home/HomeResultsPage.h"

#include "SorvelApp/DesignSystem/SorvelEyebrow.h"
#include "SorvelApp/DesignSystem/SorvelMascotView.h"
#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Home/HomeCategoryCardView.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "platform/SharedFormatters.h"

#include <QtWidgets/QGridLayout>

#include <algorithm>
#include <cmath>

namespace sorvel {

// A row of n cards has only n - 1 gaps, so one gap is added to the width before dividing by card
// plus gap. Were the minimum 300 and the spacing 12, a width of 612 would give 624 / 312 = 2
// columns. The floor of 1 keeps a narrow page usable and the divisions by the column count below
// valid.
int HomeResultsPage::columnCount(double width) {
    return std::max(1, static_cast<int>(std::floor((width + cardSpacing) / (minimumCardWidth + cardSpacing))));
}

HomeResultsPage::HomeResultsPage(const HomePresenter& presenter, const HomeActions& actions, double width,
                                 QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 16, parent) {
    setObjectName(QStringLiteral("home-results"));
    const HomeFacts& facts = presenter.facts();

    auto* headline = VStack(Qt::AlignLeft, 8, {});
    headline->add(
        new SorvelEyebrow(QStringLiteral("SCAN COMPLETE · NOTHING DELETED BY SCANNING"), SorvelPalette::violet));
    auto* total =
        new Text(qs(sharedByteCountFormatter().string(presenter.selectedBytes())),
                 {.size = 44, .weight = FontWeight::semibold, .tracking = -1.4, .color = SorvelPalette::violet});
    total->setObjectName(QStringLiteral("home-selected-bytes"));
    headline->add(total);
    headline->add(new Text(QStringLiteral("selected for deletion"), {.size = 22, .weight = FontWeight::medium}));
    headline->add(HomeControls::text("Ready temporary files are selected. Review the selection or include caches from "
                                     "apps you choose to close.",
                                     13, true));
    auto* mascot =
        new SorvelMascotView(presenter.mascotPose(), facts.isActive && !presenter.motionPaused(), facts.isActive);
    mascot->setFixedSize(132, 132);
    // The mascot is decoration, so assistive technology passes over it.
    Accessibility::setHidden(mascot);
    add(fillWidth(HStack(Qt::AlignVCenter, 20, {fillWidth(headline), mascot})));

    add(HomeControls::text(presenter.selectionCountLine(), 12, true));
    add(HomeControls::text("Permanently deletes selected files. Cannot be undone. Nothing goes to the Trash.", 11,
                           true));
    add(HomeControls::actionBar(presenter.actionBar(), actions));
    if (facts.needsRescan) {
        add(new SorvelNotice(
            QStringLiteral("Files changed after this result. Scan again before choosing another cleanup action."),
            "info.circle"));
    }
    add(fillWidth(HStack(
        Qt::AlignVCenter, 8,
        {HomeControls::button(HomeButton{"What was checked", HomeCommand::openCoverage, false, true, true}, actions),
         Spacer{}, HomeControls::text(presenter.limitedCoverageLine(), 11, true, false)})));

    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("home-cards"));
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(static_cast<int>(cardSpacing));
    layout->setVerticalSpacing(static_cast<int>(cardSpacing));
    const int columns = columnCount(width);
    int index = 0;
    for (const auto& card : presenter.categoryCards()) {
        auto* view = new HomeCategoryCardView(card, actions);
        cards_.push_back(view);
        // Fills the grid row by row: with 3 columns, index 4 lands in row 1, column 1. Adding a
        // view to the layout also makes the grid its parent.
        layout->addWidget(view, index / columns, index % columns, Qt::AlignTop);
        ++index;
    }
    // Equal stretch goes to the columns without cards too, so a single card in a three-column grid
    // keeps to its own share instead of spreading over the whole width.
    for (int column = 0; column < columns; ++column) layout->setColumnStretch(column, 1);
    add(fillWidth(grid));
}

}  // namespace sorvel
