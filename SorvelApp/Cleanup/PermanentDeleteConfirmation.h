// The confirmation asked before items are permanently deleted: for one scan-tree item (or the refusal that
// it cannot be deleted) and the shared one for several items, each shown as a dialog sheet of the window
// the user works in, at most one per window.
#pragma once

#include "SorvelApp/DesignSystem/SorvelDialog.h"
#include "SorvelScanner/ReviewedDeletion/TrashConfirmation.h"
#include "platform/FileURL.h"

#include <QtCore/QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {

namespace PermanentDeleteConfirmation {

// What the dialog shows and offers.
struct Content {
    QString title;
    std::optional<QString> summary;
    QString message;
    std::vector<SorvelDialog::Item> items;
    QString action;
    SorvelDialog::Intent intent = SorvelDialog::Intent::destructive;
    // Confirming deletes; false for a refusal, whose "OK" only closes the sheet.
    bool deletes = true;
};

// One item at `url`: the confirmation, listing that item, or the refusal with its reason.
Content single(const TrashConfirmation& decision, const FileURL& url);

// Several named items of a known total size, matched to `urls` by position (names beyond the URLs have no
// path). `detail`, even an empty one, follows the warning after a blank line. None without names.
std::optional<Content> batch(const std::vector<std::string>& names, std::int64_t totalBytes,
                             const std::vector<FileURL>& urls, const std::optional<std::string>& detail,
                             const QString& action);

// Shows the dialog as a sheet; does nothing when no window can take one or the window already shows one.
// `onConfirm` runs once, after the sheet has ended, only when the user confirmed a deletion.
void present(const Content& content, std::function<void()> onConfirm);

// The two confirmations of the item actions, shown at once.
void presentSingle(const TrashConfirmation& decision, const FileURL& url, std::function<void()> onConfirm);
void presentDeleteConfirmationSheet(const std::vector<std::string>& names, std::int64_t totalBytes,
                                    const std::vector<FileURL>& urls, const std::optional<std::string>& detail,
                                    const QString& action, std::function<void()> onConfirm);

}  // namespace PermanentDeleteConfirmation

}  // namespace sorvel
