/*
 * Builds the sheet that asks for consent before a move. The constructor gets its wording and
 * figures from RelocationConfirmRules::texts(), lays out the sections from top to bottom through
 * the private builders, and finishes with the acknowledgement and the buttons. Items and drive are
 * read once, so a change in either needs a new sheet; what can change afterwards is the
 * acknowledgement. A press on it calls the toggle closure, and the owner answers with
 * setAcknowledged(), which updates the tick, the colours and the move button together.
 */
#include "SorvelApp/Relocation/RelocationConfirmSheet.h"

#include "SorvelApp/DesignSystem/SorvelAppTile.h"
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SorvelDivider.h"
#include "SorvelApp/DesignSystem/SorvelFadeUp.h"
#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPillButton.h"
#include "SorvelApp/DesignSystem/SorvelProgressBar.h"
#include "SorvelApp/DesignSystem/SorvelSheet.h"
#include "SorvelApp/DesignSystem/SorvelStepDot.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Relocation/RelocationSmallViews.h"
#include "SorvelApp/Relocation/Logic/RelocationWording.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/KeyHandling.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ScrollView.h"

namespace sorvel {

namespace {

// One end of the route picture. The fixed width keeps both ends equal, so the lane between them
// stays centred whatever the drive is called; a long name loses its middle and keeps its start and
// end.
QWidget* routeEnd(const char* symbol, const QString& label) {
    auto* icon = new SymbolView(symbol, 26, SorvelPalette::violet);
    // The two ends use different symbols, and a common icon height keeps their labels on one line.
    icon->setFixedHeight(34);
    auto* end = VStack(Qt::AlignHCenter, 4,
                       {icon, new Text(label, {.size = 11,
                                               .weight = FontWeight::semibold,
                                               .truncates = true,
                                               .truncationMode = Qt::ElideMiddle,
                                               .alignment = Qt::AlignCenter})});
    end->setFixedWidth(84);
    return end;
}

// The trailing spacer takes up spare height, so the content stays at the top when the card is
// stretched taller than it needs.
Box* outlinedCard(std::initializer_list<StackChild> content) {
    Box* card = VStack(Qt::AlignLeft, 2, content);
    card->padding(Edges::symmetric(14, 12))->border(SorvelPalette::softLine)->shape(Shape::rounded(14));
    card->addSpacer();
    return card;
}

}  // namespace

// The cancel and move closures must be set, because they are called without a check; toggle may be
// left empty.
RelocationConfirmSheet::RelocationConfirmSheet(const std::vector<RelocationConfirmItem>& items,
                                               const RelocationConfirmDrive& drive, bool acknowledged, Actions actions,
                                               QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 0, parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("relocationConfirmSheet"));
    const auto texts = RelocationConfirmRules::texts(items, drive);
    auto* sheet = new SorvelSheet(560, {routeHeader(drive), new SorvelSheetTitle(qs(texts.title), qs(texts.detail))});
    if (texts.showsList) sheet->add(itemList(items, texts.listHeight));
    // A single item has its warnings shown as full notices in the sheet. In itemList() warnings go
    // under the row they belong to, so that with several items it stays clear which one is meant.
    if (items.size() == 1)
        for (const auto& warning : items.front().warnings)
            sheet->add(new SorvelNotice(qs(warning), "info.circle", SorvelNotice::Tone::warning));
    sheet->add(spaceCards(texts));
    sheet->add(steps(texts));
    sheet->add(new SorvelNotice(qs(texts.unplugged), "exclamationmark.triangle", SorvelNotice::Tone::warning));

