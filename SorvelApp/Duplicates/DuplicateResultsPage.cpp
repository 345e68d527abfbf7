#include "SorvelApp/Duplicates/DuplicateResultsPage.h"

#include "SorvelApp/DesignSystem/SorvelFadeUp.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPillButton.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Duplicates/DuplicateDecorations.h"
#include "SorvelApp/Duplicates/DuplicateGroupList.h"
#include "SorvelApp/Duplicates/DuplicateResults.h"
#include "SorvelApp/Duplicates/DuplicatesScreenController.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QVBoxLayout>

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
    connect(toggle_, &QAbstractButton::clicked, this, [this] { controller_.toggleVisibleExtraCopies(); });
    connect(scanAgain_, &QAbstractButton::clicked, this, [this] { controller_.scanAgain(); });
    auto* header = new DuplicateCard(Axis::horizontal, Qt::AlignVCenter, 20, 22);
    header->padding(Edges{22, 26, 22, 26});
    header->add(new DuplicateDoneMark);
    header->add(fillWidth(VStack(Qt::AlignLeft, 3, {title_, subtitle_})));
    header->add(toggle_);
    header->add(scanAgain_);
    SorvelFadeUp::apply(header);
    // The list, or the line saying none matches, takes the height left.
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    add(header);

    auto* chips = HStack(Qt::AlignVCenter, 8, {});
    chips->setAccessibleName(QStringLiteral("Filter by type"));
    for (const std::string_view name : DuplicateResults::filters) {
        auto* chip = new DuplicateChip(qs(std::string(name)), false);
        connect(chip, &QAbstractButton::clicked, this, [this, name] { controller_.selectFilter(std::string(name)); });
        chips->add(chip);
        chips_.push_back(chip);
    }
    chips->addSpacer();
    filterRow_ = chips;
    filterRow_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    add(filterRow_);

    list_ = new DuplicateGroupList(controller_);
    list_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    empty_ =
        new Text(QStringLiteral("No groups of copies match this filter."),
                 TextStyle{.size = 12, .color = SorvelPalette::inkMuted, .alignment = Qt::AlignHCenter | Qt::AlignTop});
    // The list takes the height left; without it the line saying none matches sits at the top of that height.
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    bodyLayout->addWidget(list_, 1);
    bodyLayout->addWidget(padded(empty_, Edges::all(35)));
    bodyLayout->addStretch(0);
    body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    add(fillWidth(body));
    static_cast<QBoxLayout*>(layout())->setStretchFactor(body, 1);
}

void DuplicateResultsPage::refreshGroups() {
    const std::vector<DuplicateGroup>& groups = controller_.groups();
    title_->setText(qs(DuplicateResults::headerTitle(groups)));
    subtitle_->setText(qs(DuplicateResults::headerSubtitle(controller_.scopeName(), controller_.filesChecked(),
                                                           controller_.skippedCount(), groups.size())));
    const bool any = !groups.empty();
    filterRow_->setVisible(any);
    toggle_->setVisible(any);
    for (DuplicateChip* chip : chips_) chip->setSelected(chip->text().toStdString() == controller_.filter.get());
    std::vector<std::size_t> visible = controller_.visibleGroups();
    const bool shows = !visible.empty();
    list_->showGroups(std::move(visible));
    list_->setVisible(any && shows);
    empty_->parentWidget()->setVisible(any && !shows);
    refreshSelection();
}

void DuplicateResultsPage::refreshSelection() {
    const bool busy = controller_.isBusy();
    // The groups shown are the list's, worked out once per change of groups or filter.
    toggle_->setText(
        qs(DuplicateResults::toggleTitle(controller_.selected.get(), controller_.groups(), list_->visibleGroups())));
    toggle_->updateGeometry();
    toggle_->setEnabled(!busy);
    scanAgain_->setEnabled(!busy);
    list_->repaintCards();
}

}  // namespace sorvel
