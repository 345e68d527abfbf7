/*
 * Builds the widgets of a running search's card once, in the constructor, and afterwards pushes
 * new values into those same widgets. refresh takes one snapshot of the search from the controller
 * and derives the headline, stage rows, bar and path from it, so the parts of one pass agree with
 * each other. The constructor leaves the changing texts blank, so refresh has to run before the
 * card says anything useful. Data flows from the controller to the widgets; the one call the other
 * way is the cancel button's.
 */
#include "SorvelApp/Duplicates/DuplicateProgressCard.h"

#include "SorvelApp/DesignSystem/SorvelDivider.h"
#include "SorvelApp/DesignSystem/SorvelMascotView.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPillButton.h"
#include "SorvelApp/DesignSystem/SorvelProgressBar.h"
#include "SorvelApp/DesignSystem/SorvelScanIndicators.h"
#include "SorvelApp/DesignSystem/SorvelStepDot.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Duplicates/Logic/DuplicatesScreenController.h"
#include "SorvelApp/Duplicates/Logic/DuplicatesTexts.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"

#include <QtGui/QPainter>

namespace sorvel {

namespace {

// There is no default case, so a compiler can warn when a new stage state is left out here. The
// return after the switch covers a value outside the enumerators.
SorvelStepState stepState(DuplicatesTexts::StageState state) {
    switch (state) {
    case DuplicatesTexts::StageState::todo: return SorvelStepState::todo;
    case DuplicatesTexts::StageState::now: return SorvelStepState::now;
    case DuplicatesTexts::StageState::done: return SorvelStepState::done;
    }
    return SorvelStepState::todo;
}

// The mascot area's three layers on one centre: the rings, a soft disc and the floating mascot.
class MascotArea : public QWidget {
public:
    // Qt paints a parent before its children, and later siblings above earlier ones. The disc is
    // therefore lowest, then the rings, then the mascot; swapping the two setParent calls would
    // put the rings over the mascot.
    MascotArea(DuplicateRipples* ripples, QWidget* mascot) : ripples_(ripples), mascot_(mascot) {
        ripples_->setParent(this);
        mascot_->setParent(this);
        setAccessibleName(QString());
    }

protected:
    // No layout manages the two children, so they are placed by hand. With a side of 230 the rings
    // fill the square and the mascot gets 202 by 202.
    void resizeEvent(QResizeEvent*) override {
        ripples_->setGeometry(rect());
        mascot_->setGeometry(rect().adjusted(14, 14, -14, -14));
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The colour is looked up on each paint, so a repaint after a change of colour scheme
        // picks up the new one.
        painter.setBrush(SorvelPalette::fill.resolve(Environment::of(this).colorScheme));
        painter.drawEllipse(QRectF(rect()).adjusted(22, 22, -22, -22));
    }

private:
    DuplicateRipples* ripples_;
    QWidget* mascot_;
};

}  // namespace

DuplicateProgressCard::DuplicateProgressCard(DuplicatesScreenController& controller, QWidget* parent)
    : DuplicateCard(Axis::horizontal, Qt::AlignVCenter, 34, 22, parent), controller_(controller) {
    setObjectName(QStringLiteral("duplicatesProgressCard"));
    padding(30);

    ripples_ = new DuplicateRipples;
    mascot_ = new SorvelMascotView(SorvelMascotPose::searchFiles, false, false);
    // The mascot sits inside a DuplicateFloat, and that wrapper is what the area positions.
    // mascot_ still points at the inner view because refresh switches it on and off directly.
    mascotArea_ = new MascotArea(ripples_, new DuplicateFloat(mascot_));
    add(mascotArea_);

    headline_ =
        new Text(QString(), TextStyle{.size = 22, .weight = FontWeight::semibold, .tracking = -0.2, .wraps = true});
    headline_->setAccessibleDescription(QStringLiteral("heading"));
    subline_ = new Text(QString(), TextStyle{.size = 13, .color = SorvelPalette::inkMuted, .wraps = true});
    cancel_ = new SorvelPillButton(QStringLiteral("Cancel"), false, false);
    cancel_->setAccessibleName(QStringLiteral("Cancel the search for copies"));
    connect(cancel_, &QAbstractButton::clicked, this, [this] { controller_.cancelSearch(); });
    auto* headlineRow = HStack(Qt::AlignTop, 12, {fillWidth(VStack(Qt::AlignLeft, 4, {headline_, subline_})), cancel_});

    auto* stages = VStack(Qt::AlignLeft, 0, {fillWidth(sorvelDivider(SorvelPalette::divider))});
    // Titles and details never change; only states and counts do.
    const auto texts = DuplicatesTexts::stageRows({});
    // The loop runs over rows_ but also indexes texts, so stageRows must give at least three rows
    // even for an empty search state. refresh loops the other way round and needs at most three.
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        Row& row = rows_[index];
        row.dot = new SorvelStepDot(SorvelStepState::todo, std::nullopt, true);
        row.title = new Text(qs(texts[index].title), TextStyle{.size = 13});
        auto* detail = new Text(qs(texts[index].detail), TextStyle{.size = 12, .color = SorvelPalette::inkMuted});
        row.count = new Text(QString(),
                             TextStyle{.size = 12, .design = FontDesign::monospaced, .color = SorvelPalette::inkMuted});
        auto* line =
            HStack(Qt::AlignTop, 12, {row.dot, fillWidth(VStack(Qt::AlignLeft, 2, {row.title, detail})), row.count});
        line->padding(Edges{10, 0, 10, 0});
        row.widget = line;
        stages->add(fillWidth(line));
    }
    stages->add(fillWidth(sorvelDivider(SorvelPalette::divider)));

