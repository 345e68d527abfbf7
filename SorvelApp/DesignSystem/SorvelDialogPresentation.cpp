// SorvelDialog::presentSheet: the dialog as a sheet of the window the user works in, one per window.
#include "SorvelApp/DesignSystem/SorvelDialog.h"

#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/Sheets.h"

#include <QtCore/QPointer>

#include <map>
#include <memory>

namespace sorvel {

namespace {

// Parent window → its dialog sheet, from just before the sheet begins until it has ended.
std::map<const QWidget*, QPointer<SheetWindow>>& activeSheets() {
    static std::map<const QWidget*, QPointer<SheetWindow>> sheets;
    return sheets;
}

void endSheet(const QPointer<SheetWindow>& sheet, const QPointer<QWidget>& parent, int returnCode) {
    if (!sheet || !parent) return;
    Sheets::end(sheet, returnCode);
}

void sheetDidEnd(const QWidget* parentIdentity, int returnCode, const std::function<void()>& action) {
    activeSheets().erase(parentIdentity);
    if (returnCode == 1 && action) action();
}

}  // namespace

bool SorvelDialog::hasActiveSheet(const QWidget* window) { return activeSheets().count(window) != 0; }

SorvelDialog* SorvelDialog::activeDialog(const QWidget* window) {
    const auto found = activeSheets().find(window);
    if (found == activeSheets().end() || !found->second) return nullptr;
    return qobject_cast<SorvelDialog*>(found->second->content());
}

void SorvelDialog::presentSheet(const QString& title, const std::optional<QString>& summary, const QString& message,
                                const std::vector<Item>& items, const QString& action, Intent intent,
                                std::function<void()> onConfirm) {
    QWidget* parent = Sheets::parentWindowCandidate();
    if (parent == nullptr || !Sheets::canPresent(parent)) return;
    if (hasActiveSheet(parent)) return;

    const double maximum = Sheets::maximumHeight(parent);
    auto sheet = std::make_shared<QPointer<SheetWindow>>();
    const QPointer<QWidget> weakParent(parent);
    Configuration configuration{
        .title = title,
        .summary = summary,
        .message = message,
        .items = items,
        .action = action,
        .intent = intent,
        .cancelTitle = QStringLiteral("Cancel"),
        .initiallyExpanded = false,
        .maximumHeight = maximum,
        .confirm = [sheet, weakParent] { endSheet(*sheet, weakParent, 1); },
        .cancel = [sheet, weakParent] { endSheet(*sheet, weakParent, 0); },
    };
    auto* dialog = new SorvelDialog(std::move(configuration));
    // A dialog's window has no reduced-motion preference of its own: only the system's applies.
    Environment::setReduceMotion(dialog, false);

    const QWidget* identity = parent;
    activeSheets()[identity] = nullptr;
    SheetWindow* presented = Sheets::present(
        parent, dialog,
        [identity, onConfirm = std::move(onConfirm)](int code) { sheetDidEnd(identity, code, onConfirm); }, maximum,
        SorvelDialog::cornerRadius);
    if (presented == nullptr) {
        activeSheets().erase(identity);
        return;
    }
    *sheet = presented;
    activeSheets()[identity] = presented;
}

}  // namespace sorvel
