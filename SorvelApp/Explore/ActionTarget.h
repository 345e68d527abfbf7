// The actions on one node of the scan tree, as menu items and commands: open, reveal, get info, copy
// the path, look inside and permanent deletion through the cleanup engine after a confirmation.
#pragma once

#include <QtCore/QObject>

#include <memory>

#include "SorvelApp/Explore/Logic/ExploreItemActions.h"
#include "SorvelApp/Explore/Logic/ExploreServices.h"
#include "model/NodeID.h"
#include "platform/FileURL.h"

class QMenu;

namespace sorvel {

class NodeStore;

class ActionTarget : public QObject {
    Q_OBJECT

public:
    ActionTarget(const ExploreServices& services, NodeID nodeID, FileURL url, QObject* parent = nullptr);

    // Empties the menu and, when the node exists, fills it with the node's actions; the menu owns
    // the target it makes (filling it again replaces it).
    static void fillMenu(QMenu& menu, NodeID nodeID, const ExploreServices& services);

    NodeID nodeID() const { return nodeID_; }
    const FileURL& url() const { return url_; }

    void perform(ItemAction action);
    void open();
    // Shows the item in the file manager, else opens its folder.
    void reveal();
    void copyPath();
    void getInfo();
    void zoomIn();
    // "Delete Permanently…": nothing goes to a trash, despite the name. Asks first; nothing while a scan or a
    // cleanup runs.
    void moveToTrash();
    // The confirmed deletion, checked again against the tree the question was asked about.
    void deleteConfirmed(const std::shared_ptr<NodeStore>& store);

private:
    ExploreServices services_;
    NodeID nodeID_;
    FileURL url_;
};

// Presents a delete confirmation as a sheet of the window the user works in (nothing when none can
// take it); onConfirm runs once the sheet was confirmed.
void presentDeleteConfirmation(const DeleteConfirmationSheet& sheet, std::function<void()> onConfirm);

}  // namespace sorvel
