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

QWidget* HomeOptionsGrid::make(const HomePresenter& presenter, const HomeActions& actions, double width) {
    std::vector<QWidget*> cells;
    if (presenter.showsScopeCard()) {
        const bool open = presenter.facts().screen.showingScanOptions;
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
        if (const auto model = HomeCoveragePanelModel::of(presenter)) {
            cells.push_back(HomeKindsCard::card(new HomeCoveragePanel(*model, actions)));
        }
    }
    if (cells.empty()) return nullptr;
    const bool sideBySide = cells.size() == 2 && width >= 2 * 380 + 18;
    auto* grid = sideBySide ? HStack(Qt::AlignTop, 18, {}) : VStack(Qt::AlignLeft, 18, {});
    grid->setObjectName(QStringLiteral("home-panels"));
    for (QWidget* cell : cells) grid->add(fillWidth(cell));
    return grid;
}

}  // namespace sorvel
