#include "SorvelApp/Frame/SidebarToolsHeading.h"

#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Frame/SidebarStyle.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/DesignSystem/Text.h"

#include <QtWidgets/QHBoxLayout>

namespace sorvel {

SidebarToolsHeading::SidebarToolsHeading(QWidget* parent)
    : SidebarItem(SorvelSidebarFocusTarget::tools(), SidebarStyle::itemHeight, parent) {
    setObjectName(QStringLiteral("sidebar-tools"));
    title_ = new Text(QStringLiteral("MORE TOOLS"),
                      {.size = 11, .weight = FontWeight::semibold, .tracking = 1, .color = SidebarStyle::foreground});
    chevron_ = new SymbolView("chevron.right", 10, SidebarStyle::foreground, FontWeight::semibold);
    addContent(title_);
    contentLayout()->addStretch(1);
    addContent(chevron_);
    setExpanded(true, false);
}

void SidebarToolsHeading::setExpanded(bool expanded, bool animated) {
    expanded_ = expanded;
    Accessibility::setLabel(this, expanded ? QStringLiteral("Collapse Tools") : QStringLiteral("Expand Tools"));
    setText(accessibleName());
    if (turning_) turning_->stop();
    const double target = expanded ? 90 : 0;
    if (!animated) {
        setChevronRotation(target);
        return;
    }
    turning_ = animateProperty(this, "chevronRotation", chevronRotation(), target, Animation::easeInOut(0.22),
                               environment().sorvelReduceMotion);
}

double SidebarToolsHeading::chevronRotation() const { return chevron_->rotation(); }

void SidebarToolsHeading::setChevronRotation(double degrees) { chevron_->setRotation(degrees); }

}  // namespace sorvel
