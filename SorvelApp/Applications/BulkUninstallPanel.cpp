/*
 * Builds all the panel's widgets once in the constructor, then changes their text, visibility and
 * enabled state from the Content passed to display. Clicks leave through the callbacks in Actions.
 * The panel keeps no selection or batch state of its own, so its owner has to call display again
 * after each change. The running part and the controls trade places: display shows exactly one of
 * them.
 */
#include "SorvelApp/Applications/BulkUninstallPanel.h"

#include "SorvelApp/Applications/AdministratorCard.h"
#include "SorvelApp/Applications/Logic/ApplicationDetailPresentation.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelDivider.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Uninstall/AppUninstallProgressView.h"

#include <QtWidgets/QVBoxLayout>

namespace sorvel {

BulkUninstallPanel::BulkUninstallPanel(CleanupEngine& cleanup, Actions actions, QWidget* parent)
    : View(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("bulkPanel"));
    auto* warning =
        new Text(qs(ApplicationDetail::bulkWarning), {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true});
    progressLine_ = new Text({}, {.size = 12, .weight = FontWeight::medium});
    progressLine_->setObjectName(QStringLiteral("bulkProgressLine"));
    // Each callback is tested before it is called, because calling an empty std::function throws;
    // an action left unset makes its button do nothing.
    progress_ = new AppUninstallProgressView(cleanup, AppUninstallProgressView::Cancels::batch, [this] {
        if (actions_.cancel) actions_.cancel();
    });
    running_ = VStack(Qt::AlignLeft, 10, {progressLine_, fillWidth(progress_)});

    card_ = new AdministratorCard;
    status_ = new Text({}, {.size = 12, .weight = FontWeight::medium});
    status_->setObjectName(QStringLiteral("bulkStatus"));
    clear_ = new SorvelButton(QStringLiteral("Clear selection"), false);
    connect(clear_, &QAbstractButton::clicked, this, [this] {
        if (actions_.clear) actions_.clear();
    });
    // The title stays empty until display sets it, and nothing in the constructor hides either
    // part, so display has to run before the panel is first seen.
    uninstall_ = new SorvelButton({}, true);
    uninstall_->setObjectName(QStringLiteral("bulkUninstall"));
    connect(uninstall_, &QAbstractButton::clicked, this, [this] {
        if (actions_.uninstall) actions_.uninstall();
    });
    attention_ =
        new Text(qs(ApplicationDetail::bulkAttention), {.size = 11, .color = SorvelPalette::coralInk, .wraps = true});
    controls_ = VStack(Qt::AlignLeft, 10,
                       {fillWidth(card_),
                        fillWidth(HStack(Qt::AlignVCenter, 10, {status_, Spacer{}, clear_, uninstall_})), attention_});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    layout->addWidget(sorvelDivider());
    layout->addWidget(warning);
    layout->addWidget(running_);
    layout->addWidget(controls_);
}

void BulkUninstallPanel::display(const Content& content) {
    // The presence of progressLine alone decides which part shows; an empty string still counts as
    // a running batch.
    running_->setVisible(content.progressLine.has_value());
    controls_->setVisible(!content.progressLine);
    progressLine_->setText(qs(content.progressLine.value_or("")));
    progress_->setCancellationRequested(content.cancellationRequested);
    card_->setVisible(content.administrator.has_value());
    // Reading an empty optional is undefined, so the card is updated only when there is a status;
    // while hidden it keeps the last one.
    if (content.administrator) card_->display(*content.administrator);
    status_->setText(qs(content.status));
    clear_->setEnabled(content.clearEnabled);
    uninstall_->setText(qs(content.buttonTitle));
    uninstall_->setEnabled(content.buttonEnabled);
    // This line sits inside the controls, so it stays hidden during a batch even when attention is
    // true.
    attention_->setVisible(content.attention);
}

}  // namespace sorvel
