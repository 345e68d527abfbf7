/*
 * Draws the list of apps or folders that can be ticked for a move, and passes user input on
 * through closures. The constructor builds the fixed widgets once; update() then takes a whole
 * State and brings tabs, search text, empty message and rows into line with it. Clicks and typing
 * go out through Actions, and the ticks, the search and the open group come back with the next
 * update(), so the owner holds the real state. Rows live in two pools, one for available and one
 * for unavailable items, and are reused for different items over time.
 */
#include "SorvelApp/Relocation/RelocationCandidateList.h"

#include "SorvelApp/DesignSystem/SegmentedPicker.h"
#include "SorvelApp/DesignSystem/SorvelAppTile.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SorvelDivider.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelFieldText.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSpinner.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Relocation/Logic/RelocationScreenRules.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ScrollView.h"

#include <QtGui/QContextMenuEvent>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>

#include <map>

namespace sorvel {

namespace CandidateRules = RelocationScreenRules;
using CandidateTab = RelocationCandidates::Tab;

// Keeps a reference to the list's Actions, not a copy, so that object must stay in place for as
// long as the row can receive input. The widgets start blank, and update() must run before the row
// shows or reports a real item.
RelocationCandidateList::Row::Row(const Actions& actions, QWidget* parent) : QWidget(parent), actions_(actions) {
    check_ = new SorvelCheckBox(false);
    tileSlot_ = VStack(Qt::AlignCenter, 0, {});
    fixedSize(tileSlot_, 28, 28);
    name_ = new Text({}, {.size = 12, .weight = FontWeight::medium, .truncates = true});
    detail_ = new Text({}, {.size = 10, .color = SorvelPalette::inkMuted, .truncates = true});
    auto* text = VStack(Qt::AlignLeft, 2, {name_, detail_});
    auto* quit = new SorvelLinkButton(QStringLiteral("Quit"));
    quit_ = quit;
    // The closure reads item_ at the moment of the click. A row reused for another item therefore
    // quits the one it shows now, not the one it was first filled with.
    connect(quit, &QAbstractButton::clicked, this, [this] { actions_.quit(item_); });
    size_ = new Text({}, {.size = 11, .design = FontDesign::monospaced, .color = SorvelPalette::inkMuted});
    auto* line = HStack(Qt::AlignVCenter, 10, {check_, tileSlot_, fillWidth(text), Spacer{6}, quit_, size_});
    line->padding(Edges::symmetric(4, 7));
    auto* column =
        VStack(Qt::AlignLeft, 0, {fillWidth(line), fillWidth(sorvelDivider(SorvelPalette::line.withOpacity(0.5)))});
    column->setParent(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(column);
}

// Refills the row for an item that may differ from the previous one. A reason means the item can't
// be moved: it fades the row, clears the tick and blocks ticking. Busy blocks ticking too but
// leaves the tick as it was, so a selection stays readable during work.
void RelocationCandidateList::Row::update(const RelocationItem& item, bool selected,
                                          const std::optional<std::string>& reason, bool busy,
                                          const std::string& home) {
    // An item that can't be moved is drawn faded: its tile dimmed, its texts in the muted ink.
    const bool dimmed = reason.has_value();
    // The tile is replaced just when its name or its fading changes, or on the first call when
    // there is none yet. This comparison needs the previous item, so it has to come before item_
    // is overwritten below.
    if (!tile_ || item.candidate.name != item_.candidate.name || dimmed != dimmed_) {
        tileSlot_->removeAll();
        tile_ = new SorvelAppTile(qs(item.candidate.name), std::nullopt, 28, dimmed);
        tileSlot_->add(tile_);
        dimmed_ = dimmed;
    }
    item_ = item;
    tickable_ = !reason && !busy;
    // A selected item that has since gained a reason is drawn unticked, even though its id may
    // still be in the selection.
    check_->setOn(selected && !reason);
    check_->setEnabled(tickable_);
    check_->setAccessibleName(qs("Select " + item.candidate.name));
    name_->setText(qs(item.candidate.name));
    const auto detail = CandidateRules::candidateDetail(item, reason, home);
    detail_->setText(qs(detail.text));
    detail_->setColor(detail.warning ? SorvelPalette::amber : SorvelPalette::inkMuted);
    detail_->setToolTip(qs(detail.tooltip));
    quit_->setVisible(item.running);
    size_->setText(qs(CandidateRules::candidateSize(item, reason.has_value())));
    name_->setColor(dimmed ? SorvelPalette::inkMuted : SorvelPalette::ink);
}

bool RelocationCandidateList::Row::isTicked() const { return check_->isOn(); }
bool RelocationCandidateList::Row::isTickable() const { return tickable_; }
QString RelocationCandidateList::Row::detailText() const { return detail_->text(); }
QString RelocationCandidateList::Row::sizeText() const { return size_->text(); }

// Asks the owner to toggle the item and does not set the tick here; update() does that from the
// new selection. On a row that can't be ticked it does nothing.
void RelocationCandidateList::Row::click() {
    if (tickable_) actions_.toggle(item_);
}

// Acts on the press, not on the release. The base call afterwards leaves the event ignored, which
// is Qt's default for a plain widget, so parents still get to see it.
void RelocationCandidateList::Row::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) click();
    QWidget::mousePressEvent(event);
}

