#include "SorvelApp/Relocation/RelocationDriveArea.h"

#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPill.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Relocation/Logic/RelocationScreenRules.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"

#include <QtGui/QPainter>
#include <QtWidgets/QMenu>

#include <algorithm>

namespace sorvel {

namespace DriveRules = RelocationScreenRules;

// The used share of the drive: a violet capsule on the track, never narrower than 4 points.
class RelocationDriveArea::UsageBar : public View {
public:
    UsageBar() {
        setFixedHeight(6);
        setMaximumWidth(320);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setFraction(double fraction) {
        fraction_ = fraction;
        update();
    }
    QSize sizeHint() const override { return QSize(320, 6); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(SorvelPalette::fill.resolve(colorScheme()));
        painter.drawRoundedRect(rect(), 3, 3);
        painter.setBrush(SorvelPalette::violet.resolve(colorScheme()));
        painter.drawRoundedRect(QRectF(0, 0, std::max(fraction_ * width(), 4.0), 6), 3, 3);
    }

private:
    double fraction_ = 0;
};

RelocationDriveArea::RelocationDriveArea(Actions actions, QWidget* parent)
    : Box(Axis::horizontal, Qt::AlignVCenter, 16, parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("relocationDriveArea"));
    auto* tile = ZStack(Qt::AlignCenter, {new SymbolView("externaldrive.fill", 24, SorvelPalette::violet)});
    tile->background(SorvelPalette::violetTint, Shape::rounded(14));
    fixedSize(tile, 52, 52);

    name_ = new Text({}, {.size = 17, .weight = FontWeight::semibold});
    pill_ = new SorvelPill({});
    bar_ = new UsageBar;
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
    connect(menuButton_, &QAbstractButton::clicked, this,
            [this] { menu_->popup(menuButton_->mapToGlobal(QPoint(0, menuButton_->height() + 4))); });
    add(tile);
    add(fillWidth(text));
    add(menuButton_);
}

void RelocationDriveArea::update(const std::vector<RelocationDrive>& drives,
                                 const std::optional<RelocationDrive>& selected) {
    summary_->setVisible(selected.has_value());
    noDrive_->setVisible(!selected);
    if (selected) {
        name_->setText(qs(selected->name));
        pill_->text()->setText(qs(DriveRules::formatPillText(*selected)));
        bar_->setFraction(DriveRules::usedFraction(*selected));
        space_->setText(qs(DriveRules::driveSpaceLine(*selected)));
    } else {
        noDriveLine_->setText(qs(DriveRules::noDriveLine(drives)));
    }
    menuButton_->setText(qs(DriveRules::driveMenuTitle(selected)));
    menuButton_->updateGeometry();
    menu_->clear();
    for (const auto& drive : drives) {
        QAction* row = menu_->addAction(qs(DriveRules::driveMenuRowTitle(drive)));
        row->setEnabled(!drive.blockedReason);
        connect(row, &QAction::triggered, this, [this, drive] { actions_.select(drive); });
    }
    if (!drives.empty()) menu_->addSeparator();
    connect(menu_->addAction(QStringLiteral("Check for drives again")), &QAction::triggered, this,
            [this] { actions_.recheck(); });
}

}  // namespace sorvel
