/*
 * Keeps a tray icon in step with a stored setting and opens a small panel beside it. The binding
 * made in the constructor drives setInserted, which creates or deletes the icon; a click on the
 * icon goes to activate, which toggles the panel or, without panel content, opens the main window.
 * The panel is built on first showing, then hidden and reused, and placed anew each time.
 */
#include "SorvelApp/Frame/MenuBarExtra.h"

#include "SorvelApp/DesignSystem/BundleImage.h"
#include "SorvelApp/Toolkit/UserDefaultBinding.h"

#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QSystemTrayIcon>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

namespace sorvel {

MenuBarExtra::MenuBarExtra(UserDefaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {
    UserDefaultBinding::bind(this, defaults_, std::string(monitorKey),
                             [this](const UserDefaultBinding& binding) { setInserted(binding.boolValue(false)); });
}

// The panel is created without a parent, so no QObject parent deletes it and it has to go here.
MenuBarExtra::~MenuBarExtra() {
    delete panel_.data();
    delete tray_.data();
}

void MenuBarExtra::setInserted(bool inserted) {
    inserted_ = inserted;
    if (!inserted) {
        if (panel_) panel_->hide();
        // The check of tray_ below relies on it reading as null after this delete; only then does
        // a later true build a new icon.
        delete tray_.data();
        return;
    }
    if (tray_ || !QSystemTrayIcon::isSystemTrayAvailable()) return;
    tray_ = new QSystemTrayIcon(this);
    if (const auto mark = bundleImage(QStringLiteral("SorvelMark"), QStringLiteral("Sorvel/Brand"), 2.0)) {
        tray_->setIcon(QIcon(QPixmap::fromImage(*mark)));
    }
    tray_->setToolTip(QStringLiteral("Sorvel"));
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Other reasons, such as a context or middle click, do nothing.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) activate();
    });
    tray_->show();
}

void MenuBarExtra::activate() {
    if (!makePanelContent) {
        if (openMainWindow) openMainWindow();
        return;
    }
    if (panel_ && panel_->isVisible()) {
        panel_->hide();
        return;
    }
    showPanel();
}

void MenuBarExtra::showPanel() {
    if (!panel_) {
        // A panel, not a menu: it stays open while the user works in it.
        panel_ = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        panel_->setObjectName(QStringLiteral("menu-bar-panel"));
        auto* layout = new QVBoxLayout(panel_);
        layout->setContentsMargins(0, 0, 0, 0);
        if (QWidget* content = makePanelContent()) layout->addWidget(content);
    }
    // The size must be settled first, as the position is worked out from the panel's width and
    // height.
    panel_->adjustSize();
    if (tray_) {
        const QRect icon = tray_->geometry();
        // Without a valid icon rectangle the panel is shown without being moved.
        if (icon.isValid()) {
            QPoint position(icon.center().x() - panel_->width() / 2, icon.bottom() + 6);
            if (QScreen* screen = panel_->screen()) {
                const QRect area = screen->availableGeometry();
                // With no room below, the panel goes above the icon with the same gap of 6.
                // Example: icon from 1040 to 1063, area bottom 1039, panel 400 high: 1069 + 400 is
                // too low, so y = 1040 - 400 - 6 = 634.
                if (position.y() + panel_->height() > area.bottom()) position.setY(icon.top() - panel_->height() - 6);
                // std::clamp needs an upper bound no smaller than the lower; the inner max ensures
                // that, so a panel wider than the area starts at its left edge.
                position.setX(
                    std::clamp(position.x(), area.left(), std::max(area.left(), area.right() - panel_->width())));
            }
            panel_->move(position);
        }
    }
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
}

}  // namespace sorvel
