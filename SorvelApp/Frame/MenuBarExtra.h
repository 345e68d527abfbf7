// The menu-bar extra: a status icon in the desktop's tray, present while "menuBarMonitor" is on, whose
// click shows its panel window (or the main window while the panel has no content yet).
#pragma once

#include "SorvelApp/Shared/MenuBarPreferences.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QSystemTrayIcon>
#include <QtWidgets/QWidget>

#include <functional>
#include <string_view>

namespace sorvel {

class UserDefaults;

class MenuBarExtra : public QObject {
    Q_OBJECT

public:
    static constexpr std::string_view monitorKey = MenuBarPreferences::monitorKey;

    explicit MenuBarExtra(UserDefaults& defaults, QObject* parent = nullptr);
    ~MenuBarExtra() override;

    // The setting asks for the extra.
    bool isInserted() const { return inserted_; }
    // The tray's icon; nullptr when not inserted or the desktop has no tray.
    QSystemTrayIcon* trayIcon() const { return tray_; }
    QWidget* panel() const { return panel_; }

    // The panel's content (the storage and vitals panel); the click opens the main window without it.
    std::function<QWidget*()> makePanelContent;
    std::function<void()> openMainWindow;

    // The icon's click.
    void activate();

private:
    void setInserted(bool inserted);
    void showPanel();

    UserDefaults& defaults_;
    bool inserted_ = false;
    QPointer<QSystemTrayIcon> tray_;
    QPointer<QWidget> panel_;
};

}  // namespace sorvel
