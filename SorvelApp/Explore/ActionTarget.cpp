/*
 * Turns a node of the scan tree into menu items and carries out the one chosen. A click builds a
 * short-lived target from copies of the services, node and URL, and perform passes the action to
 * its method. Opening, revealing and copying work on the URL, while info and zooming pass on the
 * node's ID. Deletion goes in stages: a sheet is prepared and shown, and its confirmation leads to
 * a deletion against the same tree the question was about.
 */
#include "SorvelApp/Explore/ActionTarget.h"
#include "SorvelApp/Explore/Logic/ExploreTelemetry.h"

#include "SorvelApp/Shared/DesktopOpening.h"
#include "SorvelApp/DesignSystem/DialogSheet.h"
#include "SorvelApp/DesignSystem/SorvelDialog.h"
#include "SorvelApp/Session/Logic/ScanNavigation.h"
#include "SorvelApp/Session/Logic/ScanSession.h"
#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "SorvelApp/Shared/RevealInFileManager.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "model/NodeStore.h"

#include <QtCore/QCoreApplication>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QMenu>

namespace sorvel {

ActionTarget::ActionTarget(const ExploreServices& services, NodeID nodeID, FileURL url, QObject* parent)
    : QObject(parent), services_(services), nodeID_(nodeID), url_(std::move(url)) {}

void ActionTarget::fillMenu(QMenu& menu, NodeID nodeID, const ExploreServices& services) {
    menu.clear();
    // Clearing a menu removes its actions but not other child objects, so the earlier target is
    // deleted here, and the menu never holds more than one.
    for (ActionTarget* previous : menu.findChildren<ActionTarget*>(QString(), Qt::FindDirectChildrenOnly))
        delete previous;
    const auto entries = ExploreItemActions::menuEntries(services.session, nodeID);
    // Without entries the menu stays empty and gets no target, and the store is not asked for a
    // URL.
    if (entries.empty()) return;
    const FileURL url = services.session.store.get()->url(nodeID);
    // Owned by the menu through its parent. The clicks don't use it; they build their own from the
    // captured values.
    new ActionTarget(services, nodeID, url, &menu);
    for (const ItemMenuEntry& entry : entries) {
        if (entry.separator) {
            menu.addSeparator();
            continue;
        }
        QAction* item = menu.addAction(QString::fromStdString(entry.title));
        if (entry.action) {
            const ItemAction action = *entry.action;
            // Queued, so the menu closes before a sheet opens; and carried out by the application, not the menu,
            // which may be deleted as soon as it hides.
            QObject* application = QCoreApplication::instance();
            QObject::connect(item, &QAction::triggered, application, [application, services, nodeID, url, action] {
                QMetaObject::invokeMethod(
                    application,
                    [services, nodeID, url, action] { ActionTarget(services, nodeID, url).perform(action); },
                    Qt::QueuedConnection);
            });
        } else {
            item->setEnabled(false);
        }
    }
}

void ActionTarget::perform(ItemAction action) {
    switch (action) {
    case ItemAction::open: return open();
    case ItemAction::reveal: return reveal();
    case ItemAction::getInfo: return getInfo();
    case ItemAction::copyPath: return copyPath();
    case ItemAction::zoomIn: return zoomIn();
    case ItemAction::moveToTrash: return moveToTrash();
    }
}

void ActionTarget::open() {
    // Recorded before the attempt, so it counts requests, not successes; deletion is recorded only
    // once it has succeeded.
    trackExploreAction(services_.telemetry, TelemetryAction::open);
    DesktopOpening::openItem(url_, nullptr);
}

void ActionTarget::reveal() {
    trackExploreAction(services_.telemetry, TelemetryAction::reveal);
    // The answer may come after this target is gone: the application waits for it.
    revealInFileManager(url_, QCoreApplication::instance());
}

void ActionTarget::copyPath() {
    trackExploreAction(services_.telemetry, TelemetryAction::copyPath);
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        // The path is held as bytes, so it is decoded in the system's local encoding, with its
        // length passed explicitly.
        clipboard->setText(QString::fromLocal8Bit(url_.path.data(), static_cast<qsizetype>(url_.path.size())));
    }
}

void ActionTarget::getInfo() { services_.notifications.post(Notifications::ShowGetInfo{nodeID_}); }

void ActionTarget::zoomIn() { services_.navigation.zoom(nodeID_); }

void ActionTarget::moveToTrash() {
    const auto sheet = ExploreItemActions::confirmation(services_, nodeID_, url_);
    if (!sheet) return;
    // Holds on to the tree of this moment: a node ID has meaning only within its own tree, and the
    // session may have another by the time the user answers.
    const std::shared_ptr<NodeStore> store = services_.session.store.get();
    // Such a sheet only tells the user something, so closing it runs an empty callback and never
    // reaches the deletion.
    if (sheet->intent == DeleteConfirmationSheet::Intent::information) {
        presentDeleteConfirmation(*sheet, [] {});
        return;
    }
    // The sheet's completion keeps what the question was about until it has run.
    presentDeleteConfirmation(*sheet, [services = services_, store, nodeID = nodeID_, url = url_] {
        // Built anew from the captured copies, because the target that asked is often a temporary
        // from a menu click and gone by now.
        ActionTarget(services, nodeID, url).deleteConfirmed(store);
    });
}

void ActionTarget::deleteConfirmed(const std::shared_ptr<NodeStore>& store) {
    // False means that nothing counts as deleted, so nothing is recorded either.
    if (!ExploreItemActions::deleteConfirmed(services_, store, nodeID_, url_)) return;
    trackExploreAction(services_.telemetry, TelemetryAction::cleanSelection,
                       {{"selected_count", SorvelTelemetryProperty::number(1)}});
}

void presentDeleteConfirmation(const DeleteConfirmationSheet& sheet, std::function<void()> onConfirm) {
    std::vector<SorvelDialog::Item> items;
    for (const auto& item : sheet.items) {
        SorvelDialog::Item row;
        row.name = QString::fromStdString(item.name);
        // An item without a path keeps the row's default one.
        if (item.path) row.path = QString::fromStdString(*item.path);
        items.push_back(row);
    }
    // A missing summary is passed on as missing, not as an empty line.
    const std::optional<QString> summary =
        sheet.summary ? std::optional(QString::fromStdString(*sheet.summary)) : std::nullopt;
    DialogSheet::present(QString::fromStdString(sheet.title), summary, QString::fromStdString(sheet.message), items,
                         QString::fromStdString(sheet.action),
                         sheet.intent == DeleteConfirmationSheet::Intent::destructive
                             ? SorvelDialog::Intent::destructive
                             : SorvelDialog::Intent::information,
                         std::move(onConfirm));
}

}  // namespace sorvel