    check_ = new SorvelCheckBox(acknowledged);
    check_->setContentsMargins(0, 1, 0, 0);
    auto* label = new Text(qs(texts.acknowledgement), {.size = 12, .wraps = true, .lineSpacing = 2});
    acknowledgement_ = HStack(Qt::AlignTop, 12, {check_, label});
    acknowledgement_->padding(14);
    acknowledgement_->setAccessibleName(qs(texts.acknowledgement));
    // The whole card is the button, so a press on the sentence counts as well as one on the box.
    // The inner box is kept in acknowledgement_ because setAcknowledged() recolours it later.
    auto* press = new PlainButton(acknowledgement_);
    press->setObjectName(QStringLiteral("relocationAcknowledgement"));
    press->setAccessibleName(qs(texts.acknowledgement));
    // Does not set the tick itself: the sheet waits for the owner to call setAcknowledged(), which
    // keeps the owner's value and the sheet from drifting apart.
    connect(press, &QAbstractButton::clicked, this, [this] {
        if (actions_.toggle) actions_.toggle();
    });
    sheet->add(fillWidth(press));

    cancel_ = new SorvelPillButton(QStringLiteral("Cancel"), false);
    move_ = new SorvelPillButton(qs(texts.moveTitle), true);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { actions_.cancel(); });
    connect(move_, &QAbstractButton::clicked, this, [this] { actions_.move(); });
    // The key does not go through the button, so the enabled state has to be tested here; without
    // the test, Return would start a move before the acknowledgement is given. The handler returns
    // true in both cases.
    KeyHandling::onKeyPress(this, Qt::Key_Return, [this] {
        if (move_->isEnabled()) actions_.move();
        return true;
    });
    sheet->add(fillWidth(HStack(Qt::AlignVCenter, 10, {Spacer{}, cancel_, move_})));
    add(sheet);
    // Has to come last, since it touches the check box, the card and the move button, which must
    // all exist by then. It also gives the button its first enabled state and tooltip.
    setAcknowledged(acknowledged);
}

// The one place where the tick, the card's colours and the move button change, so they can't
// disagree. Calling it again with the same value just sets the same look.
void RelocationConfirmSheet::setAcknowledged(bool acknowledged) {
    check_->setOn(acknowledged);
    if (acknowledged)
        acknowledgement_->background(SorvelPalette::violetTint.withOpacity(0.55), Shape::rounded(14))
            ->border(SorvelPalette::violetFill, 1.5);
    else
        acknowledgement_->background(SorvelPalette::fill.withOpacity(0.6), Shape::rounded(14))
            ->border(SorvelPalette::line, 1);
    move_->setEnabled(acknowledged);
    move_->setToolTip(qs(RelocationConfirmRules::moveHelp(acknowledged)));
}

// The lane takes the width left between the two fixed ends. The panel's accessible name states the
// route as one phrase, for example "From this Mac to Travel" for a drive named Travel.
QWidget* RelocationConfirmSheet::routeHeader(const RelocationConfirmDrive& drive) {
    auto* lane = fillWidth(padded(new RelocationLane, Edges{0, 10, 0, 10}));
    auto* row =
        HStack(Qt::AlignVCenter, 0,
               {routeEnd("display", QStringLiteral("This Mac")), lane, routeEnd("externaldrive", qs(drive.name))});
    auto* panel = new SorvelSheetPanel({fillWidth(row)});
    panel->setAccessibleName(qs("From this Mac to " + drive.name));
    return panel;
}

// One row for each item, with its size on the right and its warnings under the name. The height is
// decided by the caller, and longer content scrolls inside it.
QWidget* RelocationConfirmSheet::itemList(const std::vector<RelocationConfirmItem>& items, double height) {
    Box* column = VStack(Qt::AlignLeft, 0, {});
    column->padding(Edges::symmetric(14, 4));
    bool first = true;
    for (const auto& item : items) {
        Box* text = VStack(Qt::AlignLeft, 2,
                           {new Text(qs(item.name), {.size = 12, .weight = FontWeight::medium, .truncates = true})});
        for (const auto& warning : item.warnings)
            text->add(new Text(qs(warning), {.size = 11, .color = SorvelPalette::amber, .wraps = true}));
        Box* row = HStack(Qt::AlignTop, 10,
                          {new SorvelAppTile(qs(item.name), std::nullopt, 22), fillWidth(text), Spacer{8},
                           new Text(qs(RelocationWording::bytes(item.bytes)),
                                    {.size = 11, .design = FontDesign::monospaced, .color = SorvelPalette::inkMuted})});
        row->padding(Edges::symmetric(0, 8));
        // A divider goes before each row except the first, so three items get two dividers and
        // none hangs at either end.
        if (!first) column->add(fillWidth(sorvelDivider(SorvelPalette::divider)));
        first = false;
        column->add(fillWidth(row));
    }
    auto* scroll = new ScrollView(column);
    // Equal maximum and minimum pin the scroll area to one height, whatever its content asks for.
    // The cast drops any fraction, so 150.5 becomes 150.
    scroll->setMaximumHeight(static_cast<int>(height));
    scroll->setMinimumHeight(static_cast<int>(height));
    auto* frame = VStack(Qt::AlignLeft, 0, {scroll});
    frame->border(SorvelPalette::softLine)->shape(Shape::rounded(14));
    return fillWidth(frame);
}

