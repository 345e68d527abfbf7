/*
 * Shows move records as a column of reusable rows, or a hint when there are none. The list's
 * update() hands records to rows by position, and each row asks RelocationRecordRules for its
 * status, problem text and buttons. A button click goes straight back through Actions with the
 * row's current record. The context menu takes a longer way: it first asks checkPresence which
 * locations exist, then builds its entries from the answer. Rows refer to the list's own Actions
 * instead of copying them, so the list must outlive its rows.
 */
#include "SorvelApp/Relocation/RelocationMovedItemsList.h"

#include "SorvelApp/DesignSystem/SorvelAppTile.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelDivider.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelStatusChip.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Relocation/Logic/RelocationWording.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/Toolkit/StackingRow.h"

#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>

namespace sorvel {

namespace MovedRules = RelocationRecordRules;

namespace {

// There is no default case, so a compiler can warn when a tone is added. `muted` leaves the switch
// and takes the neutral tone at the end.
SorvelStatusChip::Tone chipTone(MovedRules::StatusTone tone) {
    switch (tone) {
    case MovedRules::StatusTone::attention: return SorvelStatusChip::Tone::attention;
    case MovedRules::StatusTone::stopped: return SorvelStatusChip::Tone::problem;
    case MovedRules::StatusTone::onDrive: return SorvelStatusChip::Tone::ready;
    case MovedRules::StatusTone::muted: break;
    }
    return SorvelStatusChip::Tone::neutral;
}

}  // namespace

// Builds the widgets without content; update() has to follow before the row says anything.
// `actions` is kept by reference, so a temporary must not be passed.
RelocationMovedItemsList::Row::Row(const Actions& actions, QWidget* parent) : QWidget(parent), actions_(actions) {
    tileSlot_ = VStack(Qt::AlignCenter, 0, {});
    fixedSize(tileSlot_, 28, 28);
    name_ = new Text({}, {.size = 12, .weight = FontWeight::medium, .truncates = true});
    chip_ = new SorvelStatusChip({}, SorvelStatusChip::Tone::neutral, std::nullopt, SorvelStatusChip::Size::compact);
    auto* text = VStack(Qt::AlignLeft, 3, {name_, chip_});
    size_ = new Text({}, {.size = 11, .design = FontDesign::monospaced, .color = SorvelPalette::inkMuted});
    auto* summary = HStack(Qt::AlignVCenter, 10, {tileSlot_, fillWidth(text), Spacer{6}, size_});
    problem_ = new Text({}, {.size = 10, .color = SorvelPalette::inkMuted, .wraps = true});
    // Stacked when the column is too narrow for the buttons side by side, so none is cut.
    actionsRow_ = new StackingRow(Qt::AlignVCenter, 8);
    // The inset of 38 is the tile's 28 plus the 10 of spacing next to it, so the problem text and
    // the buttons start under the name.
    auto* row = VStack(
        Qt::AlignLeft, 7,
        {fillWidth(summary), fillWidth(padded(problem_, Edges{0, 38, 0, 0})), padded(actionsRow_, Edges{0, 38, 0, 0})});
    row->padding(Edges::symmetric(4, 9));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(row);
    layout->addWidget(sorvelDivider(SorvelPalette::line.withOpacity(0.5)));
}

// The record is copied into the row first, because button handlers and menu entries read it later,
// when the user acts.
void RelocationMovedItemsList::Row::update(const RelocationRecord& record, bool actionsEnabled) {
    record_ = record;
    const auto& journal = record.journal;
    // The tile is rebuilt just when the name changes, so frequent updates of the same move leave
    // it alone.
    if (tileName_ != journal.name) {
        tileName_ = journal.name;
        tileSlot_->removeAll();
        tileSlot_->add(new SorvelAppTile(qs(journal.name), std::nullopt, 28));
    }
    name_->setText(qs(journal.name));
    const auto label = MovedRules::statusLabel(record);
    chip_->setStatus(qs(label.text), chipTone(label.tone));
    size_->setText(qs(RelocationWording::bytes(journal.bytes)));
    const auto problem = MovedRules::problemText(record);
    problem_->setText(qs(problem.value_or("")));
    // The padding box around the text is hidden, not just the text, so its inset and the column's
    // spacing take up no room.
    problem_->parentWidget()->setVisible(problem.has_value());

    const auto buttons = MovedRules::buttons(record);
    // Buttons are replaced only when their descriptions differ from those shown; otherwise the
    // same widgets stay in place through an update.
    if (buttons != shown_) {
        shown_ = buttons;
        actionsRow_->removeAll();
        for (const auto& button : buttons) {
            QAbstractButton* widget = nullptr;
            if (button.style == MovedRules::ButtonStyle::link)
                widget = new SorvelLinkButton(qs(button.title));
            else
                widget = new SorvelButton(qs(button.title), button.style == MovedRules::ButtonStyle::primary);
            widget->setToolTip(qs(button.tooltip));
            widget->setEnabled(button.enabled);
            // The command is fixed when the button is made, but the record is read at the click.
            // If the row moves from one record to another with identical buttons, the kept buttons
            // therefore act on the new record.
            connect(widget, &QAbstractButton::clicked, this,
                    [this, command = button.command] { actions_.command(record_, command); });
            actionsRow_->add(widget);
        }
    }
    actionsRow_->parentWidget()->setVisible(!buttons.empty());
    // Disabling the container leaves each button's own flag untouched: a button its rule disabled
    // stays disabled when the container is enabled again.
    actionsRow_->setEnabled(actionsEnabled);
}

QString RelocationMovedItemsList::Row::chipText() const { return chip_->text()->text(); }
// Visibility is judged relative to the row, so the answer also holds while the window itself is
// not shown. A hidden problem reads as an empty string.
QString RelocationMovedItemsList::Row::problem() const {
    return problem_->parentWidget()->isVisibleTo(this) ? problem_->text() : QString();
}

// Reads the live widgets instead of `shown_`, so callers can click them and see their present
// state.
std::vector<QAbstractButton*> RelocationMovedItemsList::Row::buttons() const {
    std::vector<QAbstractButton*> result;
    for (auto* button : actionsRow_->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly))
        result.push_back(button);
    return result;
}

