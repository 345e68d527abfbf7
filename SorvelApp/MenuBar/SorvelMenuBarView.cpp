/*
 * Builds the menu-bar panel once and afterwards only rewrites its texts and states. The
 * constructor lays out header, scroll area and footer, connects the buttons to the callbacks in
 * services_, and subscribes to the monitor, the scan and cleanup flags and three stored settings.
 * A change in one of these leads to refresh(), which reads the current values again and lets
 * MenuBarPresenter turn them into what is shown. Scans and quit requests check scanDisabled()
 * again when they act, since a button may have been drawn before work started. A quit goes from a
 * memory row through a dialog to confirmQuit(), with quitTarget_ holding the one request in
 * progress.
 */
#include "SorvelApp/MenuBar/SorvelMenuBarView.h"

#include "SorvelApp/DesignSystem/SorvelBrandLogo.h"
#include "SorvelApp/DesignSystem/DialogSheet.h"
#include "SorvelApp/DesignSystem/SorvelDialog.h"
#include "SorvelApp/DesignSystem/SorvelDivider.h"
#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/MenuBar/MenuBarButton.h"
#include "SorvelApp/MenuBar/MenuBarMemorySection.h"
#include "SorvelApp/MenuBar/MenuBarStorageCard.h"
#include "SorvelApp/Shared/Logic/MenuBarPreferences.h"
#include "SorvelApp/Telemetry/Logic/TelemetryConsent.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/Toolkit/UserDefaultBinding.h"
#include "platform/UserDefaults.h"

#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace sorvel {

namespace {

// The header band's violet, the same in both appearances.
constexpr DynamicColor bandColor = DynamicColor::fixed(0x5450C2);

Text* panelNote(double size) { return new Text({}, TextStyle{.size = size, .color = SorvelPalette::inkMuted}); }

// Gives the child the room its siblings leave.
void stretch(Box* box, QWidget* child) {
    // The cast gives null when the box is not laid out by a QBoxLayout, and the call then does
    // nothing.
    if (auto* layout = qobject_cast<QBoxLayout*>(box->stackLayout())) layout->setStretchFactor(child, 1);
}

// Returns the same box, so a row or tile can be built and framed in one expression.
Box* outlined(Box* box, double padding) {
    box->padding(padding);
    box->background(SorvelPalette::card, Shape::rounded(12));
    box->border(SorvelPalette::line);
    return box;
}

// Used both when the row is built and when the panel opens again, so the restored line matches the
// first one.
constexpr QLatin1StringView trashDetailText("Review in Finder before emptying.");

}  // namespace

