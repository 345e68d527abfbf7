/*
 * Shows the target drive as a tile, a text column and a menu button. The constructor builds both
 * the summary of a selected drive and the hint for having none; update() then shows one of the two
 * and rebuilds the menu. Choices leave through Actions without changing the card, so the owner has
 * to call update() again for a new selection to appear.
 */
#include "SorvelApp/Relocation/RelocationDriveArea.h"

#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelCapacityBar.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPill.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Relocation/Logic/RelocationScreenRules.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/MenuPlacement.h"
#include "SorvelApp/Toolkit/QtText.h"

#include <QtWidgets/QMenu>

namespace sorvel {

namespace DriveRules = RelocationScreenRules;

// The texts are created empty and neither text block is hidden here, so update() has to run before
// the card is fit to be seen.
RelocationDriveArea::RelocationDriveArea(Actions actions, QWidget* parent)
    : Box(Axis::horizontal, Qt::AlignVCenter, 16, parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("relocationDriveArea"));
    auto* tile = ZStack(Qt::AlignCenter, {new SymbolView("externaldrive.fill", 24, SorvelPalette::violet)});
    tile->background(SorvelPalette::violetTint, Shape::rounded(14));
    fixedSize(tile, 52, 52);

    name_ = new Text({}, {.size = 17, .weight = FontWeight::semibold});
    pill_ = new SorvelPill({});
    // The used share of the drive, never narrower than 4 points.
    bar_ = new SorvelCapacityBar(SorvelPalette::fill, QSize(320, 6), 4);
    bar_->setMaximumWidth(320);
    space_ = new Text({}, {.size = 11, .design = FontDesign::monospaced, .color = SorvelPalette::inkMuted});
    summary_ = VStack(Qt::AlignLeft, 6, {HStack(Qt::AlignVCenter, 8, {name_, pill_}), fillWidth(bar_), space_});
    noDriveLine_ = new Text({}, {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true});
    noDrive_ =
        VStack(Qt::AlignLeft, 4,
               {new Text(QStringLiteral("Connect an external drive"), {.size = 17, .weight = FontWeight::semibold}),
                noDriveLine_});
    auto* text = VStack(Qt::AlignLeft, 0, {summary_, noDrive_});

    menu_ = new QMenu(this);
    menuButton_ = new SorvelButton({}, false);
    menuButton_->setObjectName(QStringLiteral("relocationDriveMenu"));
    connect(menuButton_, &QAbstractButton::clicked, this, [this] { popUpBelow(menu_, menuButton_); });
    add(tile);
    add(fillWidth(text));
    add(menuButton_);
}

// `selected` and `drives` are read independently: a selected drive that is not listed still fills
// the card, but has no row in the menu. The hidden block keeps its old text until it is shown and
// filled again.
void RelocationDriveArea::update(const std::vector<RelocationDrive>& drives,
                                 const std::optional<RelocationDrive>& selected) {
    summary_->setVisible(selected.has_value());
    noDrive_->setVisible(!selected);
    if (selected) {
        name_->setText(qs(selected->name));
        pill_->text()->setText(qs(DriveRules::formatPillText(*selected)));
        bar_->setShare(DriveRules::usedFraction(*selected), SorvelPalette::violet);
        space_->setText(qs(DriveRules::driveSpaceLine(*selected)));
    } else {
        noDriveLine_->setText(qs(DriveRules::noDriveLine(drives)));
    }
    menuButton_->setText(qs(DriveRules::driveMenuTitle(selected)));
    // The title's length varies with the selection, so the layout is told to ask for the button's
    // size again.
    menuButton_->updateGeometry();
    // Clearing deletes the actions the menu owns, and their connections go with them, so old rows
    // do not pile up over repeated updates.
    menu_->clear();
    for (const auto& drive : drives) {
        QAction* row = menu_->addAction(qs(DriveRules::driveMenuRowTitle(drive)));
        // A drive with a blocked reason stays listed but cannot be chosen.
        row->setEnabled(!drive.blockedReason);
        // The drive is captured by copy because the list belongs to the caller and may be gone
        // when the row is chosen.
        connect(row, &QAction::triggered, this, [this, drive] { actions_.select(drive); });
    }
    // Two drives give two rows, a separator and the check entry; with no drives the check entry
    // stands alone.
    if (!drives.empty()) menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("Check for drives again")), &QAction::triggered, this,
            [this] { actions_.recheck(); });
}

}  // namespace sorvel
