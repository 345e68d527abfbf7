/*
 * Turns a confirmation described as plain data into a dialog and reports a yes through
 * `confirmed`. Without a parent widget it goes through DialogSheet; with one it opens its own
 * window-modal SheetWindow over that widget. That second path returns before the user has
 * answered, so follow-up work belongs in `confirmed`, not after the call.
 */
#include "SorvelApp/Relocation/RelocationDialogs.h"

#include "SorvelApp/DesignSystem/DialogSheet.h"
#include "SorvelApp/DesignSystem/SorvelDialog.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/Sheets.h"

#include <QtCore/QPointer>

#include <memory>

namespace sorvel {

bool presentRelocationDialog(const RelocationRecordRules::Dialog& dialog,
                             const std::vector<std::pair<std::string, std::string>>& items, QWidget* over,
                             std::function<void()> confirmed) {
    SorvelDialog::Configuration configuration{
        .title = qs(dialog.title),
        .summary = dialog.summary ? std::optional(qs(*dialog.summary)) : std::nullopt,
        .message = qs(dialog.message),
        .action = qs(dialog.action),
        .intent = dialog.destructive ? SorvelDialog::Intent::destructive : SorvelDialog::Intent::neutral,
    };
    for (const auto& [name, path] : items) configuration.items.push_back({.name = qs(name), .path = qs(path)});
    if (over == nullptr)
        return DialogSheet::present(std::move(configuration), [confirmed](SorvelDialog::Answer answer) {
            if (answer == SorvelDialog::Answer::confirm && confirmed) confirmed();
        });

    // Over a sheet: a window-modal dialog of its own, which the sheet cannot be closed under.
    if (DialogSheet::hasActive(over) || Sheets::attachedSheet(over) != nullptr) return false;
    const double maximum = Sheets::maximumHeight(over);
    // The button handlers are configured before the window exists, so they share a slot that is
    // filled once it is made. The QPointer turns null if the window is destroyed first.
    auto sheet = std::make_shared<QPointer<SheetWindow>>();
    configuration.maximumHeight = maximum;
    configuration.confirm = [sheet] { Sheets::end(*sheet, 1); };
    configuration.cancel = [sheet] { Sheets::end(*sheet, 0); };
    auto* content = new SorvelDialog(std::move(configuration));
    Environment::setReduceMotion(content, false);
    auto* window = new SheetWindow(over, content, maximum, SorvelDialog::cornerRadius);
    *sheet = window;
    // Code 1 comes from the confirm button; cancelling ends with 0 and just disposes of the
    // window. deleteLater() is needed because the window is still emitting this signal.
    QObject::connect(window, &QDialog::finished, window, [window, confirmed](int code) {
        window->deleteLater();
        if (code == 1 && confirmed) confirmed();
    });
    window->fitToContent();
    window->open();
    return true;
}

}  // namespace sorvel
