#include "SorvelApp/DesignSystem/DialogSheet.h"

#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/Sheets.h"

#include <QtCore/QPointer>

#include <map>
#include <memory>

namespace sorvel::DialogSheet {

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

void sheetDidEnd(const QWidget* parentIdentity, int returnCode,
                 const std::function<void(SorvelDialog::Answer)>& answered) {
    activeSheets().erase(parentIdentity);
    if (!answered) return;
    if (returnCode == 1) {
        answered(SorvelDialog::Answer::confirm);
    } else if (returnCode == 2) {
        answered(SorvelDialog::Answer::alternative);
    } else {
        answered(SorvelDialog::Answer::cancel);
    }
}

}  // namespace

bool hasActive(const QWidget* window) { return activeSheets().count(window) != 0; }

SorvelDialog* activeDialog(const QWidget* window) {
    const auto found = activeSheets().find(window);
    if (found == activeSheets().end() || !found->second) return nullptr;
    return qobject_cast<SorvelDialog*>(found->second->content());
}

void present(const QString& title, const std::optional<QString>& summary, const QString& message,
             const std::vector<SorvelDialog::Item>& items, const QString& action, SorvelDialog::Intent intent,
             std::function<void()> onConfirm) {
    present(
        SorvelDialog::Configuration{
            .title = title,
            .summary = summary,
            .message = message,
            .items = items,
            .action = action,
            .intent = intent,
        },
        [onConfirm = std::move(onConfirm)](SorvelDialog::Answer answer) {
            if (answer == SorvelDialog::Answer::confirm && onConfirm) onConfirm();
        });
}

bool present(SorvelDialog::Configuration configuration, std::function<void(SorvelDialog::Answer)> answered) {
    QWidget* parent = Sheets::parentWindowCandidate();
    if (parent == nullptr || !Sheets::canPresent(parent)) return false;
    if (hasActive(parent)) return false;

    const double maximum = Sheets::maximumHeight(parent);
    auto sheet = std::make_shared<QPointer<SheetWindow>>();
    const QPointer<QWidget> weakParent(parent);
    configuration.initiallyExpanded = false;
    configuration.maximumHeight = maximum;
    // A sheet stays within its window: the menu-bar panel is narrower than a dialog.
    configuration.maximumWidth = SorvelDialog::widthWithin(parent->width());
    configuration.confirm = [sheet, weakParent] { endSheet(*sheet, weakParent, 1); };
    configuration.cancel = [sheet, weakParent] { endSheet(*sheet, weakParent, 0); };
    if (configuration.alternativeTitle) {
        configuration.alternative = [sheet, weakParent] { endSheet(*sheet, weakParent, 2); };
    }
    auto* dialog = new SorvelDialog(std::move(configuration));
    // A dialog's window has no reduced-motion preference of its own: only the system's applies.
    Environment::setReduceMotion(dialog, false);

    const QWidget* identity = parent;
    activeSheets()[identity] = nullptr;
    SheetWindow* presented = Sheets::present(
        parent, dialog, [identity, answered = std::move(answered)](int code) { sheetDidEnd(identity, code, answered); },
        maximum, SorvelDialog::cornerRadius);
    if (presented == nullptr) {
        activeSheets().erase(identity);
        return false;
    }
    *sheet = presented;
    activeSheets()[identity] = presented;
    return true;
}

}  // namespace sorvel::DialogSheet
