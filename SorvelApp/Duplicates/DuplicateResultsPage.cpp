/*
 * Puts the results' header, filter chips and "none matches" line into one leading widget, which
 * the list scrolls above its cards. Clicks go to the controller and change nothing on the page
 * directly; the page shows the outcome when it is refreshed. refreshGroups handles new groups or a
 * new filter and ends in refreshSelection, which can also run alone when just the selection or the
 * busy state changed. The list must hold its new groups before refreshSelection runs, because the
 * toggle's title is worked out from them.
 */
#include "SorvelApp/Duplicates/DuplicateResultsPage.h"

#include "SorvelApp/DesignSystem/SorvelFadeUp.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPillButton.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Duplicates/DuplicateDecorations.h"
#include "SorvelApp/Duplicates/DuplicateGroupList.h"
#include "SorvelApp/Duplicates/Logic/DuplicateResults.h"
#include "SorvelApp/Duplicates/Logic/DuplicatesScreenController.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "platform/SharedFormatters.h"

#include <QtCore/QEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace sorvel {

DuplicateResultsPage::DuplicateResultsPage(DuplicatesScreenController& controller, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 16, parent), controller_(controller) {
    setObjectName(QStringLiteral("duplicateResults"));

    title_ =
        new Text(QString(), TextStyle{.size = 20, .weight = FontWeight::semibold, .tracking = -0.2, .wraps = true});
    title_->setAccessibleDescription(QStringLiteral("heading"));
    subtitle_ = new Text(QString(), TextStyle{.size = 12, .color = SorvelPalette::inkMuted, .wraps = true});
    toggle_ = new SorvelPillButton(QStringLiteral("Select all extra copies"), false, false);
    toggle_->setToolTip(QStringLiteral("Selects every copy except the one Sorvel keeps in each group shown. Review "
                                       "before deleting anything."));
    scanAgain_ = new SorvelPillButton(QStringLiteral("Scan again"), false, false);
    // The buttons keep their whole titles; the title and the line under it wrap instead.
    for (SorvelPillButton* button : {toggle_, scanAgain_})
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(toggle_, &QAbstractButton::clicked, this, [this] { controller_.toggleVisibleExtraCopies(); });
    connect(scanAgain_, &QAbstractButton::clicked, this, [this] { controller_.scanAgain(); });
    auto* header = new DuplicateCard(Axis::horizontal, Qt::AlignVCenter, 20, 22);
    header->padding(Edges{22, 26, 22, 26});
    header->add(new DuplicateDoneMark);
    header->add(fillWidth(VStack(Qt::AlignLeft, 3, {title_, subtitle_})));
    header->add(toggle_);
    header->add(scanAgain_);
    SorvelFadeUp::apply(header);

    auto* chips = HStack(Qt::AlignVCenter, 8, {});
    chips->setAccessibleName(QStringLiteral("Filter by type"));
    for (const std::string_view name : DuplicateResults::filters) {
        auto* chip = new DuplicateChip(qs(std::string(name)), false);
        // The lambda holds a view of the name, not a copy, so the text behind
        // DuplicateResults::filters must live as long as the chips.
        connect(chip, &QAbstractButton::clicked, this, [this, name] { controller_.selectFilter(std::string(name)); });
        chips->add(chip);
        chips_.push_back(chip);
    }
    chips->addSpacer();
    filterRow_ = chips;
    empty_ =
        new Text(QStringLiteral("No groups of copies match this filter."),
                 TextStyle{.size = 12, .color = SorvelPalette::inkMuted, .alignment = Qt::AlignHCenter | Qt::AlignTop});

    // The header, the chips and the line saying none matches scroll with the cards, as the list's first row.
    leading_ = VStack(Qt::AlignLeft, 16,
                      {fillWidth(header), fillWidth(filterRow_), fillWidth(padded(empty_, Edges::all(35)))});
    leading_->padding(Edges{0, 0, 16, 0});
    list_ = new DuplicateGroupList(controller_);
    list_->setLeading(leading_);
    list_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    add(fillWidth(list_));
    static_cast<QBoxLayout*>(layout())->setStretchFactor(list_, 1);
    // The viewport is watched rather than the list, because a scroll bar that comes or goes can
    // resize the viewport while the list keeps its size.
    list_->viewport()->installEventFilter(this);
}

void DuplicateResultsPage::setSidePadding(int padding) {
    sidePadding_ = padding;
    placeList();
}

void DuplicateResultsPage::placeList() {
    // What the list keeps beside its viewport is the scroll bar with the spacing the style gives it.
    const int gutter = list_->width() > 0 ? std::max(0, list_->width() - list_->viewport()->width()) : 0;
    setContentsMargins(sidePadding_, 0, std::max(0, sidePadding_ - gutter), 16);
}

bool DuplicateResultsPage::eventFilter(QObject* watched, QEvent* event) {
    // The resize is only observed; the event still goes on to the base class and the viewport.
    if (watched == list_->viewport() && event->type() == QEvent::Resize) placeList();
    return Box::eventFilter(watched, event);
}

void DuplicateResultsPage::holdScreenHeader(QWidget* header) {
    // Position 0 puts the screen's header above the results' header, so it scrolls away with the
    // cards. The layout also makes leading_ its parent.
    static_cast<QBoxLayout*>(leading_->layout())->insertWidget(0, header);
}

void DuplicateResultsPage::refreshGroups() {
    const std::vector<DuplicateGroup>& groups = controller_.groups();
    // The size never breaks between its figure and its unit where the title wraps.
    QString title = qs(DuplicateResults::headerTitle(groups));
    const QString size = qs(byteCountText(DuplicateResults::extraBytes(groups)));
    // The replacement works on the exact text of the size, so headerTitle must write it just as
    // byteCountText does; otherwise the title stays as it was.
    title_->setText(title.replace(size, QString(size).replace(u' ', QChar::Nbsp)));
    subtitle_->setText(
        qs(DuplicateResults::headerSubtitle(controller_.scopeName(), controller_.filesChecked(),
                                            controller_.skippedCount(), controller_.unreadableCount(), groups.size())));
    const bool any = !groups.empty();
    filterRow_->setVisible(any);
    toggle_->setVisible(any);
    for (DuplicateChip* chip : chips_) chip->setSelected(chip->text().toStdString() == controller_.filter.get());
    std::vector<std::size_t> visible = controller_.visibleGroups();
    // Read before the move below, after which the vector's contents can no longer be relied on.
    const bool shows = !visible.empty();
    list_->showGroups(std::move(visible));
    // The line appears when there are groups but the filter lets none through; with no groups at
    // all it stays hidden, like the chips and the toggle. Hiding the parent removes the padding
    // around the text too.
    empty_->parentWidget()->setVisible(any && !shows);
    refreshSelection();
}

void DuplicateResultsPage::refreshSelection() {
    const bool busy = controller_.isBusy();
    // The groups shown are the list's, worked out once per change of groups or filter.
    toggle_->setText(
        qs(DuplicateResults::toggleTitle(controller_.selected.get(), controller_.groups(), list_->visibleGroups())));
    // The button has a fixed size policy, so the layout must be told to ask for its size again
    // when the title changes length.
    toggle_->updateGeometry();
    toggle_->setEnabled(!busy);
    scanAgain_->setEnabled(!busy);
    // The copies' check boxes are painted by the list, not widgets of their own, so a changed
    // selection shows after a repaint.
    list_->repaintCards();
}

}  // namespace sorvel