// Ending the lifetime first keeps a presence answer that arrives late from running on a destroyed
// row.
RelocationMovedItemsList::Row::~Row() { lifetime_.end(); }

// The answer may come after this call has returned, so `use` is moved into the guarded handler
// instead of being referred to.
void RelocationMovedItemsList::Row::withEntries(std::function<void(std::vector<Entry> entries)> use) {
    actions_.checkPresence(record_.journal,
                           lifetime_.guard([this, use = std::move(use)](bool originalExists, bool copyExists) {
                               use(entries(originalExists, copyExists));
                           }));
}

// Details is added in every case, so the list is never empty. With the original missing and the
// copy present, the result is the drive copy entry followed by Details.
std::vector<RelocationMovedItemsList::Row::Entry> RelocationMovedItemsList::Row::entries(bool originalExists,
                                                                                         bool copyExists) const {
    const auto& journal = record_.journal;
    std::vector<Entry> result;
    if (originalExists)
        result.push_back(
            {QStringLiteral("Show original location"), [this] { actions_.reveal(record_.journal.source); }});
    if (copyExists)
        result.push_back(
            {qs(MovedRules::revealDriveCopyTitle(journal)), [this] { actions_.reveal(record_.journal.destination); }});
    result.push_back({QStringLiteral("Details"), [this] { actions_.detailsFromMenu(record_.journal); }});
    return result;
}

void RelocationMovedItemsList::Row::menuEntries(std::function<void(const QStringList& titles)> answer) {
    withEntries([answer = std::move(answer)](std::vector<Entry> entries) {
        QStringList titles;
        for (const auto& entry : entries) titles << entry.title;
        answer(titles);
    });
}

