// The folder-scan session as the frame sees it: the launch scan and the open panel start scans through
// it, the status bar and the menus read its published state. The application's scan session implements it.
#pragma once

#include "model/NodeID.h"
#include "platform/FileURL.h"

#include <QtCore/QObject>

#include <cstddef>
#include <optional>
#include <string>

namespace sorvel {

class FolderScanSession : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts a folder scan of the folder and returns at once; refused silently while a file operation
    // holds the one-operation lock.
    virtual void startScan(const FileURL& folder) = 0;
    virtual void cancelScan() = 0;

    virtual bool isScanning() const = 0;
    // The folder of the last folder scan; none before any.
    virtual std::optional<FileURL> lastScannedURL() const = 0;
    // The user's text of a folder scan that failed, until the shell's dialog clears it.
    virtual std::optional<std::string> errorMessage() const = 0;
    virtual void clearErrorMessage() = 0;
    // A new scan does not try to restore a focused item.
    virtual void clearPendingFocus() = 0;
    // The application bundle the Applications screen is asked to show.
    virtual void setRequestedApplicationURL(const FileURL& application) = 0;

    // The Files screen is the active one, its selected node, the node of the scanned folder.
    virtual bool exploreActive() const = 0;
    virtual NodeID selection() const = 0;
    virtual NodeID scanRootID() const = 0;
    // Groups in the duplicates list (the sidebar's badge).
    virtual std::size_t duplicateGroupCount() const = 0;

signals:
    // Any of the published values above changed.
    void changed();
};

}  // namespace sorvel
