#include "SorvelApp/Frame/SidebarRow.h"

#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Frame/SidebarStyle.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/Shape.h"
#include "SorvelApp/DesignSystem/Text.h"

#include <QtGui/QPainter>
#include <QtWidgets/QHBoxLayout>

#include <algorithm>

namespace sorvel {

SidebarRow::SidebarRow(SorvelSection section, QWidget* parent)
    : SidebarItem(SorvelSidebarFocusTarget::sectionTarget(SorvelSections::rawValue(section)), SidebarStyle::itemHeight,
                  parent),
      section_(section) {
    const QString title = QString::fromUtf8(SorvelSections::title(section).data());
    setText(title);
    setObjectName(QStringLiteral("sidebar-") + QString::fromUtf8(SorvelSections::rawValue(section).data()));
    // Checked stands for the selected row to assistive technologies.
    setCheckable(true);

    icon_ = new SymbolView(std::string(SorvelSections::symbolName(section)), 16, SidebarStyle::foreground);
    icon_->setFixedWidth(18);
    title_ = new Text(title, {.size = 13, .color = SidebarStyle::foreground, .truncates = true});
    badgeLabel_ = new Text({}, {.size = 9, .weight = FontWeight::semibold, .color = SidebarStyle::selectedForeground});
    badge_ = HStack(Qt::AlignVCenter, 0, {badgeLabel_});
    badge_->padding(Edges::symmetric(5, 2))->background(SidebarStyle::badgeFill, Shape::rounded(4));
    badge_->setVisible(false);

    addContent(icon_);
    addContent(title_, 1);
    addContent(badge_);
    restyle();
}

void SidebarRow::setSelected(bool selected) {
    if (selected_ == selected && isChecked() == selected) return;
    selected_ = selected;
    setChecked(selected);
    restyle();
    if (selectionAnimation_) selectionAnimation_->stop();
    // Only a row on screen eases; one not yet shown starts in its final look.
    const bool still = Environment::of(this).sorvelReduceMotion || !isVisible();
    selectionAnimation_ = animateProperty(this, "selectionAmount", selectionAmount_, selected ? 1.0 : 0.0,
                                          Animation::easeOut(0.14), still);
}

void SidebarRow::setSelectionAmount(double amount) {
    selectionAmount_ = amount;
    update();
}

void SidebarRow::setBadgeCount(std::size_t count) {
    badgeLabel_->setText(count > 0 ? QString::number(count) : QString());
    badge_->setVisible(count > 0);
}

bool SidebarRow::showsBadge() const { return !badge_->isHidden(); }

QString SidebarRow::badgeText() const { return badgeLabel_->text(); }

void SidebarRow::restyle() {
    const DynamicColor color = selected_ ? SidebarStyle::selectedForeground : SidebarStyle::foreground;
    TextStyle style = title_->style();
    style.weight = selected_ ? std::optional(FontWeight::semibold) : std::nullopt;
    style.color = color;
    title_->setStyle(style);
    icon_->setColor(color);
    update();
}

void SidebarRow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    if (selectionAmount_ > 0) {
        painter.setOpacity(std::clamp(selectionAmount_, 0.0, 1.0));
        painter.fillPath(Shape::rounded(SidebarStyle::cornerRadius).path(bounds),
                         SidebarStyle::selectedFill.resolve(ColorScheme::light));
        // The marker at the leading edge, inset from the top and bottom.
        const QRectF marker(0, 10, 3, bounds.height() - 20);
        painter.fillPath(Shape::capsule().path(marker), SidebarStyle::selectionMarker.resolve(ColorScheme::light));
        painter.setOpacity(1);
    }
    painter.end();
    SidebarItem::paintEvent(event);
}

}  // namespace sorvel