// Needs the exact title as shown. The first match runs and ends the search; an unknown title, or
// one whose location is missing, does nothing.
void RelocationMovedItemsList::Row::triggerMenuEntry(const QString& title) {
    withEntries([title](std::vector<Entry> entries) {
        for (const auto& entry : entries)
            if (entry.title == title) return entry.action();
    });
}

// The position is copied out at once because the event no longer exists when the presence answer
// arrives.
void RelocationMovedItemsList::Row::contextMenuEvent(QContextMenuEvent* event) {
    withEntries([this, at = event->globalPos()](std::vector<Entry> entries) {
        auto* menu = new QMenu(this);
        // A new menu is made for each opening and deletes itself on closing; the row as parent
        // covers the case where the row goes first.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const auto& entry : entries)
            connect(menu->addAction(entry.title), &QAction::triggered, this, entry.action);
        menu->popup(at);
    });
}

RelocationMovedItemsList::RelocationMovedItemsList(Actions actions, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 10, parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("relocationMovedItems"));
    count_ = new Text({}, {.size = 11, .color = SorvelPalette::inkMuted});
    auto* title = HStack(Qt::AlignVCenter, 6,
                         {new SymbolView("externaldrive", 14),
                          new Text(QStringLiteral("Moved items"), {.size = 14, .weight = FontWeight::semibold})});
    add(fillWidth(HStack(Qt::AlignVCenter, 8, {title, Spacer{}, count_})));

    auto* blurb = new Text(QStringLiteral("Choose apps or folders on the left. Sorvel copies and checks every file, "
                                          "then leaves a link so they still open from the same place."),
                           {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true, .alignment = Qt::AlignCenter});
    blurb->setFixedWidth(300);
    // Centred in the card, the wrapped lines keep the height they need.
    blurb->setMinimumHeight(blurb->heightForWidth(300));
    empty_ = VStack(Qt::AlignHCenter, 8,
                    {new SymbolView("arrow.right.circle", 26, SorvelPalette::violet),
                     new Text(QStringLiteral("Nothing moved yet"), {.size = 13, .weight = FontWeight::semibold}),
                     fillWidth(HStack(Qt::AlignVCenter, 0, {Spacer{}, blurb, Spacer{}}))});
    auto* emptyFrame = VStack(Qt::AlignCenter, 0, {Spacer{}, empty_, Spacer{}});
    add(applyFrame(emptyFrame, {.maxWidth = infinity, .maxHeight = infinity}));

    rowsBox_ = VStack(Qt::AlignLeft, 0, {});
    auto* list = VStack(Qt::AlignLeft, 0, {fillWidth(rowsBox_)});
    // The trailing spacer takes the spare height, so a few rows stay at the top instead of
    // spreading over the card.
    list->addSpacer();
    scroll_ = applyFrame(new ScrollView(list), {.maxWidth = infinity, .maxHeight = infinity});
    add(scroll_);
}

QString RelocationMovedItemsList::countText() const { return count_->isVisibleTo(this) ? count_->text() : QString(); }

void RelocationMovedItemsList::update(const std::vector<RelocationRecord>& records, bool actionsEnabled) {
    count_->setVisible(!records.empty());
    count_->setText(QString::number(records.size()));
    // The frame around the hint is hidden as well, otherwise its stretching height would compete
    // with the scroll view.
    empty_->parentWidget()->setVisible(records.empty());
    scroll_->setVisible(!records.empty());
    // Rows are added but not removed: after three records, an update with two hides the third row,
    // and a later one with four reuses three rows and creates one.
    while (rows_.size() < records.size()) {
        rows_.push_back(new Row(actions_));
        rowsBox_->add(fillWidth(rows_.back()));
    }
    // Rows are matched by position, not by record id, so a row may show a different move after an
    // update. Surplus rows are hidden and keep their last record.
    for (std::size_t index = 0; index < rows_.size(); ++index) {
        rows_[index]->setVisible(index < records.size());
        if (index < records.size()) rows_[index]->update(records[index], actionsEnabled);
    }
}

}  // namespace sorvel
