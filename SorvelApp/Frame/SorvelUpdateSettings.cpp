/*
 * Builds a column of two control rows and a status line, and keeps it in step with the updater.
 * Input goes out two ways: the button runs the callback handed in, and the switch writes straight
 * to the updater. State comes back one way, through refresh(), which reads the updater's observed
 * values and sets the controls from them.
 */
#include "SorvelUpdateSettings.h"

#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/DesignSystem/SorvelSwitchToggle.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Updates/SorvelUpdater.h"

namespace sorvel {

SorvelUpdateSettings::SorvelUpdateSettings(SorvelUpdater& updates, const std::string& version,
                                           std::function<void()> checkForUpdates, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 12, parent), updates_(updates) {
    padding(Edges::symmetric(20, 17));

    auto* versionRow = new Box(Axis::horizontal, Qt::AlignVCenter, 8);
    versionRow->add(new Text(QStringLiteral("Sorvel ") + QString::fromStdString(version)));
    versionRow->addSpacer();
    check_ = new SorvelButton(QStringLiteral("Check for Updates…"), false);
    // The connection owns the callback from here on; with an empty one a click does nothing.
    connect(check_, &QAbstractButton::clicked, this, [checkForUpdates = std::move(checkForUpdates)] {
        if (checkForUpdates) checkForUpdates();
    });
    versionRow->add(check_);
    add(versionRow);

    auto* automaticRow = new Box(Axis::horizontal, Qt::AlignVCenter, 8);
    automaticRow->add(new Text(QStringLiteral("Automatically check for updates")));
    automaticRow->addSpacer();
    automatic_ = new SorvelSwitchToggle(QStringLiteral("Automatically check for updates"), SorvelPalette::green);
    connect(automatic_, &QAbstractButton::toggled, this, [this](bool on) { updates_.setAutomaticChecks(on); });
    automaticRow->add(automatic_);
    add(automaticRow);

    status_ = new Text({}, TextStyle{.size = 12, .color = SorvelPalette::inkMuted, .wraps = true});
    add(status_);

    Observe::changes(this, updates_.ready, updates_.canCheck, updates_.automaticChecks, updates_.status,
                     [this] { refresh(); });
    // Observing reports later changes, so the first values are set by hand.
    refresh();
}

void SorvelUpdateSettings::refresh() {
    check_->setEnabled(updates_.canCheck.get());
    automatic_->setEnabled(updates_.ready.get());
    // Taken from the updater, not from the last click: if the two differ, the switch moves to the
    // updater's value.
    automatic_->setOn(updates_.automaticChecks.get());
    status_->setText(QString::fromStdString(updates_.status.get()));
}

}  // namespace sorvel
