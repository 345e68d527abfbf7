// A SorvelDialog as a sheet of the window the user works in, one per window.
#pragma once

#include "SorvelApp/DesignSystem/SorvelDialog.h"

#include <functional>
#include <optional>
#include <vector>

namespace sorvel::DialogSheet {

// Presents a dialog as a sheet of the window the user works in; does nothing at all when no window can take it
// (none, one that is a sheet or carries one, or one already showing a dialog). onConfirm runs after a confirmed
// sheet has ended.
void present(const QString& title, const std::optional<QString>& summary, const QString& message,
             const std::vector<SorvelDialog::Item>& items, const QString& action, SorvelDialog::Intent intent,
             std::function<void()> onConfirm);
// The same for a dialog made from `configuration` (its texts and intent; the sheet supplies the answers and the
// height limit); `answered` runs once after the sheet has ended. False when nothing shows.
bool present(SorvelDialog::Configuration configuration, std::function<void(SorvelDialog::Answer)> answered);
// The window a dialog sheet is attached to, for each window showing one.
bool hasActive(const QWidget* window);
SorvelDialog* activeDialog(const QWidget* window);

}  // namespace sorvel::DialogSheet
