/*
 * Builds the menu bar and turns a chosen item into either a posted notification or a call to an
 * optional callback. install creates the actions and remembers those whose enabled state varies.
 * The setters only store their values and then run applyState, which works out the remembered
 * items' state again from everything stored. They can therefore be called before or after install,
 * in any order.
 */
#include "SorvelApp/Frame/SorvelMenuCommands.h"

#include "SorvelApp/Shared/Logic/NotificationCenter.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>

#include <string>

namespace sorvel {

namespace {

// The length is passed along because a string_view need not end in a null character.
QString text(std::string_view value) { return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())); }

}  // namespace

// Only a reference is kept, so the notification centre must outlive this object.
SorvelMenuCommands::SorvelMenuCommands(NotificationCenter& notifications, QObject* parent)
    : QObject(parent), notifications_(notifications) {}

// Call this once: goItems_ and itemGroup_ are appended to and not cleared first. The bar owns the
// menus, and each menu owns its actions, so later state changes need the bar alive.
void SorvelMenuCommands::install(QMenuBar* bar) {
    // File: the open command, then the platform's Settings and Quit.
    QMenu* file = bar->addMenu(QStringLiteral("File"));
    openFolder_ = file->addAction(QStringLiteral("Open Folder or Volume…"));
    openFolder_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    // Passing this as the context ends the connection when this object is destroyed, even if the
    // menu bar lives longer.
    connect(openFolder_, &QAction::triggered, this, [this] { notifications_.post(Notifications::RequestOpenPanel{}); });
    file->addSeparator();
    QAction* settings = file->addAction(QStringLiteral("Settings…"));
    settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // On macOS, Qt uses the role to move the item into the application menu; the Quit and About
    // roles work the same way.
    settings->setMenuRole(QAction::PreferencesRole);
    connect(settings, &QAction::triggered, this, [this] {
        // The callback is read when the item is chosen, so it may be set after install; while it
        // is empty the item does nothing.
        if (openSettings) openSettings();
    });
    file->addSeparator();
    QAction* quitItem = file->addAction(QStringLiteral("Quit Sorvel"));
    quitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quitItem->setMenuRole(QAction::QuitRole);
    connect(quitItem, &QAction::triggered, this, [this] {
        if (quit) quit();
    });

    QMenu* scan = bar->addMenu(QStringLiteral("Scan"));
    scanForTemporaryFiles_ = scan->addAction(QStringLiteral("Scan for Temporary Files"));
    scanForTemporaryFiles_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    connect(scanForTemporaryFiles_, &QAction::triggered, this, [this] {
        // Home first, then the scan.
        navigate(SorvelSection::overview);
        notifications_.post(Notifications::HomeScan{HomeScanCommand::start});
    });
    cancelScan_ = scan->addAction(QStringLiteral("Cancel Scan"));
    cancelScan_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period));
    // Unlike the start item, this posts no navigation first.
    connect(cancelScan_, &QAction::triggered, this,
            [this] { notifications_.post(Notifications::HomeScan{HomeScanCommand::cancel}); });

    QMenu* go = bar->addMenu(QStringLiteral("Go"));
    // Primary sections come before tool sections, and this joined order decides both the menu
    // order and the number keys.
    std::vector<SorvelSection> order(SorvelSections::primarySections.begin(), SorvelSections::primarySections.end());
    order.insert(order.end(), SorvelSections::toolSections.begin(), SorvelSections::toolSections.end());
    for (std::size_t offset = 0; offset < order.size(); ++offset) {
        const SorvelSection section = order[offset];
        QAction* item = go->addAction(text(SorvelSections::title(section)));
        // Offset 0 gives Ctrl+1 and offset 8 gives Ctrl+9. Offset 9 would land on the colon key,
        // the code after 9, so the digits cover at most nine sections.
        item->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + static_cast<int>(offset))));
        connect(item, &QAction::triggered, this, [this, section] { navigate(section); });
        goItems_.push_back(item);
    }

    QMenu* itemMenu = bar->addMenu(QStringLiteral("Item"));
    // An empty key list leaves the item without a shortcut. The action is captured by value
    // because the connection outlives this call.
    const auto add = [this, itemMenu](const char* title, ItemMenuAction action, QList<QKeySequence> keys) {
        QAction* item = itemMenu->addAction(QString::fromUtf8(title));
        item->setShortcuts(keys);
        connect(item, &QAction::triggered, this, [this, action] { postMenuAction(action); });
        return item;
    };
    // These four share one enabled flag through itemGroup_; the permanent delete is kept apart
    // because it has its own.
    itemGroup_.push_back(add("Reveal in Finder", ItemMenuAction::reveal, {QKeySequence(Qt::CTRL | Qt::Key_R)}));
    itemGroup_.push_back(add("Open", ItemMenuAction::open, {}));
    itemGroup_.push_back(add("Get Info", ItemMenuAction::getInfo, {QKeySequence(Qt::CTRL | Qt::Key_I)}));
    itemGroup_.push_back(add("Copy Path", ItemMenuAction::copyPath, {}));
    itemMenu->addSeparator();
    // The platform's own key for a permanent delete joins the Command-Delete of the original.
    deletePermanently_ = add("Delete Permanently…", ItemMenuAction::trash,
                             {QKeySequence(Qt::CTRL | Qt::Key_Backspace), QKeySequence(Qt::SHIFT | Qt::Key_Delete)});

    // Help: the support page and privacy policy (when this build has them), the acknowledgements, updates and
    // About; Linux applications keep the last two here, having no application menu.
    QMenu* help = bar->addMenu(QStringLiteral("Help"));
    support_ = help->addAction(QStringLiteral("Sorvel Support"));
    connect(support_, &QAction::triggered, this, [this] {
        if (openSupport) openSupport();
    });
    privacy_ = help->addAction(QStringLiteral("Privacy Policy"));
    connect(privacy_, &QAction::triggered, this, [this] {
        if (openPrivacy) openPrivacy();
    });
    help->addSeparator();
    QAction* acknowledgements = help->addAction(QStringLiteral("Acknowledgements"));
    connect(acknowledgements, &QAction::triggered, this, [this] {
        if (openAcknowledgements) openAcknowledgements();
    });
    help->addSeparator();
    checkForUpdates_ = help->addAction(QStringLiteral("Check for Updates…"));
    connect(checkForUpdates_, &QAction::triggered, this, [this] {
        if (checkForUpdates) checkForUpdates();
    });
    QAction* about = help->addAction(QStringLiteral("About Sorvel"));
    about->setMenuRole(QAction::AboutRole);
    connect(about, &QAction::triggered, this, [this] {
        if (showAbout) showAbout();
    });
    // menus_ serves the lookups by title, while screenMenus_ holds the menus that are turned off
    // as a whole during onboarding.
    menus_ = {file, scan, go, itemMenu, help};
    screenMenus_ = {scan, go, itemMenu};
    // Gives the new actions whatever state was set before they existed.
    applyState();
}

