// The menu-bar extra: a status icon in the desktop's tray, present while the monitor setting is on, drawn with the
// chosen meters and mirrored in its tooltip. It runs the storage monitor exactly while the icon is shown; a click
// shows its panel (or the main window while the panel has no content).
#pragma once

#include "SorvelApp/Shared/Logic/MenuBarPreferences.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QImage>
#include <QtWidgets/QSystemTrayIcon>
#include <QtWidgets/QWidget>

#include <functional>
#include <string_view>

namespace sorvel {

class SorvelStorageMonitor;
class UserDefaults;

class MenuBarExtra : public QObject {
    Q_OBJECT

public:
    static constexpr std::string_view monitorKey = MenuBarPreferences::monitorKey;
    static constexpr int trayPollInterval = 2000;  // milliseconds

    // Without a monitor the icon shows the symbol alone.
    explicit MenuBarExtra(UserDefaults& defaults, SorvelStorageMonitor* monitor = nullptr, QObject* parent = nullptr);
    ~MenuBarExtra() override;

    // The setting asks for the extra.
    bool isInserted() const { return inserted_; }
    // The tray's icon; nullptr when not inserted or the desktop has no tray.
    QSystemTrayIcon* trayIcon() const { return tray_; }
    QWidget* panel() const { return panel_; }
    // What the icon shows and says now.
    QString meterText() const;
    QString accessibilityText() const;
    QImage trayImage() const;

    // The panel's content; the click opens the main window without it.
    std::function<QWidget*()> makePanelContent;
    std::function<void()> openMainWindow;
    // The panel came on screen or left it.
    std::function<void()> panelShown;
    std::function<void()> panelHidden;

    // The icon's click: opens the panel, or closes it when open; a double click leaves it open.
    void activate(QSystemTrayIcon::ActivationReason reason = QSystemTrayIcon::Trigger);
    // Waiting for a desktop tray to appear while the extra is on.
    bool isWaitingForTray() const { return inserted_ && !tray_; }
    void hidePanel();

private:
    void setInserted(bool inserted);
    // Takes the icon out of the tray and stops the monitor with it.
    void removeIcon();
    void showPanel();
    void redraw();

    UserDefaults& defaults_;
    SorvelStorageMonitor* monitor_;
    bool inserted_ = false;
    QPointer<QSystemTrayIcon> tray_;
    QPointer<QWidget> panel_;
    // Watches the desktop's tray come and go while the extra is on.
    QTimer trayWait_;
};

}  // namespace sorvel