// The argument is moved into services_ first, so the body must read the callbacks and references
// from the member, not from the parameter.
SorvelMenuBarView::SorvelMenuBarView(Services services, QWidget* parent)
    : View(parent),
      services_(std::move(services)),
      headline_(new Text({}, TextStyle{.size = 12, .color = SorvelPalette::white.withOpacity(0.9), .truncates = true})),
      storage_(new MenuBarStorageCard),
      trash_(new MenuBarButton(QStringLiteral("Open"), false, true)),
      developer_(new MenuBarButton(QStringLiteral("Review"), false, true)),
      memory_(new MenuBarMemorySection),
      open_(new MenuBarButton(QStringLiteral("Open Sorvel"), false, false)) {
    setObjectName(QStringLiteral("menu-bar-panel-content"));
    // paintEvent() fills the background itself, with the colour of the current scheme.
    setAutoFillBackground(false);

    auto* logo = new SorvelBrandLogo(SorvelBrandLogoStyle::wordmark, SorvelBrandContrast::light, true);
    logo->setFixedSize(78, 30);
    auto* sliders = new SymbolView("slider.horizontal.3", 13, SorvelPalette::white);
    auto* sliderFace = ZStack(Qt::AlignCenter, {sliders});
    sliderFace->background(SorvelPalette::white.withOpacity(0.14), Shape::rounded(8));
    sliderFace->setFixedSize(30, 30);
    settings_ = new PlainButton(sliderFace);
    settings_->setToolTip(QStringLiteral("Menu bar settings"));
    Accessibility::setLabel(settings_, QStringLiteral("Menu bar settings"));
    auto* header = HStack(Qt::AlignVCenter, 10, {logo, headline_, settings_});
    stretch(header, headline_);
    header->padding(Edges::symmetric(14, 12));
    header->background(bandColor);

    banner_ = new SorvelNotice(QStringLiteral("Your startup disk has less than 15 GB free."),
                               "exclamationmark.triangle", SorvelNotice::Tone::warning);

    // tile() creates the labels and hands them back through its reference parameters; refresh()
    // later writes to them through the members.
    Text* cpuValue = nullptr;
    Text* batteryValue = nullptr;
    auto* cpu = tile(QStringLiteral("CPU"), cpuValue, cpuDetail_);
    auto* battery = tile(QStringLiteral("BATTERY"), batteryValue, batteryDetail_);
    cpuValue_ = cpuValue;
    batteryValue_ = batteryValue;
    auto* vitalsRow = HStack(Qt::AlignTop, 10, {cpu, battery});
    // Equal stretch factors on both tiles let them share the width evenly.
    stretch(vitalsRow, cpu);
    stretch(vitalsRow, battery);

    // The order in this list is the order down the panel. Only the Trash row asks for its detail
    // label back, because only that line changes later.
    auto* sections =
        VStack(Qt::AlignHCenter, 12,
               {fillWidth(storage_), fillWidth(banner_),
                fillWidth(shortcut("trash", QStringLiteral("Trash"), trashDetailText, trash_, &trashDetail_)),
                fillWidth(shortcut("chevron.left.forwardslash.chevron.right", QStringLiteral("Developer storage"),
                                   QStringLiteral("Review builds, packages and caches."), developer_)),
                fillWidth(memory_), fillWidth(vitalsRow)});
    sections->padding(14);
    scroll_ = new ScrollView(sections);
    // A bar that is always there keeps the content's width the same whether or not it overflows.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    auto* hideFace = new Text(QStringLiteral("Hide meter"),
                              TextStyle{.size = 13, .weight = FontWeight::semibold, .color = SorvelPalette::inkMuted});
    hide_ = new PlainButton(hideFace);
    hide_->setToolTip(QStringLiteral("Close this panel. Turn off the menu bar item in Settings."));
    Accessibility::setLabel(hide_, QStringLiteral("Hide meter"));
    auto* footer = HStack(Qt::AlignVCenter, 8, {open_, hide_});
    footer->padding(Edges::symmetric(14, 10));
    footer->background(SorvelPalette::fill);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(scroll_);
    column->addWidget(sorvelDivider());
    column->addWidget(footer);

    // Copied by value into each connection below, so it outlives the constructor; it reaches the
    // callback through this, which is also the context object that ends those connections.
    const auto show = [this](const std::string& section) { services_.showSection(section); };
    connect(settings_, &QAbstractButton::clicked, this, [this] { services_.openSettings(); });
    // The failure callback is handed to outside code and could run after the label is gone.
    // QPointer turns null when the label is deleted, so the late call is then skipped.
    connect(trash_, &QAbstractButton::clicked, this, [this] {
        services_.openTrash([detail = QPointer<Text>(trashDetail_)] {
            if (detail) detail->setText(qs(MenuBarPresenter::trashNotOpened()));
        });
    });
    connect(developer_, &QAbstractButton::clicked, this, [show] { show("developer"); });
    connect(storage_->reviewButton(), &QAbstractButton::clicked, this, [show] { show("overview"); });
    connect(storage_->scanButton(), &QAbstractButton::clicked, this, [this] { startFullScan(); });
    connect(open_, &QAbstractButton::clicked, this, [show] { show("overview"); });
    connect(hide_, &QAbstractButton::clicked, this, [this] { services_.dismiss(); });
    memory_->quitPressed = [this](const SorvelMenuBarProcess& process) { requestQuit(process); };

    // All sources share one handler, so refresh() must not assume which of them changed.
    Observe::changes(this, services_.monitor.status, services_.monitor.vitals, services_.monitor.apps,
                     services_.monitor.lastScan, services_.scanning, services_.preparingCleanup, services_.cleanupBusy,
                     [this] { refresh(); });
    // The two onboarding keys decide canScan(), so a change there has to enable or disable the
    // scan and quit buttons too. These bindings may call refresh() at once, which is why they come
    // after the last widget is made.
    for (const std::string_view key : {MenuBarPreferences::lowSpaceWarningKey, TelemetryConsent::onboardingCompletedKey,
                                       TelemetryConsent::onboardingReplayKey})
        UserDefaultBinding::bind(this, services_.defaults, std::string(key),
                                 [this](const UserDefaultBinding&) { refresh(); });
    resize();
    refresh();
}

