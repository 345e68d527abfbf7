// The scan session as Qt sees it: one changed signal per published member, emitted on every assignment,
// and the frame's view of the session. It only publishes; the session holds the logic.
#pragma once

#include "SorvelApp/Frame/FolderScanSession.h"
#include "platform/Published.h"

#include <memory>
#include <vector>

namespace sorvel {

class ScanSession;

class ScanSessionObject : public FolderScanSession {
    Q_OBJECT

public:
    // The session must outlive this object.
    explicit ScanSessionObject(ScanSession& session, QObject* parent = nullptr);
    ~ScanSessionObject() override;

    ScanSession& session() const { return session_; }

    // The frame's view.
    void startScan(const FileURL& folder) override;
    void cancelScan() override;
    bool isScanning() const override;
    std::optional<FileURL> lastScannedURL() const override;
    std::optional<std::string> errorMessage() const override;
    void clearErrorMessage() override;
    void clearPendingFocus() override;
    void setRequestedApplicationURL(const FileURL& application) override;
    bool exploreActive() const override;
    NodeID selection() const override;
    NodeID scanRootID() const override;
    std::size_t duplicateGroupCount() const override;

signals:
    void duplicatesChanged();
    void duplicateBusyChanged();
    void duplicateAnalysisStateChanged();
    void duplicateProgressChanged();
    void duplicateFilesCheckedChanged();
    void duplicateSkippedCountChanged();
    void comparesAfterScanChanged();
    void inventoryRevisionChanged();
    void exploreActiveChanged();
    void requestedApplicationURLChanged();
    void serviceMessageChanged();
    void historyChanged();
    void currentSummaryIDChanged();
    void storeChanged();
    void kindsChanged();
    void kindColorsChanged();
    void scanRootIDChanged();
    void treemapRootIDChanged();
    void selectionChanged();
    void highlightedKindsChanged();
    void sizeModeChanged();
    void isScanningChanged();
    void progressChanged();
    void errorMessageChanged();
    void unreadableCountChanged();
    void protectedSkipsChanged();
    void lastScannedURLChanged();

private:
    ScanSession& session_;
    std::vector<Subscription> subscriptions_;
};

}  // namespace sorvel