// Puts the space this Mac gains beside what the drive has left. Both figures arrive as finished
// text and the meter as a ready fraction, so nothing is calculated here and the numbers can't
// differ from those in the rules.
QWidget* RelocationConfirmSheet::spaceCards(const RelocationConfirmRules::Texts& texts) {
    const TextStyle label{
        .size = 11, .color = SorvelPalette::inkMuted, .truncates = true, .truncationMode = Qt::ElideMiddle};
    auto* gain = outlinedCard(
        {new Text(QStringLiteral("This Mac gains"), label),
         new Text(
             qs(texts.gain),
             {.size = 18, .weight = FontWeight::bold, .design = FontDesign::monospaced, .color = SorvelPalette::green}),
         new Text(qs(texts.gainCaption), {.size = 11, .color = SorvelPalette::inkMuted})});
    auto* meter = new SorvelProgressBar(texts.usedFraction, 5, SorvelPalette::violet);
    auto* after = outlinedCard(
        {new Text(qs(texts.driveAfterLabel), label),
         new Text(
             qs(texts.freeAfter),
             {.size = 18, .weight = FontWeight::bold, .design = FontDesign::monospaced, .color = SorvelPalette::ink}),
         padded(meter, Edges{4, 0, 0, 0})});
    auto* row = HStack(Qt::AlignTop, 10, {fillWidth(gain), fillWidth(after)});
    return fillWidth(row);
}

// Previews the move before it starts, so each dot is drawn in the now state and differs by its
// number alone. The loop count, the delays and texts.steps go together: a fourth step would need a
// longer delay table and a new bound.
QWidget* RelocationConfirmSheet::steps(const RelocationConfirmRules::Texts& texts) {
    Box* column = VStack(Qt::AlignLeft, 10, {});
    const double delays[] = {0.1, 0.17, 0.24};
    for (int index = 0; index < 3; ++index) {
        const auto& step = texts.steps[static_cast<std::size_t>(index)];
        // The title in bold, then its detail in the muted ink, each following the colour scheme.
        auto* text =
            VStack(Qt::AlignLeft, 0,
                   {new Text(qs(step.title), {.size = 12, .weight = FontWeight::bold, .wraps = true}),
                    new Text(qs(step.detail),
                             {.size = 12, .color = SorvelPalette::inkMuted, .wraps = true, .lineSpacing = 2})});
        Box* row = HStack(
            Qt::AlignTop, 12,
            {new SorvelStepDot(SorvelStepState::now, index + 1, false), fillWidth(padded(text, Edges{3, 0, 0, 0}))});
        // Reads the row as one sentence for assistive tools. Index 0 with title "Copy" and detail
        // "Files go first" would give "Step 1: Copy Files go first".
        row->setAccessibleName(qs("Step " + std::to_string(index + 1) + ": " + step.title + " " + step.detail));
        column->add(fillWidth(row));
        // Each row starts 0.07 after the one before it, so the steps appear in reading order.
        SorvelFadeUp::apply(row, delays[index]);
    }
    return fillWidth(column);
}

}  // namespace sorvel