// Makes one row of icon, two lines of text and a button. When detailText is given, it receives the
// second line's label so the caller can change it later.
QWidget* SorvelMenuBarView::shortcut(const std::string& symbol, const QString& title, const QString& detail,
                                     MenuBarButton* button, Text** detailText) {
    auto* icon = ZStack(Qt::AlignCenter, {new SymbolView(symbol, 14, SorvelPalette::violet)});
    icon->background(SorvelPalette::violetTint, Shape::rounded(9));
    icon->setFixedSize(32, 32);
    auto* titleText = new Text(title, TextStyle{.size = 12, .weight = FontWeight::semibold});
    // Wraps: a line saying why the Trash did not open is longer than the panel is wide.
    auto* detailLine = new Text(detail, TextStyle{.size = 10, .color = SorvelPalette::inkMuted, .wraps = true});
    if (detailText != nullptr) *detailText = detailLine;
    auto* texts = VStack(Qt::AlignLeft, 3, {titleText, detailLine});
    auto* row = HStack(Qt::AlignVCenter, 10, {icon, texts, button});
    stretch(row, texts);
    // Both parts are joined because the button's own word says too little to a screen reader:
    // "Open" becomes "Open Trash", "Review" becomes "Review Developer storage".
    button->setAccessibleName(button->text() + QStringLiteral(" ") + title);
    return outlined(row, 10);
}

// Both labels start empty; the refresh() at the end of the constructor gives them their first
// text.
QWidget* SorvelMenuBarView::tile(const QString& title, Text*& value, Text*& detail) {
    auto* titleText = new Text(
        title, TextStyle{.size = 10, .weight = FontWeight::bold, .tracking = 1, .color = SorvelPalette::inkMuted});
    value = new Text({}, TextStyle{.size = 20, .weight = FontWeight::semibold, .design = FontDesign::monospaced});
    detail = panelNote(11);
    return outlined(VStack(Qt::AlignLeft, 5, {titleText, value, detail}), 12);
}

// The guide must have been completed and no replay be waiting. A stored version of 1 allows scans,
// but the same version with a replay requested does not.
bool SorvelMenuBarView::canScan() const {
    return services_.defaults.integerForKey(TelemetryConsent::onboardingCompletedKey) > 0 &&
           !services_.defaults.boolForKey(TelemetryConsent::onboardingReplayKey);
}

// Reads the flags at the moment of the call and keeps nothing, so buttons and actions can each ask
// again and get the present answer.
bool SorvelMenuBarView::scanDisabled() const {
    return MenuBarPresenter::scanDisabled(canScan(), *services_.scanning, *services_.preparingCleanup,
                                          *services_.cleanupBusy);
}

// Writes the whole panel from current values, whichever source changed. Values that are not
// observed, such as quitMessage_, need an explicit call to show up.
void SorvelMenuBarView::refresh() {
    const auto& monitor = services_.monitor;
    // Controls only the banner. With 14,999,999,999 bytes free and this setting off, the banner
    // goes away while the headline still reports low space.
    const bool lowSpaceWarning =
        UserDefaultBinding(services_.defaults, std::string(MenuBarPreferences::lowSpaceWarningKey))
            .boolValue(MenuBarPreferences::lowSpaceWarningDefault);
    const auto card = MenuBarPresenter::storageCard(monitor.status.get(), lowSpaceWarning);
    const bool raised = MenuBarPresenter::memoryRaised(*monitor.vitals);
    // Taken once and used for both the scan button and the quit buttons, so one refresh cannot
    // show them in disagreement.
    const bool disabled = scanDisabled();
    headline_->setText(qs(MenuBarPresenter::headline(card.lowSpace, raised)));
    storage_->show(card, qs(MenuBarPresenter::lastScanLine(monitor.lastScan.get(), services_.date)),
                   *services_.scanning, disabled);
    banner_->setVisible(card.banner);
    memory_->show(
        monitor.vitals->memory, raised, monitor.apps.get(),
        [this, disabled](const SorvelMenuBarProcess& process) {
            // The predicate for a row's quit button: this app's own row stays disabled even when
            // nothing is running.
            return !disabled && process.id() != services_.ownProcessID;
        },
        quitMessage_, environment().sorvelTextScale);
    const auto cpu = MenuBarPresenter::cpuTile(monitor.vitals->cpuUsage, services_.logicalCores);
    cpuValue_->setText(qs(cpu.value));
    cpuDetail_->setText(qs(cpu.detail));
    const auto battery = MenuBarPresenter::batteryTile(monitor.vitals->battery);
    batteryValue_->setText(qs(battery.value));
    batteryDetail_->setText(qs(battery.detail));
}

