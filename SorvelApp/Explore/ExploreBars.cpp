#include "SorvelApp/Explore/ExploreBars.h"

#include "SorvelApp/DesignSystem/SegmentedPicker.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelFieldText.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Explore/LabelledPicker.h"
#include "SorvelApp/Explore/Logic/OutlineSortKey.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/StackingRow.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include <algorithm>

namespace sorvel {

ExploreModeRow makeExploreModeRow(ExploreMode selected, QObject* context, ExploreModeRowActions actions) {
    std::vector<SegmentedPicker::Segment> segments;
    for (ExploreMode mode : ExploreModes::allCases)
        segments.push_back({qs(ExploreModes::pickerTitle(mode)), std::string(ExploreModes::symbol(mode))});
    auto* picker = new SegmentedPicker(QStringLiteral("Explore view"), segments);
    picker->setSelected(qs(ExploreModes::pickerTitle(selected)));
    QObject::connect(picker, &SegmentedPicker::picked, context, [pick = actions.pickMode](const QString& title) {
        for (ExploreMode mode : ExploreModes::allCases)
            if (qs(ExploreModes::pickerTitle(mode)) == title) pick(mode);
    });

    auto* magnifier = new SymbolView("magnifyingglass", 12, SorvelPalette::inkMuted);
    auto* search = new QLineEdit;
    search->setFrame(false);
    search->setPlaceholderText(QStringLiteral("Filter by name\u2026"));
    search->setAccessibleName(QStringLiteral("Find in this scan"));
    QObject::connect(search, &QLineEdit::textChanged, context, actions.queryChanged);
    auto* clear = new PlainButton(new SymbolView("xmark.circle.fill", 12, SorvelPalette::inkMuted));
    clear->setFixedSize(14, 14);
    clear->setAccessibleName(QStringLiteral("Clear search"));
    clear->setVisible(false);
    QObject::connect(clear, &QAbstractButton::clicked, context, [clearQuery = actions.clearQuery] { clearQuery(); });
    Box* capsule = HStack(Qt::AlignVCenter, 7, {magnifier, search, clear});
    capsule->padding(Edges::symmetric(8, 7));
    capsule->background(SorvelPalette::fill, Shape::capsule());
    // The fill alone is the card's own colour in dark mode: the hairline keeps the field visible.
    capsule->border(SorvelPalette::line, 1.0);
    // At the person's text size, as the texts around it.
    SorvelFieldText::follow(search, 12, [search, capsule] {
        // Never so narrow that the placeholder is cut: the row puts the field below the picker first.
        search->setMinimumWidth(search->fontMetrics().horizontalAdvance(search->placeholderText()) + 6);
        // The clear button comes and goes inside the capsule: its height never changes with it.
        capsule->setFixedHeight(std::max(search->sizeHint().height(), 14) + 14);
    });

    auto* modeRow = new StackingRow(Qt::AlignVCenter, 8);
    modeRow->add(picker);
    modeRow->addSpacer();
    modeRow->add(capsule);
    modeRow->keepTrailingWhenStacked(capsule);
    modeRow->padding(Edges{7, 0, 0, 0});
    // The width offered, not its own, tells whether the field fits beside the picker again.
    fillWidth(modeRow);
    return {modeRow, picker, capsule, search, clear};
}

ExploreToolbar makeExploreToolbar(bool colorByKind, QObject* context, ExploreToolbarActions actions) {
    auto* sizePicker = new QComboBox;
    sizePicker->addItem(QStringLiteral("Size on disk"));
    sizePicker->addItem(QStringLiteral("File size"));
    sizePicker->setToolTip(
        QStringLiteral("Size on disk is the space a file takes up. File size is its length, which can "
                       "differ for compressed, sparse or cloned files."));
    QObject::connect(sizePicker, &QComboBox::activated, context, actions.pickSizeMode);
    auto* colorBy = new QComboBox;
    colorBy->addItem(QStringLiteral("Folder"));
    colorBy->addItem(QStringLiteral("File type"));
    colorBy->setCurrentIndex(colorByKind ? 1 : 0);
    QObject::connect(colorBy, &QComboBox::activated, context,
                     [pick = actions.pickColorByKind](int index) { pick(index == 1); });
    auto* sortPicker = new QComboBox;
    for (OutlineSortKey key : OutlineSortKeys::allCases) sortPicker->addItem(qs(OutlineSortKeys::pickerTitle(key)));
    QObject::connect(sortPicker, &QComboBox::activated, context, actions.pickSortKey);
    auto* note = new Text({}, TextStyle{.size = 11, .color = SorvelPalette::inkMuted, .truncates = true});
    note->setMinimumWidth(0);

    QWidget* colorByGroup = labelledPicker(QStringLiteral("Color by"), colorBy, 160);
    QWidget* sortGroup = labelledPicker(QStringLiteral("Sort"), sortPicker, 200);
    // Too narrow for the pickers and the note side by side, the sort picker or the note goes below the others.
    auto* row = new StackingRow(Qt::AlignVCenter, 12);
    row->add(HStack(Qt::AlignVCenter, 12, {labelledPicker(QStringLiteral("Size"), sizePicker, 170), colorByGroup}));
    row->addSpacer();
    row->add(sortGroup);
    row->add(note);
    fillWidth(row);
    return {row, sizePicker, colorByGroup, colorBy, sortGroup, sortPicker, note};
}

UnreadableFoldersNotice makeUnreadableFoldersNotice(QObject* context, std::function<void()> allowAccess) {
    auto* symbol = new SymbolView("lock.shield", 12, SorvelPalette::violet);
    Accessibility::setHidden(symbol);
    auto* text = new Text({}, TextStyle{.size = 12, .wraps = true});
    auto* allow = new SorvelButton(QStringLiteral("Allow access\u2026"), false);
    allow->setToolTip(QStringLiteral("Opens Full Disk Access in System Settings. Turn Sorvel on there, then reopen "
                                     "Sorvel and scan again."));
    QObject::connect(allow, &QAbstractButton::clicked, context, std::move(allowAccess));
    // The sentence takes all the room the button leaves: beside a flexible space a wrapping text took only part of it
    // and wrapped in a wide window.
    Box* notice = HStack(Qt::AlignVCenter, 10, {symbol, fillWidth(text)});
    notice->addSpace(6);
    notice->add(allow);
    notice->padding(Edges::symmetric(12, 8));
    notice->background(SorvelPalette::canvas, Shape::rounded(10));
    notice->setAccessibleName(QStringLiteral("Unreadable folders"));
    return {notice, text, allow};
}

}  // namespace sorvel
