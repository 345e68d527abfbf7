#include "SorvelApp/Home/HomeScanningCard.h"

#include "SorvelApp/DesignSystem/SorvelEyebrow.h"
#include "SorvelApp/DesignSystem/SorvelMascotView.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelProgressBar.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"

namespace sorvel {

HomeScanningCard::HomeScanningCard(const HomePresenter& presenter, const HomeActions& actions, double now,
                                   QWidget* parent)
    : Box(Axis::horizontal, Qt::AlignVCenter, 28, parent) {
    setObjectName(QStringLiteral("home-scanning"));
    const HomeFacts& facts = presenter.facts();
    const bool stopping = facts.cancellationRequested;
    auto* column = VStack(Qt::AlignLeft, 15, {});
    column->add(new SorvelEyebrow(QStringLiteral("SMART SCAN · READ-ONLY"), SorvelPalette::violet));
    auto* title = new Text(qs(presenter.scanningTitle()),
                           {.size = 32, .weight = FontWeight::semibold, .tracking = -0.8, .wraps = true});
    Accessibility::setHeader(title);
    column->add(title);
    column->add(new Text(qs(presenter.scanningNote()), {.size = 14, .color = SorvelPalette::inkMuted, .wraps = true}));

    auto* bar = new SorvelProgressBar(facts.stageProgress.fraction(), 6, SorvelPalette::violet);
    auto* panel = VStack(Qt::AlignLeft, 8,
                         {HomeControls::text(presenter.scanningStageLine(), 12, false, false),
                          HomeControls::text(facts.stageProgress.label(), 11, true, false), fillWidth(bar),
                          HomeControls::text(presenter.clockLine(now), 11, true, false)});
    panel->padding(14)->background(SorvelPalette::fill, Shape::rounded(12));
    panel->setObjectName(QStringLiteral("home-scan-progress"));
    panel->setToolTip(qs(facts.progress));
    Accessibility::setLabel(panel, stopping ? QStringLiteral("Stopping the scan") : qs(presenter.stageLabel()));
    column->add(fillWidth(panel));
    column->add(HomeControls::button(
        HomeButton{stopping ? "Cancelling…" : "Cancel scan", HomeCommand::cancelScan, false, !stopping}, actions));
    column->setMaximumWidth(560);
    add(column, Qt::AlignTop);

    auto* mascot = new SorvelMascotView(presenter.mascotPose(),
                                        facts.isActive && !presenter.motionPaused() && !stopping, facts.isActive);
    mascot->setFixedSize(200, 200);
    Accessibility::setHidden(mascot);
    add(mascot);
    addSpacer();
    padding(23)->background(SorvelPalette::card, Shape::rounded(22));
}

}  // namespace sorvel
