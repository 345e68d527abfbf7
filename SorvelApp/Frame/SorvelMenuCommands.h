// The main window's menus: "Open Folder or Volume…" in File, the "Scan", "Go", "Item" and "Help" menus, and the
// platform's Settings and Quit items. Almost every item posts an application-wide notification; the
// screens that observe it do the work. Items are enabled from MenuCommandState.
#pragma once

#include "SorvelApp/Shared/Logic/ItemMenuAction.h"
#include "SorvelApp/Frame/Logic/MenuCommandState.h"
#include "SorvelApp/Shared/Logic/SorvelSection.h"

#include <QtCore/QObject>

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace sorvel {

class NotificationCenter;

class SorvelMenuCommands : public QObject {
    Q_OBJECT

public:
    explicit SorvelMenuCommands(NotificationCenter& notifications, QObject* parent = nullptr);

    // Adds the menus to the bar (File, Scan, Go, Item).
    void install(QMenuBar* bar);

    void setState(const MenuCommandState& state);
    const MenuCommandState& state() const { return state_; }

    // Posts "Sorvel.navigate" with the section's value.
    void navigate(SorvelSection section);
    // Posts "Sorvel.menuAction" with the action's value.
    void postMenuAction(ItemMenuAction action);

    // The item with that title; nullptr when there is none.
    QAction* action(const QString& title) const;
    QMenu* menu(const QString& title) const;
    const std::vector<QAction*>& goItems() const { return goItems_; }

    // Help: each item is enabled only while it has somewhere to go.
    void setHelpLinks(bool support, bool privacy);
    void setCanCheckForUpdates(bool enabled);

    std::function<void()> openSettings;
    std::function<void()> quit;
    std::function<void()> openSupport;
    std::function<void()> openPrivacy;
    std::function<void()> openAcknowledgements;
    std::function<void()> checkForUpdates;
    std::function<void()> showAbout;

private:
    void applyState();

    NotificationCenter& notifications_;
    MenuCommandState state_;
    std::vector<QMenu*> menus_;
    // Scan, Go and Item.
    std::vector<QMenu*> screenMenus_;
    QAction* openFolder_ = nullptr;
    QAction* scanForTemporaryFiles_ = nullptr;
    QAction* cancelScan_ = nullptr;
    std::vector<QAction*> goItems_;
    std::vector<QAction*> itemGroup_;
    QAction* deletePermanently_ = nullptr;
    QAction* support_ = nullptr;
    QAction* privacy_ = nullptr;
    QAction* checkForUpdates_ = nullptr;
    struct {
        bool support = false;
        bool privacy = false;
    } helpLinks_;
    bool canCheckForUpdates_ = true;
};

}  // namespace sorvel
