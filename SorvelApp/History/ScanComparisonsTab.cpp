/*
 * Shows a list of earlier scans beside a comparison of the latest scan with one of them. The
 * constructor lays out two scrolling columns that stay empty until display fills them; a display
 * call builds a new widget tree for both and drops the old ones, so nothing is updated in place.
 * Which scans can be picked, which one is marked and what changed are worked out by ScanBaseline
 * and ScanComparison and turned into widgets here. Presses go out through the Actions callbacks
 * and leave the columns as they are, so the owner has to call display again to show their effect.
 */
#include "SorvelApp/History/ScanComparisonsTab.h"
#include "SorvelApp/Toolkit/QtText.h"

#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelStatusChip.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/History/Logic/HistoryDates.h"
#include "SorvelApp/History/Logic/ScanBaseline.h"
#include "SorvelApp/History/Logic/ScanComparison.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/DesignSystem/Text.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>

namespace sorvel {

namespace {

// Growth borrows the chip's problem colour; any other tone, no change included, gets violet.
DynamicColor toneColor(ChangeTone tone) {
    return SorvelStatusChip::textColor(tone == ChangeTone::growth ? SorvelStatusChip::Tone::problem
                                                                  : SorvelStatusChip::Tone::violet);
}

// Replaces the one child of a column, the old one deleted once control returns to the event loop (a
// button of it may be the sender of what caused the rebuild).
QWidget* replaceChild(Box* column, QWidget* old, QWidget* replacement) {
    if (old) {
        // Taking a widget out of a layout neither hides nor reparents it, so without this the old
        // content would stay painted under the new one until its deferred deletion.
        old->hide();
        column->stackLayout()->removeWidget(old);
        old->deleteLater();
    }
    column->add(replacement);
    // Shown with the column now, not once the layout gets round to it.
    replacement->setVisible(true);
    return replacement;
}

// Visibility is judged relative to root, so the texts can be read before the window is shown. A
// null root, as before the first display, gives an empty list.
QStringList visibleTexts(const QWidget* root) {
    QStringList texts;
    if (!root) return texts;
    for (const Text* text : root->findChildren<Text*>()) {
        if (text->isVisibleTo(root)) texts << text->text();
    }
    return texts;
}

// A box without children has no height of its own; the fixed height of 1 and the unlimited width
// make its background show as a hairline.
Box* rule() {
    Box* line = VStack(Qt::AlignLeft, 0, {});
    line->background(SorvelPalette::line);
    applyFrame(line, Frame{.height = 1, .maxWidth = infinity});
    return line;
}

QWidget* figure(const std::string& value, DynamicColor color, const std::string& label) {
    auto* valueText = new Text(qs(value), {.size = 27, .weight = FontWeight::medium, .color = color});
    auto* labelText = new Text(qs(label), {.size = 10, .color = SorvelPalette::inkMuted});
    return VStack(Qt::AlignLeft, 6, {valueText, labelText});
}

}  // namespace

// The button is checkable so that its checked state mirrors marked_, which is fixed for the
// button's lifetime: a row gets another mark by being built again. The content becomes a child
// through the layout and is drawn over the button's own painting.
ScanRowButton::ScanRowButton(ScanSummary summary, bool marked, QWidget* content, QWidget* parent)
    : PressableButton(parent), summary_(std::move(summary)), marked_(marked) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    setHitShape(Shape::rounded(12));
    setCheckable(true);
    setChecked(marked);
    // Clicks only pick; the mark follows the baseline rule.
    connect(this, &QAbstractButton::toggled, this, [this](bool) {
        // A click on an unmarked row first toggles it to checked; this sets it back to unchecked,
        // which emits toggled once more, and the second call finds both equal and stops. The
        // clicked signal follows after that, so the pick is still reported.
        if (isChecked() != marked_) setChecked(marked_);
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// An unmarked row paints nothing and lets the list's card show through; a marked one gets a faint
// violet wash behind its content.
void ScanRowButton::paintEvent(QPaintEvent*) {
    if (!marked_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shape::rounded(12).path(QRectF(rect())),
                     SorvelPalette::violet.withOpacity(0.12).resolve(environment().colorScheme));
}

// Whether there is a target decides everything at construction: with one the button has a chevron,
// is enabled and offers to explore; without one it still shows the name but is disabled and its
// tooltip says why.
FolderDrillButton::FolderDrillButton(const QString& name, std::optional<NodeID> target, QWidget* parent)
    : PressableButton(parent), target_(target) {
    auto* label = new Text(name, {.size = 11, .truncates = true});
    Box* content = HStack(Qt::AlignVCenter, 5, {label});
    if (target_) content->add(new SymbolView("chevron.right", 8));
    content->addSpacer();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    // Not painted, as the child Text shows the name; it lets callers read the folder's name from
    // the button.
    setText(name);
    setEnabled(target_.has_value());
    setToolTip(qs(target_ ? ExploreJumps::availableTooltip : ExploreJumps::unavailableTooltip));
    Accessibility::setLabel(this, name);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// The child label and chevron do all the drawing, so painting the button's text as well would show
// the name twice.
void FolderDrillButton::paintEvent(QPaintEvent*) {}

// Builds the frame that lasts as long as the tab: a fixed-width list card and a scrolling pane.
// The contents are still null here, which the accessors below allow for.
ScanComparisonsTab::ScanComparisonsTab(Actions actions, QWidget* parent) : View(parent), actions_(std::move(actions)) {
    listColumn_ = VStack(Qt::AlignLeft, 0, {});
    auto* listScroll = new ScrollView(listColumn_);
    Box* list = VStack(Qt::AlignLeft, 0, {listScroll});
    list->background(SorvelPalette::card, Shape::rounded(20));
    list_ = list;
    list_->setObjectName(QStringLiteral("history-scan-list"));
    list_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    // A starting width for a tab that has no size yet; resizeEvent replaces it with one based on
    // the real width.
    list_->setFixedWidth(static_cast<int>(ScanBaseline::listWidth(0)));

    paneColumn_ = VStack(Qt::AlignLeft, 0, {});
    auto* paneScroll = new ScrollView(paneColumn_);
    paneScroll->setObjectName(QStringLiteral("history-comparison-pane"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    layout->addWidget(list_);
    // The stretch gives the pane all the width that the fixed list leaves over.
    layout->addWidget(paneScroll, 1);
}

// The list's width depends on the whole tab's width, so it has to be worked out again at every
// resize.
void ScanComparisonsTab::resizeEvent(QResizeEvent* event) {
    list_->setFixedWidth(static_cast<int>(ScanBaseline::listWidth(width())));
    View::resizeEvent(event);
}

// The new content is fully built before replaceChild touches the old one. Row and folder buttons
// obtained before this call are scheduled for deletion by it, so callers must fetch them again.
void ScanComparisonsTab::display(const std::vector<ScanSummary>& history, const std::optional<Uuid>& selected,
                                 const LoadedScan& scan) {
    listContent_ = replaceChild(listColumn_, listContent_, makeList(history, selected));
    paneContent_ = replaceChild(paneColumn_, paneContent_, makePane(history, selected, scan));
}

QWidget* ScanComparisonsTab::makeList(const std::vector<ScanSummary>& history, const std::optional<Uuid>& selected) {
    Box* column = VStack(Qt::AlignLeft, 5, {});
    column->padding(Edges{17, 12, 17, 12});
    // Wraps: at larger text it is wider than the narrow list, and would push the rows past the list's inset.
    auto* caption = new Text(
        qs(ScanBaseline::caption),
        {.size = 9, .weight = FontWeight::medium, .tracking = 1.2, .color = SorvelPalette::inkMuted, .wraps = true});
    column->add(fillWidth(padded(caption, Edges{0, 10, 13, 10})));

    // Index i means the same scan here and in rows below: the row supplies the texts and the mark,
    // the candidate the summary that is reported. Both must keep the same order and length, or a
    // press would pick the wrong scan.
    const std::vector<ScanSummary> candidates = ScanBaseline::baselineCandidates(history);
    if (candidates.empty()) {
        auto* empty =
            new Text(qs(ScanBaseline::emptyListText), {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true});
        column->add(fillWidth(padded(empty, Edges::all(10))));
    }
    const std::vector<ScanListRow> rows = ScanBaseline::rows(history, selected, HistoryDates::user());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const ScanListRow& row = rows[i];
        const TextStyle muted{.size = 10, .color = SorvelPalette::inkMuted};
        Box* facts = VStack(
            Qt::AlignLeft, 5,
            {
                new Text(qs(row.date), {.size = 11, .weight = FontWeight::semibold, .color = SorvelPalette::inkMuted}),
                new Text(qs(row.time), muted),
                new Text(qs(row.size), {.size = 10, .color = SorvelPalette::inkMuted, .wraps = true}),
                new Text(qs(row.folderName), {.size = 10,
                                              .color = SorvelPalette::inkMuted,
                                              .truncates = true,
                                              .truncationMode = Qt::ElideMiddle}),
            });
        // Added on top of the four fixed facts, as a warning that picking this scan leads to the
        // incomparable pane.
        if (row.differentScope)
            facts->add(new Text(qs(ScanBaseline::differentScopeText),
                                {.size = 9, .color = SorvelPalette::coralInk, .wraps = true}));
        fillWidth(facts);
        Box* content =
            HStack(Qt::AlignTop, 10, {new SymbolView("clock.arrow.circlepath", 17, SorvelPalette::inkMuted), facts});
        content->padding(Edges{14, 11, 14, 11});
        auto* button = new ScanRowButton(candidates[i], row.marked, content);
        Accessibility::setLabel(button, qs(row.date + ", " + row.time + ", " + row.size + ", " + row.folderName));
        // The summary is captured by value because candidates is gone by the time of a click. An
        // unset callback makes the press do nothing.
        connect(button, &QAbstractButton::clicked, this, [this, summary = candidates[i]] {
            if (actions_.selectBaseline) actions_.selectBaseline(summary);
        });
        column->add(fillWidth(button));
    }
    // Takes up the spare height, so that a few rows stay at the top instead of spreading out.
    column->addSpacer();
    return fillWidth(column);
}

// Builds one of three panes: the introduction when there is no pair to compare, the full
// comparison, or an explanation of why the pair does not compare.
QWidget* ScanComparisonsTab::makePane(const std::vector<ScanSummary>& history, const std::optional<Uuid>& selected,
                                      const LoadedScan& scan) {
    Box* column = VStack(Qt::AlignLeft, 18, {});
    const HistoryDates dates = HistoryDates::user();
    const std::optional<ScanSummary> latest = ScanBaseline::latestSummary(history);
    const std::optional<ScanSummary> baseline = ScanBaseline::effectiveBaseline(history, selected);

    // Leaving here also guards the dereferences of latest and baseline further down.
    if (!latest || !baseline) {
        const ScanHistoryIntro intro = ScanBaseline::intro(history, dates);
        column->add(new SymbolView("clock.arrow.circlepath", 32, SorvelPalette::violet));
        column->add(new Text(qs(intro.title), {.size = 23, .weight = FontWeight::medium, .wraps = true}));
        // The size and date lines exist once there is a scan: an empty history shows title, hint
        // and notice, while a single scan shows all five texts.
        if (intro.latestBytes) column->add(new Text(qs(*intro.latestBytes), {.size = 29}));
        if (intro.latestDateLine)
            column->add(new Text(qs(*intro.latestDateLine), {.size = 11, .color = SorvelPalette::inkMuted}));
        column->add(
            new Text(qs(ScanBaseline::introHint), {.size = 12, .color = SorvelPalette::inkMuted, .wraps = true}));
        column->add(new SorvelNotice(qs(ScanBaseline::introNotice), "info.circle"));
        column->addSpacer();
        return fillWidth(column);
    }

    // The order of the arguments sets the sign: a latest scan of 12 GB against a baseline of 10 GB
    // reads as +2 GB and counts as growth.
    const ScanComparison comparison = ScanComparison::make(*latest, *baseline, dates);
    Box* parts = VStack(Qt::AlignLeft, 0, {});
    parts->add(new Text(qs(comparison.baselineDateLine),
                        {.size = 10, .weight = FontWeight::medium, .color = SorvelPalette::inkMuted}));
    if (comparison.comparable) {
        parts->addSpace(7);
        parts->add(new Text(qs(comparison.verdict), {.size = 23, .weight = FontWeight::medium, .wraps = true}));
        parts->addSpace(28);
        // The net change is coloured by its tone, while the latest size stays in plain ink because
        // it is a total and not a change.
        parts->add(HStack(Qt::AlignTop, 30,
                          {figure(comparison.netChangeText, toneColor(comparison.netTone),
                                  std::string(ScanComparison::netChangeLabel)),
                           figure(comparison.latestBytesText, SorvelPalette::ink, comparison.latestModeLabel)}));
        parts->addSpace(28 + 5);
        parts->add(fillWidth(HStack(
            Qt::AlignVCenter, 0,
            {new Text(qs(ScanComparison::whereItChanged), {.size = 14, .weight = FontWeight::semibold}), Spacer{},
             new Text(qs(ScanComparison::sameScope), {.size = 10, .color = SorvelPalette::inkMuted})})));
        for (const FolderChangeRow& row : comparison.folders) {
            // Looked up while the pane is built and then fixed in the button. When the loaded scan
            // changes, display has to run again, or the buttons would hold targets from the
            // earlier tree.
            const std::optional<NodeID> target = ExploreJumps::drillInTarget(row.name, *latest, scan);
            auto* button = new FolderDrillButton(qs(row.name), target);
            // A button without a target is disabled and emits no clicks, so the target passed on
            // here holds a value.
            connect(button, &QAbstractButton::clicked, this, [this, target] {
                if (actions_.openInExplore) actions_.openInExplore(target);
            });
            Box* nameAndNote = VStack(Qt::AlignLeft, 4,
                                      {button, new Text(qs(row.note), {.size = 9, .color = SorvelPalette::inkMuted})});
            fillWidth(nameAndNote);
            Box* line = HStack(Qt::AlignVCenter, 13,
                               {new SymbolView("folder.fill", 24, SorvelPalette::violet.withOpacity(0.6)), nameAndNote,
                                new Text(qs(row.changeText),
                                         {.size = 12, .weight = FontWeight::medium, .color = toneColor(row.tone)})});
            line->padding(Edges{14, 0, 14, 0});
            // The line belongs to its row, so the last folder has one below it too.
            Box* folderRow = VStack(Qt::AlignLeft, 0, {fillWidth(line), rule()});
            folderRow->setObjectName(QStringLiteral("history-folder-row"));
            parts->add(fillWidth(folderRow));
        }
        parts->addSpace(12);
        parts->add(new Text(qs(ScanComparison::folderLimitNote),
                            {.size = 10, .color = SorvelPalette::inkMuted, .wraps = true}));
        parts->addSpace(23);
        parts->add(new Text(qs(ScanComparison::categoryChanges), {.size = 14, .weight = FontWeight::semibold}));
        parts->addSpace(8);
        // Categories have no place in the folder tree to open, so their rows are plain text
        // without a button.
        for (const CategoryChangeRow& row : comparison.categories) {
            Box* line = HStack(Qt::AlignVCenter, 0,
                               {new Text(qs(row.name), {.size = 11}), Spacer{},
                                new Text(qs(row.changeText), {.size = 11, .color = toneColor(row.tone)})});
            line->padding(Edges{8, 0, 8, 0});
            line->setObjectName(QStringLiteral("history-category-row"));
            parts->add(fillWidth(line));
        }
    } else {
        // No figures, folders or categories are shown for such a pair, since the difference
        // between scans of different scope would say nothing about change.
        parts->addSpace(10);
        parts->add(
            new Text(qs(ScanComparison::incomparableTitle), {.size = 23, .weight = FontWeight::medium, .wraps = true}));
        parts->addSpace(20);
        parts->add(new Text(qs(ScanComparison::incomparableExplanation),
                            {.size = 12, .color = SorvelPalette::inkMuted, .wraps = true}));
        parts->addSpace(20);
    }
    // Both branches meet here: the root path and the notice close the pane whether or not the
    // scans compare.
    parts->addSpace(17);
    parts->add(new Text(qs(comparison.root),
                        {.size = 10, .color = SorvelPalette::inkMuted, .wraps = true, .selectable = true}));
    parts->addSpace(25);
    parts->add(new SorvelNotice(qs(ScanComparison::notice), "info.circle"));
    column->add(fillWidth(parts));
    column->addSpacer();
    return fillWidth(column);
}

// Searches the current content and not listColumn_, where the replaced content remains a child
// until the event loop deletes it and would add its stale buttons.
std::vector<ScanRowButton*> ScanComparisonsTab::rowButtons() const {
    std::vector<ScanRowButton*> buttons;
    if (!listContent_) return buttons;
    for (ScanRowButton* button : listContent_->findChildren<ScanRowButton*>()) buttons.push_back(button);
    return buttons;
}

// Includes disabled buttons. The result is empty before the first display and for a pane that
// shows the introduction or an incomparable pair.
std::vector<FolderDrillButton*> ScanComparisonsTab::folderButtons() const {
    std::vector<FolderDrillButton*> buttons;
    if (!paneContent_) return buttons;
    for (FolderDrillButton* button : paneContent_->findChildren<FolderDrillButton*>()) buttons.push_back(button);
    return buttons;
}

// Both read from the current content, so texts of replaced content waiting for deletion are left
// out.
QStringList ScanComparisonsTab::listTexts() const { return visibleTexts(listContent_); }
QStringList ScanComparisonsTab::paneTexts() const { return visibleTexts(paneContent_); }

}  // namespace sorvel
