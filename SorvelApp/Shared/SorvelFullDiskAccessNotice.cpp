/*
 * Builds the notice's row of symbol, sentence and two buttons, and shows or hides the whole box
 * from two inputs: the access status and a dismissed flag in the defaults. The buttons don't
 * change visibility themselves. Closing the notice writes the flag, and the binding on that key
 * leads to refresh(), which reads both inputs anew, so a flag changed elsewhere takes the same
 * path.
 */
#include "SorvelApp/Shared/SorvelFullDiskAccessNotice.h"

#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Shared/SorvelFullDiskAccess.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/UserDefaultBinding.h"
#include "platform/UserDefaults.h"

namespace sorvel {

// An unknown status keeps the notice away just as a granted one does: unknown with dismissed false
// gives false.
bool SorvelFullDiskAccessNotice::isPresented(FullDiskAccessStatus status, bool dismissed) {
    return status == FullDiskAccessStatus::notGranted && !dismissed;
}

SorvelFullDiskAccessNotice::SorvelFullDiskAccessNotice(SorvelFullDiskAccess& access, UserDefaults& defaults,
                                                       SorvelTelemetry& telemetry, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 0, parent), access_(access), defaults_(defaults), telemetry_(telemetry) {
    symbol_ = new SymbolView("lock.shield", 12, SorvelPalette::violet);
    Accessibility::setHidden(symbol_);
    message_ =
        new Text(QStringLiteral("Sorvel can\u2019t see some protected folders, so scan results may be incomplete."),
                 TextStyle{.size = 12, .wraps = true});

    auto* allow = new SorvelButton(QStringLiteral("Allow access"), false);
    // allow_ is still null when this lambda is made. It is read through `this` at the click, after
    // the assignment below.
    connect(allow, &QAbstractButton::clicked, this, [this] {
        telemetry_.trackFeatureAction(SorvelFeature::overview, TelemetryAction::accessSettings);
        openAccessSettings(access_, allow_);
    });
    allow_ = allow;

    auto* dismiss = new PlainButton(new SymbolView("xmark", 12, SorvelPalette::inkMuted));
    dismiss->setToolTip(QStringLiteral("Hide this notice. Full Disk Access stays available in Settings."));
    Accessibility::setLabel(dismiss, QStringLiteral("Hide Full Disk Access notice"));
    // Hiding is left to the binding on dismissedKey set up below, so the stored flag and what is
    // on screen can't disagree.
    connect(dismiss, &QAbstractButton::clicked, this, [this] { defaults_.set(dismissedKey, PropertyListValue(true)); });
    dismiss_ = dismiss;

    // The sentence takes the room the buttons leave (a flexible space would share it and wrap the
    // sentence early); at least 8 points stay between them.
    row_ = HStack(Qt::AlignVCenter, 12, {symbol_, message_});
    row_->addSpace(8);
    row_->add(allow_);
    row_->add(dismiss_);
    row_->padding(Edges::symmetric(14, 9));
    row_->background(SorvelPalette::card, Shape::rounded(12));
    row_->border(SorvelPalette::line, 1);
    add(row_);
    padding(Edges{.top = 8, .leading = 24, .bottom = 0, .trailing = 24});
    setAccessibleName(QStringLiteral("Full Disk Access is off"));

    Observe::changes(this, access_.status, [this] { refresh(); });
    UserDefaultBinding::bind(this, defaults_, std::string(dismissedKey),
                             [this](const UserDefaultBinding&) { refresh(); });
}

bool SorvelFullDiskAccessNotice::dismissed() const { return defaults_.boolForKey(dismissedKey); }

void SorvelFullDiskAccessNotice::refresh() {
    const bool presented = isPresented(access_.status.get(), dismissed());
    // A widget without a parent is a window, so setVisible(true) here would open the notice on its
    // own on the desktop. An earlier refresh may have hidden it explicitly, and Qt keeps such a
    // child hidden when its parent appears; clearing the attribute lifts that.
    if (presented && isWindow()) {
        // Not placed yet: the layout that adopts it shows it, as it would any other child.
        setAttribute(Qt::WA_WState_ExplicitShowHide, false);
        return;
    }
    setVisible(presented);
}

}  // namespace sorvel