    bar_ = new SorvelProgressBar(std::nullopt, 6, SorvelPalette::violet);
    bar_->setAccessibleName(QStringLiteral("Progress"));

    // The path is cut at its left end, so the file name stays readable when the line is too
    // narrow. The single space is also what refresh puts back when there is no path.
    path_ = new Text(QStringLiteral(" "), TextStyle{.size = 11,
                                                    .design = FontDesign::monospaced,
                                                    .color = SorvelPalette::inkMuted,
                                                    .truncates = true,
                                                    .truncationMode = Qt::ElideLeft});
    path_->setAccessibleName(QStringLiteral("Now looking at"));
    auto* pathLine = HStack(Qt::AlignVCenter, 8, {new SorvelActivityDot(true), fillWidth(path_)});

    add(fillWidth(
        VStack(Qt::AlignLeft, 16, {fillWidth(headlineRow), fillWidth(stages), fillWidth(bar_), fillWidth(pathLine)})));
}

// The card does not follow the search by itself: a caller has to run this after progress, a change
// of width or a change of activity.
void DuplicateProgressCard::refresh(bool wide, bool active) {
    const DuplicatesTexts::SearchState search = controller_.searchState();
    const std::string scope = controller_.scopeName();
    headline_->setText(qs(DuplicatesTexts::headline(search, scope)));
    subline_->setText(qs(DuplicatesTexts::subline(search)));

    const auto rows = DuplicatesTexts::stageRows(search);
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const auto& stage = rows[index];
        Row& row = rows_[index];
        row.dot->setState(stepState(stage.state));
        const bool now = stage.state == DuplicatesTexts::StageState::now;
        // The whole style is replaced, so the size has to be repeated. A stage still to do is
        // regular and muted, the current one semibold in ink, and a finished one regular in ink.
        row.title->setStyle(TextStyle{
            .size = 13,
            .weight = now ? FontWeight::semibold : FontWeight::regular,
            .color = stage.state == DuplicatesTexts::StageState::todo ? SorvelPalette::inkMuted : SorvelPalette::ink});
        row.count->setText(qs(stage.count));
        row.widget->setAccessibleName(qs(stage.title));
        row.widget->setAccessibleDescription(qs(DuplicatesTexts::stageValue(stage)));
    }

    // An empty optional is passed on as it is, to the bar and to its spoken value alike, so both
    // describe the same state.
    const std::optional<double> fraction = DuplicatesTexts::fraction(search);
    bar_->setFraction(fraction);
    bar_->setAccessibleDescription(qs(DuplicatesTexts::progressValue(fraction)));

    const std::optional<std::string> path = DuplicatesTexts::currentPath(search);
    // A missing path and an empty one both show a single space. The tool tip and the accessible
    // description carry the path without the tilde step or the cut, and are cleared when there is
    // none.
    const std::string shown =
        path && !path->empty() ? DuplicatesTexts::abbreviatingWithTilde(*path, controller_.homePath()) : " ";
    path_->setText(qs(shown));
    path_->setToolTip(path ? qs(*path) : QString());
    path_->setAccessibleDescription(path ? qs(*path) : QString());

    // The fixed size reaches the children through MascotArea's resizeEvent. The disc is inset by
    // 22 on each side, so it measures 186 across when wide and 146 otherwise.
    const int side = wide ? 230 : 190;
    mascotArea_->setFixedSize(side, side);
    ripples_->setActive(active);
    mascot_->setActive(active);
    mascot_->setShownByOwner(active);
}

}  // namespace sorvel