// Offered on unavailable and busy rows as well, since revealing an item does not depend on
// tickable_. The menu can live on the stack because exec() blocks until it closes, and the action
// fires before that.
void RelocationCandidateList::Row::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu;
    connect(menu.addAction(QStringLiteral("Show in Finder")), &QAction::triggered, this,
            [this] { actions_.reveal(item_); });
    menu.exec(event->globalPos());
}

// Creates each fixed widget and wires it to an action, but fills in no state: the rows, labels and
// visibility wait for the first update().
RelocationCandidateList::RelocationCandidateList(Actions actions, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 10, parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("relocationCandidates"));
    picker_ =
        new SegmentedPicker(QStringLiteral("Show"), QStringList{QStringLiteral("Apps"), QStringLiteral("Folders")});
    // The picker reports the text of the chosen segment, so the strings here, in its option list
    // and in update() must stay identical. Anything other than "Folders" is taken as the apps tab.
    connect(picker_, &SegmentedPicker::picked, this, [this](const QString& tag) {
        actions_.tab(tag == QStringLiteral("Folders") ? CandidateTab::folders : CandidateTab::apps);
    });
    auto* title = HStack(Qt::AlignVCenter, 6,
                         {new SymbolView("laptopcomputer", 14),
                          new Text(QStringLiteral("On this Mac"), {.size = 14, .weight = FontWeight::semibold})});
    add(fillWidth(HStack(Qt::AlignVCenter, 8, {title, Spacer{}, picker_})));

    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("relocationSearch"));
    // textEdited fires for typing but not for setText(), so when update() writes the search text
    // it does not come back as a new search.
    connect(search_, &QLineEdit::textEdited, this,
            [this](const QString& text) { actions_.search(text.toStdString()); });
    search_->setFrame(false);
    SorvelFieldText::follow(search_, 12);
    // The field's own surface is the rounded box around it, in either colour scheme.
    QPalette clear = search_->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    search_->setPalette(clear);
    auto* searchBox = HStack(Qt::AlignVCenter, 6, {fillWidth(search_)});
    searchBox->padding(Edges::symmetric(8, 5))
        ->background(SorvelPalette::fill, Shape::rounded(7))
        ->border(SorvelPalette::line);
    add(fillWidth(searchBox));

    emptySpinner_ = new SorvelSpinner(14, SorvelPalette::inkMuted);
    emptyText_ =
        new Text({}, {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true, .alignment = Qt::AlignCenter});
    auto* chooser = new SorvelButton(QStringLiteral("Choose a folder\u2026"), false);
    connect(chooser, &QAbstractButton::clicked, this, [this] { actions_.chooseFolders(); });
    emptyChooser_ = chooser;
    empty_ = VStack(Qt::AlignHCenter, 6, {emptySpinner_, emptyText_, emptyChooser_});
    empty_->padding(Edges::symmetric(0, 30));

    rowsBox_ = VStack(Qt::AlignLeft, 0, {});
    unavailableRows_ = VStack(Qt::AlignLeft, 0, {});
    chevron_ = new SymbolView("chevron.right", 10, SorvelPalette::inkMuted);
    unavailableLabel_ = new Text({}, {.size = 11, .weight = FontWeight::medium, .color = SorvelPalette::inkMuted});
    auto* face = HStack(Qt::AlignVCenter, 6, {chevron_, unavailableLabel_, Spacer{}});
    face->padding(Edges::symmetric(0, 9));
    auto* disclosure = new PlainButton(face);
    disclosure->setObjectName(QStringLiteral("relocationUnavailable"));
    connect(disclosure, &QAbstractButton::clicked, this, [this] { actions_.toggleUnavailable(); });
    unavailableButton_ = disclosure;
    // The empty message, the available rows, the disclosure button and the unavailable rows share
    // one scrolling column. The spacer after them takes up spare height, which keeps a short list
    // at the top.
    auto* list =
        VStack(Qt::AlignLeft, 0,
               {fillWidth(empty_), fillWidth(rowsBox_), fillWidth(unavailableButton_), fillWidth(unavailableRows_)});
    list->addSpacer();
    auto* scroll = new ScrollView(list);
    add(applyFrame(scroll, {.maxWidth = infinity, .maxHeight = infinity}));

    auto* choose = new SorvelLinkButton(QStringLiteral("Choose a folder\u2026"));
    connect(choose, &QAbstractButton::clicked, this, [this] { actions_.chooseFolders(); });
    dropHint_ =
        HStack(Qt::AlignVCenter, 6,
               {new Text(QStringLiteral("Drop folders here, or"), {.size = 11, .color = SorvelPalette::inkMuted}),
                choose, Spacer{}});
    add(fillWidth(dropHint_));
}

