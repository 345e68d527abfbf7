/*
 * Turns assignments to the scan session's published members into Qt signals, and serves the frame
 * by reading the same members. The constructor subscribes to the members through relay(); those
 * the frame can read also emit its general changed() signal. Commands travel the other way: they
 * call the session or assign one of its members, and an assignment made there comes back as a
 * signal. The object keeps nothing but the reference to the session and the subscriptions, so a
 * getter gives the session's value at the moment of the call.
 */
#include "SorvelApp/Session/ScanSessionObject.h"

#include "SorvelApp/Session/ScanSession.h"

namespace sorvel {

namespace {

// Every assignment of the member emits its own signal and the frame's one.
template <class T>
Subscription relay(Published<T>& member, ScanSessionObject* object, void (ScanSessionObject::*signal)(),
                   bool frameSees) {
    // The callback holds a plain pointer to the object, so the returned Subscription must be kept
    // by that object and for no longer than it lives.
    return member.observeChanges([object, signal, frameSees](const T&) {
        // The member's own signal goes out before the frame's. Assigning selection emits
        // selectionChanged() and then changed(), while assigning sizeMode emits sizeModeChanged()
        // alone.
        emit(object->*signal)();
        if (frameSees) emit object->changed();
    });
}

}  // namespace

// The last argument of relay() is true just for the members that a getter of FolderScanSession
// reads here. A new getter for the frame needs its member switched to true as well, or the frame
// is not told when the value changes.
ScanSessionObject::ScanSessionObject(ScanSession& session, QObject* parent)
    : FolderScanSession(parent), session_(session) {
    auto& s = session_;
    // The frame sees this one through duplicateGroupCount(), which reads the size of the list.
    subscriptions_.push_back(relay(s.duplicates, this, &ScanSessionObject::duplicatesChanged, true));
    subscriptions_.push_back(relay(s.duplicateBusy, this, &ScanSessionObject::duplicateBusyChanged, false));
    subscriptions_.push_back(
        relay(s.duplicateAnalysisState, this, &ScanSessionObject::duplicateAnalysisStateChanged, false));
    subscriptions_.push_back(relay(s.duplicateProgress, this, &ScanSessionObject::duplicateProgressChanged, false));
    subscriptions_.push_back(
        relay(s.duplicateFilesChecked, this, &ScanSessionObject::duplicateFilesCheckedChanged, false));
    subscriptions_.push_back(
        relay(s.duplicateSkippedCount, this, &ScanSessionObject::duplicateSkippedCountChanged, false));
    subscriptions_.push_back(relay(s.comparesAfterScan, this, &ScanSessionObject::comparesAfterScanChanged, false));
    subscriptions_.push_back(relay(s.inventoryRevision, this, &ScanSessionObject::inventoryRevisionChanged, false));
    subscriptions_.push_back(relay(s.exploreActive, this, &ScanSessionObject::exploreActiveChanged, true));
    // The frame sets this member through setRequestedApplicationURL() but has no getter for it, so
    // changed() is not emitted.
    subscriptions_.push_back(
        relay(s.requestedApplicationURL, this, &ScanSessionObject::requestedApplicationURLChanged, false));
    subscriptions_.push_back(relay(s.serviceMessage, this, &ScanSessionObject::serviceMessageChanged, false));
    subscriptions_.push_back(relay(s.history, this, &ScanSessionObject::historyChanged, false));
    subscriptions_.push_back(relay(s.currentSummaryID, this, &ScanSessionObject::currentSummaryIDChanged, false));
    subscriptions_.push_back(relay(s.store, this, &ScanSessionObject::storeChanged, false));
    subscriptions_.push_back(relay(s.kinds, this, &ScanSessionObject::kindsChanged, false));
    subscriptions_.push_back(relay(s.kindColors, this, &ScanSessionObject::kindColorsChanged, false));
    subscriptions_.push_back(relay(s.scanRootID, this, &ScanSessionObject::scanRootIDChanged, true));
    subscriptions_.push_back(relay(s.treemapRootID, this, &ScanSessionObject::treemapRootIDChanged, false));
    subscriptions_.push_back(relay(s.selection, this, &ScanSessionObject::selectionChanged, true));
    subscriptions_.push_back(relay(s.highlightedKinds, this, &ScanSessionObject::highlightedKindsChanged, false));
    subscriptions_.push_back(relay(s.sizeMode, this, &ScanSessionObject::sizeModeChanged, false));
    subscriptions_.push_back(relay(s.isScanning, this, &ScanSessionObject::isScanningChanged, true));
    subscriptions_.push_back(relay(s.progress, this, &ScanSessionObject::progressChanged, false));
    subscriptions_.push_back(relay(s.errorMessage, this, &ScanSessionObject::errorMessageChanged, true));
    subscriptions_.push_back(relay(s.unreadableCount, this, &ScanSessionObject::unreadableCountChanged, false));
    subscriptions_.push_back(relay(s.protectedSkips, this, &ScanSessionObject::protectedSkipsChanged, false));
    subscriptions_.push_back(relay(s.lastScannedURL, this, &ScanSessionObject::lastScannedURLChanged, true));
}

// The subscriptions are a member of this class, so they go before the FolderScanSession base whose
// changed() their callbacks emit.
ScanSessionObject::~ScanSessionObject() = default;

void ScanSessionObject::startScan(const FileURL& folder) { session_.startScan(folder); }
void ScanSessionObject::cancelScan() { session_.cancelScan(); }
bool ScanSessionObject::isScanning() const { return session_.isScanning.get(); }
std::optional<FileURL> ScanSessionObject::lastScannedURL() const { return session_.lastScannedURL.get(); }
std::optional<std::string> ScanSessionObject::errorMessage() const { return session_.errorMessage.get(); }
// This is an assignment like the others, so it emits errorMessageChanged() and changed() even when
// there was no message to clear.
void ScanSessionObject::clearErrorMessage() { session_.errorMessage = std::nullopt; }
void ScanSessionObject::clearPendingFocus() { session_.clearPendingFocus(); }
void ScanSessionObject::setRequestedApplicationURL(const FileURL& application) {
    session_.requestedApplicationURL = application;
}
bool ScanSessionObject::exploreActive() const { return session_.exploreActive.get(); }
NodeID ScanSessionObject::selection() const { return session_.selection.get(); }
NodeID ScanSessionObject::scanRootID() const { return session_.scanRootID.get(); }
// Counts groups, not files: two files with the same contents make one group.
std::size_t ScanSessionObject::duplicateGroupCount() const { return session_.duplicates->size(); }

}  // namespace sorvel
