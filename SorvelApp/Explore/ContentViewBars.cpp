// The Files screen's rows above its content: the mode picker with the search field, the size, colour and sort
// pickers, and the notice about folders it could not read.
#include "SorvelApp/Explore/ContentView.h"

#include "SorvelApp/DesignSystem/SegmentedPicker.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Explore/LabelledPicker.h"
#include "SorvelApp/Session/Logic/ScanNavigation.h"
#include "SorvelApp/Session/Logic/ScanSession.h"
#include "SorvelApp/Shared/SorvelFullDiskAccess.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/QtText.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include <algorithm>

namespace sorvel {

// Keeps the picker, the field, its clear button and the capsule in members, so other methods can
// update them after the row is built. The current exploreMode_ is marked before the signal is
// connected.
Box* ContentView::buildModeRow() {
    std::vector<SegmentedPicker::Segment> segments;
    // A segment carries only a title and a symbol, not its mode, so the title also serves as the
    // key when one is picked. Two modes must never share a title.
    for (ExploreMode mode : ExploreModes::allCases)
        segments.push_back({qs(ExploreModes::pickerTitle(mode)), std::string(ExploreModes::symbol(mode))});
    auto* picker = new SegmentedPicker(QStringLiteral("Explore view"), segments);
    picker->setSelected(qs(ExploreModes::pickerTitle(exploreMode_)));
    connect(picker, &SegmentedPicker::picked, this, [this](const QString& title) {
        // The picker reports the title. It is compared with the same converted text that filled
        // the segments, and a title that matches none changes nothing.
        for (ExploreMode mode : ExploreModes::allCases)
            if (qs(ExploreModes::pickerTitle(mode)) == title) setExploreMode(mode);
    });
    modePicker_ = picker;

    auto* magnifier = new SymbolView("magnifyingglass", 12, SorvelPalette::inkMuted);
    search_ = new QLineEdit;
    search_->setFrame(false);
    search_->setPlaceholderText(QStringLiteral("Filter by name\u2026"));
    search_->setAccessibleName(QStringLiteral("Find in this scan"));
    search_->setFont(sorvelFont(12));
    // textChanged also fires when code changes the text, not only when someone types, so emptying
    // the field from code passes through setQuery() too.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { setQuery(text.toStdString()); });
    auto* clear = new PlainButton(new SymbolView("xmark.circle.fill", 12, SorvelPalette::inkMuted));
    clear->setFixedSize(14, 14);
    clear->setAccessibleName(QStringLiteral("Clear search"));
    // Hidden at first because the field starts empty.
    clear->setVisible(false);
    connect(clear, &QAbstractButton::clicked, this, [this] { clearQuery(); });
    clearSearch_ = clear;
    searchCapsule_ = HStack(Qt::AlignVCenter, 7, {magnifier, search_, clear});
    // The 7 above and below make up the 14 added to the fixed height further down. A field that
    // wants 16 gives max(16, 14) + 14 = 30; the lower bound of 14 is the clear button's height.
    searchCapsule_->padding(Edges::symmetric(8, 7));
    searchCapsule_->background(SorvelPalette::fill, Shape::capsule());
    // The fill alone is the card's own colour in dark mode: the hairline keeps the field visible.
    searchCapsule_->border(SorvelPalette::line, 1.0);
    // The clear button comes and goes inside the capsule: its height never changes with it.
    searchCapsule_->setFixedHeight(std::max(search_->sizeHint().height(), 14) + 14);

    Box* modeRow = HStack(Qt::AlignVCenter, 8, {picker, Spacer{0}, searchCapsule_});
    modeRow->padding(Edges{7, 0, 0, 0});
    return modeRow;
}

// All three pickers listen to activated, which Qt sends only for a choice made by the user.
// Setting an index from code therefore never comes back here as a new choice.
Box* ContentView::buildToolbar() {
    sizePicker_ = new QComboBox;
    // The order of the two items matters: the handler reads index 0 as the physical size and any
    // other index as the logical one.
    sizePicker_->addItem(QStringLiteral("Size on disk"));
    sizePicker_->addItem(QStringLiteral("File size"));
    sizePicker_->setToolTip(
        QStringLiteral("Size on disk is the space a file takes up. File size is its length, which can "
                       "differ for compressed, sparse or cloned files."));
    // The navigation takes the new mode before the session is told, so whatever the session sets
    // off already finds the new mode there. Picking the current item again also runs this.
    connect(sizePicker_, &QComboBox::activated, this, [this](int index) {
        ScanSession& session = services_.session;
        services_.navigation.setSizeMode(index == 0 ? SizeMode::physical : SizeMode::logical);
        session.sizeModeDidChange();
    });
    colorBy_ = new QComboBox;
    colorBy_->addItem(QStringLiteral("Folder"));
    colorBy_->addItem(QStringLiteral("File type"));
    // Item 1 is "File type", matching the index == 1 test in the handler below.
    colorBy_->setCurrentIndex(colorByKind() ? 1 : 0);
    connect(colorBy_, &QComboBox::activated, this, [this](int index) { setColorByKind(index == 1); });
    sortPicker_ = new QComboBox;
    // Items follow the order of allCases, so an item's index is also its index in that list. An
    // item added or sorted separately would make the handler choose the wrong key.
    for (OutlineSortKey key : OutlineSortKeys::allCases) sortPicker_->addItem(qs(OutlineSortKeys::pickerTitle(key)));
    connect(sortPicker_, &QComboBox::activated, this,
            [this](int index) { setSortKey(OutlineSortKeys::allCases[static_cast<std::size_t>(index)]); });
    toolbarNote_ = new Text({}, TextStyle{.size = 11, .color = SorvelPalette::inkMuted, .truncates = true});
    // Lets the note shrink and be truncated instead of forcing the whole row to stay as wide as
    // its text.
    toolbarNote_->setMinimumWidth(0);

    colorByGroup_ = labelledPicker(QStringLiteral("Color by"), colorBy_, 160);
    sortGroup_ = labelledPicker(QStringLiteral("Sort"), sortPicker_, 200);
    return HStack(
        Qt::AlignVCenter, 12,
        {labelledPicker(QStringLiteral("Size"), sizePicker_, 170), colorByGroup_, Spacer{0}, sortGroup_, toolbarNote_});
}

// The sentence starts empty and has to be set through unreadableText_.
Box* ContentView::buildUnreadableNotice() {
    auto* symbol = new SymbolView("lock.shield", 12, SorvelPalette::violet);
    // The lock is only decoration; the sentence beside it carries the meaning for a screen reader.
    Accessibility::setHidden(symbol);
    unreadableText_ = new Text({}, TextStyle{.size = 12, .wraps = true});
    auto* allow = new SorvelButton(QStringLiteral("Allow access\u2026"), false);
    allow->setToolTip(QStringLiteral("Opens Full Disk Access in System Settings. Turn Sorvel on there, then reopen "
                                     "Sorvel and scan again."));
    connect(allow, &QAbstractButton::clicked, this, [this] { services_.fullDiskAccess.openSettings(); });
    // Follows the access status while this view lives, so the button is refreshed without building
    // the notice again.
    Observe::changes(this, services_.fullDiskAccess.status, [this] { refreshAccessButton(); });
    allowAccess_ = allow;
    unreadableNotice_ = HStack(Qt::AlignVCenter, 10, {symbol, unreadableText_, Spacer{6}, allow});
    unreadableNotice_->padding(Edges::symmetric(12, 8));
    unreadableNotice_->background(SorvelPalette::canvas, Shape::rounded(10));
    unreadableNotice_->setAccessibleName(QStringLiteral("Unreadable folders"));
    return unreadableNotice_;
}

}  // namespace sorvel