// Safe to call repeatedly with a complete State: everything shown is set again from it, and
// nothing is carried over except the reusable rows.
void RelocationCandidateList::update(const State& state) {
    const bool folders = state.tab == CandidateTab::folders;
    picker_->setSelected(folders ? QStringLiteral("Folders") : QStringLiteral("Apps"));
    search_->setPlaceholderText(qs(CandidateRules::searchPlaceholder(state.tab)));
    // Writing the text back unconditionally would move the cursor to the end and clear the undo
    // history on each keystroke, so the field is touched only when it really differs.
    if (search_->text().toStdString() != state.search) search_->setText(qs(state.search));
    dropHint_->setVisible(folders);

    const auto empty = CandidateRules::candidateEmptyState(state.tab, state.loading, state.search);
    empty_->setVisible(state.visible.empty());
    emptySpinner_->setVisible(empty.loading);
    emptyText_->setText(qs(empty.text));
    emptyChooser_->setVisible(empty.offersChooser);

    // Reasons arrive by position in the visible list, but the split below deals the items into two
    // lists where those positions no longer hold, so they are looked up by id instead. A short
    // reasons list is tolerated: with three items and two reasons, the third item gets none.
    std::map<std::string, std::optional<std::string>> reasons;
    for (std::size_t index = 0; index < state.visible.size(); ++index)
        reasons[state.visible[index].id()] = index < state.reasons.size() ? state.reasons[index] : std::nullopt;
    const auto split = CandidateRules::splitCandidates(state.visible, state.drive);
    // Grows the pool to the number of items and never shrinks it. Going from five items to two
    // updates the first two rows and hides the other three, which keep their old item, so code
    // that walks rows() or unavailableRows() has to skip hidden ones.
    auto fill = [&](std::vector<Row*>& pool, Box* box, const std::vector<RelocationItem>& items) {
        while (pool.size() < items.size()) {
            pool.push_back(new Row(actions_));
            box->add(fillWidth(pool.back()));
        }
        for (std::size_t index = 0; index < pool.size(); ++index) {
            pool[index]->setVisible(index < items.size());
            if (index < items.size()) {
                const auto& item = items[index];
                pool[index]->update(item, state.selection.contains(item.id()), reasons[item.id()], state.busy,
                                    state.home);
            }
        }
    };
    // Which group a row lands in comes from the split, while its fading and tickability come from
    // its reason, so the owner must pass a drive and reasons that agree.
    fill(rows_, rowsBox_, split.available);
    fill(unavailable_, unavailableRows_, split.unavailable);
    unavailableButton_->setVisible(!split.unavailable.empty());
    unavailableLabel_->setText(qs(CandidateRules::unavailableHeader(split.unavailable.size())));
    chevron_->setName(state.showUnavailable ? "chevron.down" : "chevron.right");
    // Follows the open state alone. With no unavailable items the button is hidden and so is each
    // row in this box, which leaves nothing to see even when the group is open.
    unavailableRows_->setVisible(state.showUnavailable);
}

}  // namespace sorvel