void SorvelMenuCommands::setState(const MenuCommandState& state) {
    state_ = state;
    applyState();
}

void SorvelMenuCommands::applyState() {
    // openFolder_ is the first action install creates, so null means there is nothing to update
    // yet; the stored values wait for install.
    if (openFolder_ == nullptr) return;
    const MenuCommandAvailability available = MenuCommandAvailability::of(state_);
    openFolder_->setEnabled(available.openFolder);
    scanForTemporaryFiles_->setEnabled(available.scanForTemporaryFiles);
    cancelScan_->setEnabled(available.cancelScan);
    for (QAction* item : goItems_) item->setEnabled(available.goItems);
    // Over the first-run guide the menus of the screens behind it are off as a whole: they neither open nor look
    // as if they could.
    for (QMenu* menu : screenMenus_) menu->menuAction()->setEnabled(!state_.onboardingShowing);
    for (QAction* item : itemGroup_) item->setEnabled(available.itemGroup);
    deletePermanently_->setEnabled(available.deletePermanently);
    // install creates all three of these Help items before it calls this, so one check covers
    // them.
    if (support_ != nullptr) {
        support_->setEnabled(helpLinks_.support);
        privacy_->setEnabled(helpLinks_.privacy);
        checkForUpdates_->setEnabled(canCheckForUpdates_);
    }
}

// An item without its link stays in the menu but is disabled.
void SorvelMenuCommands::setHelpLinks(bool support, bool privacy) {
    helpLinks_ = {support, privacy};
    applyState();
}

void SorvelMenuCommands::setCanCheckForUpdates(bool enabled) {
    canCheckForUpdates_ = enabled;
    applyState();
}

// The section travels as its raw string value, copied into the notification, so a receiver has to
// map it back to a section.
void SorvelMenuCommands::navigate(SorvelSection section) {
    notifications_.post(Notifications::Navigate{std::string(SorvelSections::rawValue(section))});
}

void SorvelMenuCommands::postMenuAction(ItemMenuAction action) {
    notifications_.post(Notifications::MenuAction{action});
}

// Looks only at the menus' direct items and needs the exact text, including the single "…"
// character. The first match in menu order wins; null means no match, or that install has not run.
QAction* SorvelMenuCommands::action(const QString& title) const {
    for (QMenu* menu : menus_) {
        for (QAction* item : menu->actions()) {
            if (item->text() == title) return item;
        }
    }
    return nullptr;
}

QMenu* SorvelMenuCommands::menu(const QString& title) const {
    for (QMenu* menu : menus_) {
        if (menu->title() == title) return menu;
    }
    return nullptr;
}

}  // namespace sorvel
