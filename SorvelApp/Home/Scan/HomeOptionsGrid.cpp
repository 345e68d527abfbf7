/*
 * Builds the panels under the main card from the presenter's state, or works out a comparable key
 * of that same state. Both paths ask the presenter the same questions and share one width rule, so
 * the key changes when the drawn grid would. Nothing is kept between calls: a click on the
 * disclosure goes out through the actions, and the open state is read back from the screen facts
 * at the next build.
 */
#include "SorvelApp/Home/Scan/HomeOptionsGrid.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Home/Scan/HomeCoveragePanel.h"
#include "SorvelApp/Home/Scan/HomeKindsCard.h"
#include "SorvelApp/Home/Scan/HomeScopePanel.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/PlainButton.h"

#include <QtWidgets/QAbstractButton>

namespace sorvel {

namespace {
// Two columns of 380 and the gap of 18 need 778, so 778 gives a row and 777 a stack. A single cell
// is stacked at any width.
bool sideBySide(std::size_t cells, double width) { return cells == 2 && width >= 2 * 380 + 18; }
}  // namespace

HomeOptionsGrid::Key HomeOptionsGrid::keyOf(const HomePresenter& presenter, double width) {
    Key key;
    key.scope = presenter.showsScopeCard();
    if (key.scope) {
        key.scopeOpen = presenter.facts().screen->showingScanOptions;
        // The panel's model enters the key only while the panel is open, so a change inside a
        // closed panel leaves the key equal.
        if (key.scopeOpen) key.scopePanel = HomeScopePanelModel::of(presenter);
    }
    if (presenter.showsCoverageCard()) key.coverage = HomeCoveragePanelModel::of(presenter);
    // Counts the cells as make() will: a coverage card without a model adds none.
    key.sideBySide = sideBySide((key.scope ? 1 : 0) + (key.coverage ? 1 : 0), width);
    return key;
}

QWidget* HomeOptionsGrid::make(const HomePresenter& presenter, const HomeActions& actions, double width) {
    std::vector<QWidget*> cells;
    if (presenter.showsScopeCard()) {
        const bool open = presenter.facts().screen->showingScanOptions;
        auto* chevron =
            new SymbolView(open ? "chevron.down" : "chevron.right", 10, SorvelPalette::inkMuted, FontWeight::bold);
        auto* face =
            HStack(Qt::AlignVCenter, 6,
                   {chevron, new Text(QStringLiteral("Scan options"), {.size = 13, .weight = FontWeight::semibold}),
                    Spacer{}});
        auto* disclosure = new PlainButton(face);
        disclosure->setObjectName(QStringLiteral("home-scan-options"));
        disclosure->setCheckable(true);
        disclosure->setChecked(open);
        Accessibility::setLabel(disclosure, QStringLiteral("Scan options"));
        // The handler copies the action, which may be empty, and just sends the command; the
        // chevron and panel keep the state they were built with.
        QObject::connect(disclosure, &QAbstractButton::clicked, disclosure, [perform = actions.perform] {
            if (perform) perform(HomeButton{"Scan options", HomeCommand::toggleScanOptions});
        });
        auto* cell = VStack(Qt::AlignLeft, 10, {fillWidth(disclosure)});
        if (open) {
            cell->add(fillWidth(HomeKindsCard::card(new HomeScopePanel(HomeScopePanelModel::of(presenter), actions))));
        }
        cells.push_back(cell);
    }
    if (presenter.showsCoverageCard()) {
        // The card can be due while its model has nothing to show; no cell is made then, as in the
        // key.
        if (const auto model = HomeCoveragePanelModel::of(presenter)) {
            cells.push_back(HomeKindsCard::card(new HomeCoveragePanel(*model, actions)));
        }
    }
    // The caller must expect null here, before an empty grid is created.
    if (cells.empty()) return nullptr;
    auto* grid = sideBySide(cells.size(), width) ? HStack(Qt::AlignTop, 18, {}) : VStack(Qt::AlignLeft, 18, {});
    grid->setObjectName(QStringLiteral("home-panels"));
    for (QWidget* cell : cells) grid->add(fillWidth(cell));
    return grid;
}

}  // namespace sorvel
