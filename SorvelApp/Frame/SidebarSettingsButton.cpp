#include "SorvelApp/Frame/SidebarSettingsButton.h"

#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Frame/SidebarStyle.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/DesignSystem/Text.h"

#include <QtGui/QFocusEvent>
#include <QtWidgets/QHBoxLayout>

namespace sorvel {

SidebarSettingsButton::SidebarSettingsButton(QWidget* parent) : SidebarItem(std::nullopt, 39, parent) {
    setObjectName(QStringLiteral("sidebar-settings"));
    setText(QStringLiteral("Settings"));
    const QString hint = QStringLiteral("Opens Sorvel settings in a separate window");
    Accessibility::setHint(this, hint);
    setToolTip(hint);
    auto* icon = new SymbolView("gearshape", 15, SidebarStyle::foreground);
    icon->setFixedWidth(18);
    addContent(icon);
    addContent(new Text(QStringLiteral("Settings"), {.size = 13, .color = SidebarStyle::foreground}), 1);
}

void SidebarSettingsButton::focusInEvent(QFocusEvent* event) {
    // Not part of the sections' focus walk: its ring follows how the focus arrived.
    const Qt::FocusReason reason = event->reason();
    setKeyboardFocus(reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason);
    SidebarItem::focusInEvent(event);
}

}  // namespace sorvel