// The width follows the text scale and the scroll area's height follows the screen. An unset
// screenHeight callback counts as having no screen, which gives the presenter's fallback height.
// The name hides QWidget::resize for calls made on this class.
void SorvelMenuBarView::resize() {
    setFixedWidth(static_cast<int>(std::lround(MenuBarPresenter::panelWidth(environment().sorvelTextScale))));
    scroll_->setFixedHeight(static_cast<int>(
        std::lround(MenuBarPresenter::scrollHeight(services_.screenHeight ? services_.screenHeight() : std::nullopt))));
}

// Its own page colour: the panel's window is the platform's plain one, unaware of the scheme.
void SorvelMenuBarView::paintEvent(QPaintEvent*) {
    // The colour is resolved on each paint, so a repaint after a scheme change picks up the new
    // one.
    QPainter(this).fillRect(rect(), SorvelPalette::canvas.resolve(colorScheme()));
}

// The text scale may have changed, and the fixed width depends on it.
void SorvelMenuBarView::environmentChanged() {
    View::environmentChanged();
    resize();
}

void SorvelMenuBarView::panelShown() {
    // A Trash that did not open is news of that moment, not of the next time the panel opens.
    trashDetail_->setText(trashDetailText);
    // Measured again at each opening, because the screen's height may have changed while the panel
    // was closed.
    resize();
    // The monitor is started here on each opening but never stopped from this class; closing the
    // panel only lowers its visible flag.
    services_.monitor.start();
    services_.monitor.setPanelVisible(true);
}

void SorvelMenuBarView::panelHidden() { services_.monitor.setPanelVisible(false); }

// Checks the lock itself because it is public and can be called without the button. The overview
// is brought up before the scan is started, so that order is what the callbacks see.
void SorvelMenuBarView::startFullScan() {
    if (scanDisabled()) return;
    services_.showSection("overview");
    services_.startFullScan();
}

// Opens the confirmation for one app. The request is dropped if another is still open, so two
// dialogs cannot compete for quitTarget_.
void SorvelMenuBarView::requestQuit(const SorvelMenuBarProcess& process) {
    if (quitTarget_) return;
    quitTarget_ = process;
    const auto texts = MenuBarPresenter::quitDialog(MenuBarPresenter::appName(process.application.localizedName));
    // The answer arrives later, when the list behind the reference may have been replaced by a new
    // sample, so the handler keeps its own copy.
    const RunningApplication application = process.application;
    SorvelDialog::Configuration dialog;
    dialog.title = qs(texts.title);
    dialog.message = qs(texts.message);
    dialog.action = qs(texts.action);
    dialog.intent = SorvelDialog::Intent::neutral;
    // The sheet answers once; the panel takes the focus back when it ends.
    const bool shown = DialogSheet::present(std::move(dialog), [this, application](SorvelDialog::Answer answer) {
        // confirmQuit() clears the target itself; the reset after it covers the answers that do
        // not confirm.
        if (answer == SorvelDialog::Answer::confirm) confirmQuit(application);
        quitTarget_.reset();
        window()->raise();
        window()->activateWindow();
    });
    // No sheet means no answer will come. Without this reset the check at the top would turn away
    // later requests.
    if (!shown) quitTarget_.reset();
}

// Asks only if the app still runs, is a regular app, is not this one and no scan or cleanup is
// busy. These are tested again here because they can change while the dialog is open. If one
// fails, no request is sent and quitMessage_ stays as it was.
void SorvelMenuBarView::confirmQuit(const RunningApplication& application) {
    const bool askable = services_.stillRunning(application) &&
                         application.activationPolicy == RunningApplication::ActivationPolicy::regular &&
                         application.processID != services_.ownProcessID && !scanDisabled();
    if (askable) quitMessage_ = qs(MenuBarPresenter::quitOutcome(services_.requestQuit(application)));
    quitTarget_.reset();
    // The outcome text is a plain member that nothing observes, so the memory section shows it
    // only after this call.
    refresh();
}

void SorvelMenuBarView::cancelQuit() { quitTarget_.reset(); }

}  // namespace sorvel
