#include "SorvelApp/Settings/SkippedFoldersRow.h"

#include "SorvelApp/Controllers/SkippedFolders.h"
#include "SorvelApp/DesignSystem/SorvelChipFlow.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPillButton.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Settings/SettingsCard.h"
#include "SorvelApp/Settings/Logic/SettingsController.h"
#include "SorvelApp/Settings/Logic/SettingsPresenter.h"
#include "SorvelApp/Settings/SorvelChipRemove.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/Observe.h"

namespace sorvel {

SkippedFolderChip::SkippedFolderChip(QWidget* parent) : Box(Axis::horizontal, Qt::AlignVCenter, 4, parent) {
    label_ = new Text(
        {}, {.size = 11, .design = FontDesign::monospaced, .truncates = true, .truncationMode = Qt::ElideMiddle});
    auto* remove = new SorvelChipRemove();
    remove_ = remove;
    connect(remove_, &QAbstractButton::clicked, this, [this] { emit removeRequested(entry_); });
    add(label_);
    add(remove_);
    padding(Edges{3, 10, 3, 4});
    background(SorvelPalette::fill, Shape::rounded(10));
    border(SorvelPalette::softLine);
}

void SkippedFolderChip::show(const std::string& entry, const std::string& home) {
    entry_ = entry;
    const QString shown = QString::fromStdString(SettingsPresenter::abbreviatedPath(entry, home));
    label_->setText(shown);
    label_->setToolTip(QString::fromStdString(entry));
    remove_->setAccessibleName(QStringLiteral("Stop skipping ") + shown);
    setVisible(true);
}

SkippedFoldersRow::SkippedFoldersRow(SettingsController& controller, std::string home, QWidget* parent)
    : Box(Axis::horizontal, Qt::AlignTop, 14, parent), controller_(controller), home_(std::move(home)) {
    add(new SettingsIconTile("folder.badge.minus", SorvelPalette::violet, SorvelPalette::fill));

    auto* column = new Box(Axis::vertical, Qt::AlignLeft, 8);
    column->add(new SettingsRowHeading(
        QStringLiteral("Skipped folders"),
        QStringLiteral("Sorvel won\u2019t scan or clean inside these. Changes apply on your next scan.")));
    empty_ = new Text(QStringLiteral("No folders skipped."), {.size = 12, .color = SorvelPalette::inkMuted});
    column->add(empty_);
    chipArea_ = new QWidget();
    chipArea_->setObjectName(QStringLiteral("skipped-folder-chips"));
    new SorvelChipFlow(6, chipArea_);
    column->add(fillWidth(chipArea_));
    add(fillWidth(column));

    add_ = new SorvelPillButton(QStringLiteral("Add folder\u2026"), false, true);
    // The chips wrap to make room, never the button's title.
    add_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    add_->setToolTip(QStringLiteral("Choose a folder for Sorvel to skip"));
    connect(add_, &QAbstractButton::clicked, this, [this] { controller_.addSkippedFolder(); });
    add(add_);

    auto& folders = controller_.skippedFolders().folders;
    Observe::changes(this, folders, [this, &folders] { render(folders.get()); });
    render(folders.get());
}

std::vector<SkippedFolderChip*> SkippedFoldersRow::chips() const {
    std::vector<SkippedFolderChip*> shown;
    for (auto* chip : pool_) {
        if (!chip->isHidden()) shown.push_back(chip);
    }
    return shown;
}

void SkippedFoldersRow::render(const std::vector<std::string>& list) {
    empty_->setVisible(list.empty());
    chipArea_->setVisible(!list.empty());
    while (pool_.size() < list.size()) {
        auto* chip = new SkippedFolderChip();
        connect(chip, &SkippedFolderChip::removeRequested, this,
                [this](const std::string& entry) { controller_.removeSkippedFolder(entry); });
        chipArea_->layout()->addWidget(chip);
        pool_.push_back(chip);
    }
    for (std::size_t i = 0; i < pool_.size(); ++i) {
        if (i < list.size()) {
            pool_[i]->show(list[i], home_);
        } else {
            pool_[i]->setVisible(false);
        }
    }
    chipArea_->layout()->invalidate();
    chipArea_->updateGeometry();
}

}  // namespace sorvel
