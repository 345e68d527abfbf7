#include "SorvelApp/DesignSystem/DialogSheet.h"

#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/Sheets.h"

#include <QtCore/QPointer>

#include <memory>

namespace sorvel::DialogSheet {

namespace {

// A window's dialog sheet, from just before the sheet begins until it has ended, kept on the window itself: a window
// destroyed with its sheet up takes the sheet along unended, and a window later made at its address starts free.
constexpr const char* dialogSheetKey = "_sorvel_dialogSheet";

void endSheet(const QPointer<SheetWindow>& sheet, const QPointer<QWidget>& parent, int returnCode) {
    if (!sheet || !parent) return;
    Sheets::end(sheet, returnCode);
}

void sheetDidEnd(const QPointer<QWidget>& parent, int returnCode,
                 const std::function<void(SorvelDialog::Answer)>& answered) {
    if (parent) parent->setProperty(dialogSheetKey, QVariant());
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

bool hasActive(const QWidget* window) { return window != nullptr && window->property(dialogSheetKey).isValid(); }

SorvelDialog* activeDialog(const QWidget* window) {
    if (window == nullptr) return nullptr;
    const auto* sheet = qobject_cast<SheetWindow*>(window->property(dialogSheetKey).value<QPointer<QObject>>().data());
    return sheet != nullptr ? qobject_cast<SorvelDialog*>(sheet->content()) : nullptr;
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

    parent->setProperty(dialogSheetKey, QVariant::fromValue(QPointer<QObject>()));
    SheetWindow* presented = Sheets::present(
        parent, dialog,
        [weakParent, answered = std::move(answered)](int code) { sheetDidEnd(weakParent, code, answered); }, maximum,
        SorvelDialog::cornerRadius);
    if (presented == nullptr) {
        parent->setProperty(dialogSheetKey, QVariant());
        return false;
    }
    *sheet = presented;
    parent->setProperty(dialogSheetKey, QVariant::fromValue(QPointer<QObject>(presented)));
    return true;
}

}  // namespace sorvel::DialogSheet
