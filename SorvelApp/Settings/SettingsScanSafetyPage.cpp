// The Scan & safety tab: the safety banner, what is always protected, what Sorvel can see (Full Disk Access, the
// administrator helper, Mac-wide junk, skipped folders), the Mac security check, then Welcome & access.
#include "SorvelApp/DesignSystem/SorvelFadeUp.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPillButton.h"
#include "SorvelApp/DesignSystem/SorvelStatusChip.h"
#include "SorvelApp/DesignSystem/SorvelSwitchToggle.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Settings/SettingsBindings.h"
#include "SorvelApp/Settings/SettingsCard.h"
#include "SorvelApp/Settings/Logic/SettingsController.h"
#include "SorvelApp/Settings/SettingsPages.h"
#include "SorvelApp/Settings/Logic/SettingsPresenter.h"
#include "SorvelApp/Settings/SkippedFoldersRow.h"
#include "SorvelApp/Settings/SorvelSafetyHero.h"
#include "SorvelApp/Shared/SorvelFullDiskAccessStatusLabel.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/Observe.h"

#include <utility>

namespace sorvel {

namespace {

void addBlock(Box* column, QWidget* block, double delay) {
    SorvelFadeUp::apply(block, delay);
    column->add(fillWidth(block));
}

QWidget* protectionsCard() {
    auto* card = new SettingsCard();
    struct Protection {
        const char* symbol;
        const char* title;
        const char* detail;
        const char* label;
    };
    const Protection protections[] = {
        {"lock", "macOS system files", "Files your Mac needs to run are never cleaned.",
         "System file protection is always on"},
        {"square.on.square", "Shared app files", "Files used by several apps, or with an unclear owner, stay.",
         "Shared file protection is always on"},
        {"key", "Passwords, mail and photos",
         "Passwords, keys, mail, messages, browser history and photo libraries are never cleaned.",
         "Personal data protection is always on"},
    };
    for (const auto& protection : protections) {
        auto* chip = new SorvelStatusChip(QStringLiteral("Always on"), SorvelStatusChip::Tone::ready);
        Accessibility::setHidden(chip->text());
        chip->setAccessibleName(QString::fromUtf8(protection.label));
        card->addRow(settingsRow(
            new SettingsIconTile(protection.symbol, SorvelPalette::violet, SorvelPalette::violetTint),
            new SettingsRowHeading(QString::fromUtf8(protection.title), QString::fromUtf8(protection.detail)), {chip}));
    }
    return card;
}

QWidget* fullDiskAccessRow(SettingsController& c) {
    const auto accessStatus = c.accessStatus();
    auto* tile = new SettingsIconTile("eye", SorvelPalette::inkMuted, SorvelPalette::fill);
    auto* heading = new SettingsRowHeading(QStringLiteral("Full Disk Access"), {});
    // One status label per state, the current one shown.
    auto* labels = new Box(Box::Axis::overlay, Qt::AlignCenter, 0);
    std::vector<std::pair<FullDiskAccessStatus, QWidget*>> byStatus;
    for (auto status :
         {FullDiskAccessStatus::granted, FullDiskAccessStatus::notGranted, FullDiskAccessStatus::unknown}) {
        auto* label = new SorvelFullDiskAccessStatusLabel(status, true);
        labels->add(label);
        byStatus.emplace_back(status, label);
    }
    auto* reopen = new SorvelPillButton(QStringLiteral("Reopen Sorvel"), true, true);
    // The heading beside it wraps instead; the pill would be cut to an ellipsis.
    reopen->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    reopen->setToolTip(QStringLiteral("Quit and reopen Sorvel so macOS applies Full Disk Access"));
    QObject::connect(reopen, &QAbstractButton::clicked, reopen, [&c] { c.relaunch(); });
    auto* change = SorvelLinkButton::textLink(QStringLiteral("Change in System Settings"), SorvelPalette::violet, 12);
    change->setToolTip(QStringLiteral("Open Privacy & Security \u2192 Full Disk Access"));
    QObject::connect(change, &QAbstractButton::clicked, change, [&c] { c.changeAccessSettings(); });
    auto* row = settingsRow(tile, heading, {labels, reopen, change});

    const auto render = [=, &c] {
        const auto status = accessStatus.get();
        const auto tone = SorvelFullDiskAccessStatusLabel::chipTone(status);
        tile->set(SettingsPresenter::fullDiskAccessSymbol(status), SorvelStatusChip::textColor(tone),
                  SorvelStatusChip::backgroundColor(tone));
        heading->detail()->setText(QString::fromStdString(
            SettingsPresenter::fullDiskAccessDetail(status, c.accessAttempted.get(), c.accessSettingsOpened.get())));
        for (auto& [shown, label] : byStatus) label->setVisible(shown == status);
        reopen->setVisible(SettingsPresenter::showsReopen(status, c.accessAttempted.get()));
    };
    render();
    Observe::changes(row, accessStatus, c.accessAttempted, c.accessSettingsOpened, render);
    return row;
}

QWidget* adminHelperRow(SettingsController& c) {
    auto* heading = new SettingsRowHeading(QStringLiteral("Administrator helper"), {});
    auto* turnOn = new SorvelPillButton(QStringLiteral("Turn On"), true, true);
    auto* approve = new SorvelPillButton(QStringLiteral("Open System Settings"), true, true);
    for (auto* pill : {turnOn, approve}) pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* turnOff = SorvelLinkButton::textLink(QStringLiteral("Turn Off"), SorvelPalette::violet, 12);
    auto* offLabel = new Text(QStringLiteral("Off"), {.size = 11, .color = SorvelPalette::inkMuted});
    QObject::connect(turnOn, &QAbstractButton::clicked, turnOn, [&c] { c.turnOnHelper(); });
    QObject::connect(approve, &QAbstractButton::clicked, approve, [&c] { c.openHelperSettings(); });
    QObject::connect(turnOff, &QAbstractButton::clicked, turnOff, [&c] { c.turnOffHelper(); });
    auto* row = settingsRow(new SettingsIconTile("lock.shield", SorvelPalette::violet, SorvelPalette::fill), heading,
                            {turnOn, approve, turnOff, offLabel});
    SorvelAdminHelper* helper = c.adminHelper();
    const auto render = [=, &c] {
        const auto status = helper ? helper->status.get() : SorvelAdminHelper::Status{};
        heading->detail()->setText(
            QString::fromStdString(SettingsPresenter::adminHelperDetail(status, c.adminHelperMessage.get())));
        using Controls = SettingsPresenter::HelperControls;
        const Controls shown = SettingsPresenter::adminHelperControls(status);
        turnOn->setVisible(shown == Controls::turnOn);
        approve->setVisible(shown == Controls::approveOrTurnOff);
        turnOff->setVisible(shown == Controls::approveOrTurnOff || shown == Controls::turnOff);
        offLabel->setVisible(shown == Controls::offLabel);
    };
    render();
    Observe::changes(row, c.adminHelperMessage, render);
    if (helper != nullptr) Observe::changes(row, helper->status, render);
    return row;
}

QWidget* accessCard(SettingsController& c, const std::string& home) {
    auto* card = new SettingsCard();
    card->addRow(fullDiskAccessRow(c));
    card->addRow(adminHelperRow(c));
    card->addRow(settingsRow(
        new SettingsIconTile("internaldrive", SorvelPalette::violet, SorvelPalette::fill),
        new SettingsRowHeading(QStringLiteral("System caches, logs and leftovers"),
                               QStringLiteral("Home also lists third-party caches, logs and leftovers that belong to "
                                              "the whole Mac, in /Library. Only the administrator helper can delete "
                                              "it, after you confirm. Apple's own caches, logs and settings are "
                                              "never listed.")),
        {boundSwitch(c.scanSystemJunk, QStringLiteral("Include Mac-wide caches, logs and leftovers in scans"))}));
    auto* skipped = new SkippedFoldersRow(c, home);
    skipped->setObjectName(QStringLiteral("skipped-folders"));
    card->addRow(padded(skipped, Edges::symmetric(18, 14)));
    return card;
}

QWidget* welcomeCard(SettingsController& c) {
    auto* card = new SettingsCard();
    auto* show = new SorvelPillButton(QStringLiteral("Show welcome"), false, true);
    QObject::connect(show, &QAbstractButton::clicked, show, [&c] { c.showWelcome(); });
    card->addRow(settingsRow(new SettingsIconTile("sparkles", SorvelPalette::violet, SorvelPalette::violetTint),
                             new SettingsRowHeading(QStringLiteral("Take another look"),
                                                    QStringLiteral("Replay the introduction without clearing scans "
                                                                   "or selections.")),
                             {show}));
    card->addRow(settingsRow(
        new SettingsIconTile("folder.badge.questionmark", SorvelPalette::violet, SorvelPalette::fill),
        new SettingsRowHeading(QStringLiteral("Other access, only when needed"),
                               QStringLiteral("macOS may ask for a protected folder or external drive when you scan "
                                              "or relocate files, and for App Management when an uninstall needs "
                                              "it. Apps installed with administrator rights need Sorvel's "
                                              "administrator helper, which you approve once. These requests stay "
                                              "contextual.")),
        {}));
    return card;
}

}  // namespace

void SettingsPages::addScanAndSafety(Box* column, SettingsController& controller, const std::string& home,
                                     const std::function<QWidget*(QWidget* parent)>& makeSecurityOverview) {
    addBlock(column, new SorvelSafetyHero(), 0);
    addBlock(column, settingsSection(QStringLiteral("Always protected"), protectionsCard()), 0.06);
    addBlock(column, settingsSection(QStringLiteral("What Sorvel can see"), accessCard(controller, home)), 0.12);
    auto* security = new SettingsCard();
    if (makeSecurityOverview) {
        if (QWidget* overview = makeSecurityOverview(security)) security->addRow(overview);
    }
    addBlock(column, settingsSection(QStringLiteral("Mac security check"), security), 0.18);
    addBlock(column, settingsSection(QStringLiteral("Welcome & access"), welcomeCard(controller)), 0);
}

}  // namespace sorvel
