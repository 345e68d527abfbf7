/*
 * Draws its row from two sources: the engine's published values and a cancellation flag set by the
 * host. A change in either runs refresh(), which writes the status text and lets progressControl
 * choose between the button and the stopping text. A click only calls the host's callback; the row
 * itself changes when one of the sources does.
 */
#include "SorvelApp/Uninstall/AppUninstallProgressView.h"

#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSpinner.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Uninstall/Logic/BulkUninstallPresentation.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"

#include <QtWidgets/QVBoxLayout>

namespace sorvel {

AppUninstallProgressView::AppUninstallProgressView(CleanupEngine& cleanup, Cancels cancels,
                                                   std::function<void()> cancel, QWidget* parent)
    : View(parent), cleanup_(cleanup), cancels_(cancels), cancelAction_(std::move(cancel)) {
    setObjectName(QStringLiteral("uninstallProgress"));
    auto* spinner = new SorvelSpinner(12, SorvelPalette::violet);
    Accessibility::setHidden(spinner);
    status_ = new Text({}, {.size = 11, .wraps = true});
    cancel_ = new SorvelButton(qs(BulkUninstallPresentation::cancelUninstall), false);
    connect(cancel_, &QAbstractButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a host without a cancel action gets a button
        // that does nothing.
        if (cancelAction_) cancelAction_();
    });
    stopping_ = new Text(qs(BulkUninstallPresentation::stopping), {.size = 11});
    Box* row = HStack(Qt::AlignVCenter, 12, {spinner, status_, Spacer{}, stopping_, cancel_});
    row->padding(12);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row);

    Observe::changes(this, cleanup_.busy, cleanup_.progress, cleanup_.cancellationRequested, cleanup_.waitingForSystem,
                     cleanup_.externalLabel, cleanup_.fileActivity, cleanup_.currentLocation, [this] { refresh(); });
    refresh();
}

void AppUninstallProgressView::setCancellationRequested(bool requested) {
    cancellationRequested_ = requested;
    refresh();
}

void AppUninstallProgressView::refresh() {
    status_->setText(qs(cleanup_.statusText()));
    // The flag passed is the host's, not the engine's value of the same name. For a batch the
    // button is enabled whatever canCancel() returns; for an engine run with canCancel() false it
    // stays visible but disabled.
    const auto control = BulkUninstallPresentation::progressControl(cancels_ == Cancels::batch, cancellationRequested_,
                                                                    cleanup_.canCancel());
    stopping_->setVisible(control.stopping);
    cancel_->setVisible(!control.stopping);
    cancel_->setEnabled(control.cancelEnabled);
}

}  // namespace sorvel
