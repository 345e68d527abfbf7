/*
 * Lays out the bar once and then redraws it from whole Content values. The constructor creates the
 * widgets and wires the one button, and display() sets texts, visibility and the button's looks
 * from the value it is given. The two meet in action_: display() stores the action that goes with
 * the shown title, and a click hands that action to the owner's callback. The bar decides nothing
 * about an uninstall itself.
 */
#include "SorvelApp/Applications/UninstallActionBar.h"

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

UninstallActionBar::UninstallActionBar(CleanupEngine& cleanup, std::function<void(UninstallButton::Action)> act,
                                       std::function<void()> cancel, QWidget* parent)
    : View(parent), act_(std::move(act)) {
    setObjectName(QStringLiteral("uninstallBar"));
    warning_ =
        new Text(qs(ApplicationDetail::deletionWarning), {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true});
    // The cancel callback goes on to the progress view, and the bar keeps no copy. Stopping the
    // engine's run therefore does not pass through act_, unlike cancelling a quit, which is an
    // action of the button.
    progress_ = new AppUninstallProgressView(cleanup, AppUninstallProgressView::Cancels::engine, std::move(cancel));
    status_ = new Text({}, {.size = 11, .wraps = true});
    status_->setObjectName(QStringLiteral("uninstallStatus"));
    helperMessage_ = new Text({}, {.size = 10, .color = SorvelPalette::coralInk, .wraps = true});
    button_ = new SorvelButton({}, true);
    button_->setObjectName(QStringLiteral("uninstallButton"));
    // The action is read at the moment of the click, so this single connection serves whatever
    // display() chose last. The test for an empty callback matters because calling an empty
    // std::function throws.
    connect(button_, &QAbstractButton::clicked, this, [this] {
        if (act_) act_(action_);
    });
    Box* texts = VStack(Qt::AlignLeft, 4, {status_, helperMessage_});
    // The texts take the spare width, which keeps the button at the right edge and lets long
    // messages wrap beside it.
    texts->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    Box* row = HStack(Qt::AlignVCenter, 15, {texts, button_});
    row->padding(20);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(sorvelDivider());
    // The padded wrapper becomes the text's parent, and display() relies on that.
    layout->addWidget(padded(warning_, Edges{12, 20, 0, 20}));
    layout->addWidget(padded(progress_, Edges{0, 8, 0, 8}));
    layout->addWidget(fillWidth(row));
}

void UninstallActionBar::display(const Content& content) {
    // The wrapper is hidden, not the text, so its padding goes too and no empty strip stays
    // behind. If the warning were added to the layout directly, its parent would be the bar, and
    // this line would hide the whole bar.
    warning_->parentWidget()->setVisible(content.warning);
    progress_->parentWidget()->setVisible(content.progress);
    status_->setText(qs(content.status));
    status_->setColor(content.statusMuted ? SorvelPalette::inkMuted : SorvelPalette::ink);
    helperMessage_->setVisible(content.helperMessage.has_value());
    helperMessage_->setText(qs(content.helperMessage.value_or("")));
    // Title and action come from the same Content and are set in the same call, so a press does
    // what the button says.
    action_ = content.button.action;
    button_->setText(qs(content.button.title));
    // Cancelling a quit is the one action drawn as a secondary button.
    button_->setPrimary(content.button.action != UninstallButton::Action::cancelQuitting);
    button_->setEnabled(content.button.enabled);
    const bool carriesStatus = content.button.action == UninstallButton::Action::uninstall;
    // The status is repeated as a tooltip for the uninstall action only. For other actions the
    // empty string clears the tooltip left by an earlier display.
    button_->setToolTip(carriesStatus ? qs(content.status) : QString());
}

}  // namespace sorvel
