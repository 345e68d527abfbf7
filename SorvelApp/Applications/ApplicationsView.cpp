/*
 * Lays out the Applications screen and keeps it in step with two controllers, one for the
 * inventory and the user's choices, one for measuring and removal. Clicks go to a controller, and
 * its changed values lead back to refresh(), which picks one of four panes (one app, several apps,
 * leftovers, empty) and fills it. The app and bulk panes are built on first need; until then their
 * members are null, so refreshApp() and refreshBulk() may run only after refresh() has made them.
 * Leftovers and the administrator helper are optional services and are tested before use.
 */
#include "SorvelApp/Applications/ApplicationsView.h"

#include "SorvelApp/Shared/DesktopOpening.h"
#include "SorvelApp/Applications/AdministratorCard.h"
#include "SorvelApp/Applications/ApplicationIcon.h"
#include "SorvelApp/Applications/ApplicationComponents.h"
#include "SorvelApp/Applications/Logic/ApplicationDetailPresentation.h"
#include "SorvelApp/Applications/ApplicationFootprint.h"
#include "SorvelApp/Applications/ApplicationUpdates.h"
#include "SorvelApp/Applications/ApplicationsListColumn.h"
#include "SorvelApp/Applications/BulkUninstallPanel.h"
#include "SorvelApp/Applications/UninstallActionBar.h"
#include "SorvelApp/Applications/VendorResultPanel.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/DesignSystem/SorvelPageHeader.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Shared/RevealInFileManager.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/Toolkit/ScrollWithFooter.h"
#include "SorvelApp/Uninstall/AppBulkUninstallView.h"
#include "SorvelApp/Uninstall/AppLeftoversView.h"
#include "SorvelScanner/Applications/ApplicationInventory.h"
#include "SorvelApp/Controllers/AppLeftoversController.h"
#include "SorvelScanner/Applications/SorvelAdminHelper.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"
#include "platform/SaturatingMath.h"

#include <QtGui/QGuiApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

namespace sorvel {

// The two controllers are moved out of services before the rest of it goes into services_. Members
// are initialised in the order of their declaration, so controller_ and uninstall_ have to be
// declared ahead of services_. Later code must go through these two members, not through the
// moved-from fields in services_.
ApplicationsView::ApplicationsView(Services services, QWidget* parent)
    : SectionScreen(parent),
      controller_(std::move(services.controller)),
      uninstall_(std::move(services.uninstall)),
      services_(std::move(services)) {
    setObjectName(QStringLiteral("applications"));
    CleanupEngine& cleanup = services_.cleanup;
    list_ = new ApplicationsListColumn(*controller_, cleanup.busy, services_.telemetry);
    listCard_ = padded(list_, Edges::symmetric(12, 17));
    listCard_->background(SorvelPalette::card, Shape::rounded(20));
    listCard_->setFixedWidth(300);

    // The padding is zero; the call is there for the Box it returns, which carries the card's
    // background and corners.
    Box* detailCard = padded(makeDetail(), Edges::all(0));
    detailCard->background(SorvelPalette::card, Shape::rounded(20));

    auto* mainRow = new QWidget;
    auto* mainLayout = new QHBoxLayout(mainRow);
    mainLayout->setContentsMargins(23, 0, 23, 23);
    mainLayout->setSpacing(18);
    mainLayout->addWidget(listCard_);
    mainLayout->addWidget(detailCard, 1);

    // Starts empty; refresh() writes the controller's message here and hides the row when there is
    // none.
    message_ = new Text({}, TextStyle{.size = 10, .color = SorvelPalette::inkMuted, .wraps = true});

    vendorPanel_ = new VendorResultPanel(VendorResultPanel::Actions{
        .check = [this] { uninstall_->followUpVendorUninstall(); },
        .review = [this] { uninstall_->reviewVendorLeftovers(); },
        .dismiss = [this] { uninstall_->dismissVendorResult(); },
        .reveal = [this](const FileURL& url) { revealInFileManager(url, this); },
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    // The padded Box becomes the panel's parent. refreshVendor() hides that Box rather than the
    // panel, so the margins disappear with it; message_ below is wrapped and hidden in the same
    // way.
    layout->addWidget(padded(vendorPanel_, Edges{0, 23, 12, 23}));
    layout->addWidget(mainRow, 1);
    layout->addWidget(padded(message_, Edges{0, 23, 8, 23}));

    connect(this, &SectionScreen::activeChanged, this, [this](bool active) { controller_->setActive(active); });
    // A compact window narrows the list card from 300 to 260 points, which leaves 40 more for the
    // detail beside it.
    connect(this, &SectionScreen::windowWidthChanged, this,
            [this] { listCard_->setFixedWidth(isCompact() ? 260 : 300); });
    // refresh() reads everything anew, so it doesn't matter which value changed. When it starts to
    // use another value, that value has to join one of these calls, or the screen will show it
    // late.
    Observe::changes(this, controller_->apps, controller_->selected, controller_->showingLeftovers,
                     controller_->bulkApps, controller_->refreshing, controller_->message, controller_->sizes,
                     cleanup.busy, [this] { refresh(); });
    if (services_.adminHelper) Observe::changes(this, services_.adminHelper->status, [this] { refresh(); });
    AppUninstallController& u = *uninstall_;
    Observe::changes(this, u.measuring, u.components, u.selection, u.vendorHandoff, u.handoffMessage,
                     u.adminHelperMessage, u.pendingVendorApp, u.vendorResult, u.checkingVendor, u.vendorLeftovers,
                     [this] { refresh(); });
    // Reacts to the start of a measuring only; the change back to false leaves the message alone.
    // updates_ is null until the app pane has been built.
    Observe::changes(this, u.measuring, [this] {
        if (uninstall_->measuring.get() && updates_) updates_->forgetMessage();
    });
    Observe::changes(this, u.bulkInspections, u.bulkSelection, u.bulkErrors, u.bulkMeasuring, [this] { refresh(); });
    Observe::changes(this, u.preparation().waiting, u.preparation().message, u.batch().running, u.batch().index,
                     u.batch().appName, u.batch().cancelled, controller_->runningOwnerIDs, [this] { refresh(); });
    // Back from a vendor's uninstaller: look whether the app is still there.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // A return while the engine is busy is passed over. Nothing is lost by it: the pending app
        // stays, and the panel's check action starts the same follow-up.
        if (state == Qt::ApplicationActive && uninstall_->pendingVendorApp.get() && !services_.cleanup.busy.get())
            uninstall_->followUpVendorUninstall();
    });
    if (AppLeftoversController* leftovers = services_.leftovers) {
        Observe::changes(this, leftovers->items, leftovers->sizes, leftovers->checked, leftovers->loading,
                         leftovers->measuring, [this] { refreshLeftovers(); });
        // Both lists feed one set, so a change in either builds it again from scratch.
        Observe::changes(this, controller_->apps, controller_->runningOwnerIDs, [this] {
            // The apps still installed or running own their data: none of it is a leftover.
            std::set<std::string> known = ApplicationInventory::bundleIDs(controller_->apps.get());
            // Adds running apps that the inventory doesn't list: installed {a, b} and running {b,
            // c} give {a, b, c}, so the data of c is not offered as a leftover.
            known.insert(controller_->runningOwnerIDs->begin(), controller_->runningOwnerIDs->end());
            // The cast holds because makeDetail() builds an AppLeftoversView whenever the
            // leftovers service is set, and this runs only then.
            static_cast<AppLeftoversView*>(leftoversDetail_)->setKnownIdentifiers(std::move(known));
        });
        refreshLeftovers();
        // Home's "review leftovers" lands here: consumed at once, dropped while files are being removed.
        Observe::changes(this, leftovers->revealRequested, [this] { takeRevealRequest(); });
        // A request made before this screen was built brings no change to observe, so it is looked
        // for once here.
        takeRevealRequest();
    }
    // The first drawing comes last, when the header, the panes' container and the panels it writes
    // to all exist.
    refresh();
}

// The constructor, the observer and showEvent() all come here. Whichever call finds the request
// takes it, so the others don't open the leftovers a second time.
void ApplicationsView::takeRevealRequest() {
    AppLeftoversController* leftovers = services_.leftovers;
    if (leftovers && leftovers->takeRevealRequest()) controller_->showLeftovers(true);
}

ApplicationsView::~ApplicationsView() = default;

QWidget* ApplicationsView::makeHeader() {
    refresh_ = new SorvelButton(QStringLiteral("Refresh inventory"), false);
    connect(refresh_, &QAbstractButton::clicked, this, [this] { controller_->refreshInventory(); });
    Box* headerRow = HStack(Qt::AlignVCenter, 12, {new SorvelPageHeader(qs(title), qs(subtitle)), Spacer{}, refresh_});
    headerRow->padding(Edges{19, 30, 18, 30});

    // Has no text yet, because refresh() writes it together with the number of apps. Which of the
    // two toggles looks primary also follows the controller there, not the click.
    installedToggle_ = new SorvelButton({}, true);
    connect(installedToggle_, &QAbstractButton::clicked, this, [this] { controller_->showLeftovers(false); });
    leftoversToggle_ = new SorvelButton(QStringLiteral("Leftovers from removed apps"), false);
    connect(leftoversToggle_, &QAbstractButton::clicked, this, [this] { controller_->showLeftovers(true); });
    Box* toggle = HStack(Qt::AlignVCenter, 8, {installedToggle_, leftoversToggle_, Spacer{}});
    toggle->padding(Edges{0, 30, 14, 30});
    return VStack(Qt::AlignLeft, 0, {headerRow, toggle});
}

// Builds the single app's pane without any app's data; refreshApp() fills it each time. The same
// widgets serve whichever app is selected, so the handlers in here must ask for the current app
// instead of capturing one.
ScrollWithFooter* ApplicationsView::makeAppPane() {
    detailTitle_ = new Text({}, TextStyle{.size = 24, .weight = FontWeight::medium, .truncates = true});
    detailVersion_ = new Text({}, TextStyle{.size = 10, .color = SorvelPalette::inkMuted, .truncates = true});
    // Cutting the middle keeps both the start of the path and the bundle's name readable;
    // refreshApp() puts the full path in the tooltip.
    detailPath_ = new Text({}, TextStyle{.size = 10,
                                         .color = SorvelPalette::inkMuted,
                                         .truncates = true,
                                         .truncationMode = Qt::ElideMiddle,
                                         .selectable = true});
    auto* reveal = new SorvelButton(QStringLiteral("Show in Finder"), false);
    reveal->setSymbol("folder");
    connect(reveal, &QAbstractButton::clicked, this, [this] {
        // Asked at the click, since the selection may have changed since the pane was built;
        // without a selected app nothing is revealed.
        if (const auto app = controller_->selectedApp()) revealInFileManager(app->url, this);
    });
    detailIcon_ = new QLabel;
    detailIcon_->setFixedSize(58, 58);
    Accessibility::setHidden(detailIcon_);
    Box* header =
        HStack(Qt::AlignVCenter, 14,
               {detailIcon_, StackChild(VStack(Qt::AlignLeft, 3, {detailTitle_, detailVersion_, detailPath_})),
                Spacer{}, reveal});
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    footprint_ = new ApplicationFootprint;
    oneDriveNote_ = new SorvelNotice(qs(ApplicationDetail::oneDriveNote), "cloud");

    // Empty Actions means the defaults declared in the struct: the system's URL opener and
    // ApplicationUpdates::openApplication().
    updates_ = new ApplicationUpdatesSection(services_.telemetry, ApplicationUpdatesSection::Actions{});
    Box* updatesPanel = padded(updates_, Edges::all(14));
    updatesPanel->background(SorvelPalette::canvas, Shape::rounded(14));
    updatesPanel_ = padded(fillWidth(updatesPanel), Edges{8, 0, 0, 0});
    updatesPanel_->hide();
    auto* updatesTitle = new Text(QStringLiteral("Application updates"), {.size = 12, .weight = FontWeight::medium});
    auto* chevron = new SymbolView("chevron.right", 10, SorvelPalette::inkMuted);
    updatesDisclosure_ = new PlainButton(HStack(Qt::AlignVCenter, 6, {chevron, updatesTitle}));
    updatesDisclosure_->setObjectName(QStringLiteral("updatesDisclosure"));
    updatesDisclosure_->setAccessibleName(QStringLiteral("Application updates"));
    connect(updatesDisclosure_, &QAbstractButton::clicked, this, [this, chevron] {
        // isVisibleTo() tells whether the panel itself is folded, even while the screen around it
        // is not on display, where isVisible() would say false for an open panel too. Asked again
        // after the switch, it gives the new state for the chevron.
        updatesPanel_->setVisible(!updatesPanel_->isVisibleTo(this));
        chevron->setName(updatesPanel_->isVisibleTo(this) ? "chevron.down" : "chevron.right");
    });

    auto* adobeLink = new SorvelButton(QStringLiteral("Adobe uninstall instructions ↗"), false);
    connect(adobeLink, &QAbstractButton::clicked, this, [adobeLink] {
        DesktopOpening::openAddress(AppUninstallHandoff::adobeInstructionsURL(), adobeLink,
                                    QStringLiteral("Couldn't open Adobe's uninstall instructions."));
    });
    adobeNote_ =
        VStack(Qt::AlignLeft, 6, {new SorvelNotice(qs(ApplicationDetail::adobeNote), "info.circle"), adobeLink});
    auto* ownership = new SorvelNotice(qs(ApplicationDetail::ownershipNote), "shield");
    administratorCard_ = new AdministratorCard;
    // A tick only changes the selection in the uninstall controller. The rows, the count and the
    // action bar follow when that observed selection leads to refresh().
    components_ = new ApplicationComponents(
        [this](const std::string& path, bool on) { uninstall_->setComponentSelected(path, on); });
    Box* appDetail = VStack(Qt::AlignLeft, 20,
                            {header, fillWidth(footprint_), oneDriveNote_,
                             fillWidth(VStack(Qt::AlignLeft, 0, {updatesDisclosure_, updatesPanel_})), adobeNote_,
                             ownership, administratorCard_, fillWidth(components_), Spacer{}});
    appDetail->padding(25);
    appDetail_ = appDetail;
    // One callback serves all states of the button: refreshApp() decides what the button stands
    // for, and act() receives that action when it is clicked.
    actionBar_ = new UninstallActionBar(
        services_.cleanup, [this](UninstallButton::Action action) { act(action); },
        [this] { uninstall_->cancelCleanup(); });

    return new ScrollWithFooter(appDetail, actionBar_);
}

// Builds the pane for several apps. Removing an app here unticks it in the controller, just as its
// check box in the list does, so both places follow bulkApps. Removing the last one empties
// bulkApps, and refresh() goes back to the selected app or the empty pane.
QWidget* ApplicationsView::makeBulkPane() {
    bulkList_ = new AppBulkUninstallView(AppBulkUninstallView::Actions{
        .remove = [this](const std::string& path) { controller_->setChecked(path, false); },
        .setSelection =
            [this](BulkUninstallPresentation::Selection chosen) { uninstall_->setBulkSelection(std::move(chosen)); },
    });
    bulkPanel_ =
        new BulkUninstallPanel(services_.cleanup, BulkUninstallPanel::Actions{
                                                      .clear = [this] { controller_->clearBulkSelection(); },
                                                      .uninstall = [this] { uninstall_->startBulkUninstall(); },
                                                      .cancel = [this] { uninstall_->cancelBulkUninstall(); },
                                                  });
    auto* pane = new QWidget;
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The list takes all spare height and scrolls alone; the panel with the uninstall and cancel
    // buttons stays in view beneath it.
    layout->addWidget(new ScrollView(bulkList_), 1);
    layout->addWidget(bulkPanel_);
    return pane;
}

// The app's and the several apps' panes are built when first shown: most visits show the empty state.
QWidget* ApplicationsView::makeDetail() {
    Box* empty = VStack(Qt::AlignHCenter, 10,
                        {new SymbolView("app.dashed", 32, SorvelPalette::violet),
                         new Text(QStringLiteral("Choose an app"), TextStyle{.size = 18, .weight = FontWeight::medium}),
                         new Text(QStringLiteral("See how much space it uses and which files belong to it."),
                                  TextStyle{.size = 12,
                                            .color = SorvelPalette::inkMuted,
                                            .wraps = true,
                                            .alignment = Qt::AlignHCenter | Qt::AlignVCenter}),
                         Spacer{}});
    empty->padding(40);
    emptyDetail_ = empty;

    if (services_.leftovers) {
        leftoversDetail_ = new AppLeftoversView(
            AppLeftoversView::Services{
                .leftovers = *services_.leftovers,
                .cleanup = services_.cleanup,
                .telemetry = services_.telemetry,
                .reveal = [this](const FileURL& url) { revealInFileManager(url, this); },
            },
            {});
    } else {
        // Without the service a title alone stands in, so leftoversDetail_ is never null and
        // refresh() can show or hide it without a test.
        Box* leftovers = VStack(Qt::AlignLeft, 10,
                                {new Text(QStringLiteral("Leftovers from removed apps"),
                                          TextStyle{.size = 18, .weight = FontWeight::medium}),
                                 Spacer{}});
        leftovers->padding(25);
        leftoversDetail_ = leftovers;
    }

    auto* detail = new QWidget;
    // Kept as a member because refresh() inserts the other two panes here later.
    detailLayout_ = new QVBoxLayout(detail);
    QVBoxLayout* layout = detailLayout_;
    layout->setContentsMargins(0, 0, 0, 0);
    // Every pane gets the same stretch. Hidden widgets take no room in the layout, so the one that
    // shows fills the card.
    layout->addWidget(empty, 1);
    layout->addWidget(leftoversDetail_, 1);
    return detail;
}

// Needs the leftovers service; both callers sit inside the constructor's test for it.
void ApplicationsView::refreshLeftovers() {
    const auto summary = ApplicationsListing::leftoversSummary(*services_.leftovers);
    list_->setLeftoversSummary(qs(summary.text), summary.found);
}

// Runs at every showing, not just the first, so the inventory is asked for anew when the user
// comes back to the screen.
void ApplicationsView::showEvent(QShowEvent* event) {
    SectionScreen::showEvent(event);
    takeRevealRequest();
    controller_->refreshInventory();
}

// Redraws the screen from the current values. Leftovers win over several ticked apps, and those
// over the selected app; the empty pane is what remains. With two apps ticked and a third
// selected, the bulk pane shows, and unticking both brings the third one's pane back.
void ApplicationsView::refresh() {
    const bool busy = services_.cleanup.busy.get();
    refresh_->setText(controller_->refreshing.get() ? QStringLiteral("Refreshing\u2026")
                                                    : QStringLiteral("Refresh inventory"));
    refresh_->setEnabled(!controller_->refreshing.get() && !busy);
    const bool leftovers = controller_->showingLeftovers.get();
    installedToggle_->setText(QStringLiteral("Installed apps \u00b7 %1").arg(controller_->apps->size()));
    installedToggle_->setPrimary(!leftovers);
    leftoversToggle_->setPrimary(leftovers);
    installedToggle_->setEnabled(!busy);
    leftoversToggle_->setEnabled(!busy);

    const auto app = controller_->selectedApp();
    const bool bulk = !controller_->bulkApps->empty();
    const bool showsApp = !leftovers && !bulk && app.has_value();
    // Built once and then kept; later visits only show and refill it.
    if (showsApp && appPane_ == nullptr) {
        appPane_ = makeAppPane();
        detailLayout_->insertWidget(0, appPane_, 1);
    }
    // The index keeps one order whichever pane came first. Bulk first gives bulk, empty,
    // leftovers, and the app pane then goes in at 0. App first gives app, empty, leftovers, and
    // bulk goes in at 1. Both end as app, bulk, empty, leftovers.
    if (!leftovers && bulk && bulkDetail_ == nullptr) {
        bulkDetail_ = makeBulkPane();
        detailLayout_->insertWidget(appPane_ ? 1 : 0, bulkDetail_, 1);
    }
    // The four conditions exclude each other and cover every case, so exactly one pane shows. A
    // change to one of them needs a matching change to the others.
    if (appPane_) appPane_->setVisible(showsApp);
    if (bulkDetail_) bulkDetail_->setVisible(!leftovers && bulk);
    emptyDetail_->setVisible(!leftovers && !bulk && !app);
    leftoversDetail_->setVisible(leftovers);
    // Each pane is drawn while it shows (it may not exist yet otherwise); showing it again passes here first.
    if (showsApp) refreshApp(*app, busy);
    if (!leftovers && bulk) refreshBulk(busy);
    // Drawn whichever pane shows, as the vendor panel lies above the list and the detail.
    refreshVendor();
    message_->setText(qs(controller_->message->value_or("")));
    message_->parentWidget()->setVisible(controller_->message->has_value());
}

// Fills the single app's pane, which must exist by now. The facts that several parts depend on
// (protected, busy, vendor handoff) are worked out once here and handed to each, so rows, notes
// and action bar can't disagree within one drawing.
void ApplicationsView::refreshApp(const InstalledApplication& app, bool busy) {
    const AppUninstallController& u = *uninstall_;
    const bool isProtected = app.isSystemApplication();
    detailIcon_->setPixmap(applicationIcon(app.id(), 58));
    detailTitle_->setText(qs(app.name));
    detailVersion_->setText(qs(ApplicationDetail::versionLine(app)));
    detailPath_->setText(qs(app.id()));
    detailPath_->setToolTip(qs(app.id()));
    // Called on each refresh, also for the same app; the section then keeps its last message.
    updates_->display(app, isProtected, busy);
    footprint_->display(u.components.get(), u.measuring.get());
    oneDriveNote_->setVisible(ApplicationDetail::showsOneDriveNote(app));
    adobeNote_->setVisible(ApplicationDetail::showsAdobeNote(app));
    const bool hasHandoff = u.vendorHandoff->has_value();
    components_->display(
        ApplicationDetail::componentRows(
            u.components.get(), u.selection.get(), app,
            {.isProtected = isProtected, .measuring = u.measuring.get(), .busy = busy, .hasHandoff = hasHandoff}),
        ApplicationDetail::componentsCount(u.selection->size(), hasHandoff), u.measuring.get());
    // Without a helper service the status counts as off, so the card and the button still have a
    // state to draw.
    const auto status = services_.adminHelper ? services_.adminHelper->status.get()
                                              : SorvelAdminHelper::Status{SorvelAdminHelper::Status::Kind::off, {}};
    administratorCard_->setVisible(ApplicationDetail::showsAdministratorCard(u.components.get()));
    administratorCard_->display(status);
    // One presentation decides both the tone of the status text and the button, which keeps the
    // two in agreement.
    const auto presentation = u.presentation(app);
    AppUninstallController& writable = *uninstall_;
    const bool waiting = writable.preparation().waiting.get();
    // The engine can be busy while the preparation still waits. Busy and waiting together give no
    // progress; busy alone does. The waiting flag goes to the button as well, which can then offer
    // another action.
    actionBar_->display(UninstallActionBar::Content{
        .warning = !hasHandoff && !isProtected,
        .progress = busy && !waiting,
        .status = u.barText(app),
        .statusMuted = presentation.kind == AppUninstallPresentation::Kind::ready,
        .helperMessage = u.adminHelperMessage.get(),
        .button = uninstallButton(presentation, status, waiting, app.name),
    });
}

// Fills the pane for several apps. Walking the inventory gives the ticked apps in its order, not
// in the order they were ticked, and skips a ticked path the inventory no longer has.
void ApplicationsView::refreshBulk(bool busy) {
    AppUninstallController& u = *uninstall_;
    std::vector<InstalledApplication> chosen;
    for (const auto& app : controller_->apps.get())
        if (controller_->bulkApps->count(app.id()) != 0) chosen.push_back(app);
    const std::size_t count = controller_->bulkApps->size();
    bulkList_->display({.apps = chosen,
                        .inspections = u.bulkInspections.get(),
                        .errors = u.bulkErrors.get(),
                        .selection = u.bulkSelection.get(),
                        .busy = busy});
    // Sums the chosen components only, not all that belongs to the apps. The addition goes through
    // SaturatingMath because a plain signed sum would be undefined on overflow.
    std::int64_t bytes = 0;
    for (const auto& component : u.bulkChosenComponents()) bytes = SaturatingMath::addBytes(bytes, component.bytes);
    AppUninstallBatch& batch = u.batch();
    const bool needsHelper = u.bulkNeedsAdministrator();
    // Three things can block the uninstall button: an unready selection, a needed administrator
    // and a running operation. Attention is kept for the first, and only once measuring has ended.
    // A ready selection that needs the administrator therefore shows the helper's status and a
    // disabled button, but no attention.
    bulkPanel_->display(BulkUninstallPanel::Content{
        .progressLine = batch.running.get() ? std::optional<std::string>(ApplicationDetail::bulkProgressLine(
                                                  batch.index.get(), batch.total.get(), batch.appName.get()))
                                            : std::nullopt,
        .cancellationRequested = batch.cancelled.get(),
        .administrator = needsHelper && services_.adminHelper
                             ? std::optional<SorvelAdminHelper::Status>(services_.adminHelper->status.get())
                             : std::nullopt,
        .status = ApplicationDetail::bulkStatus(u.bulkMeasuring.get(), count, bytes),
        .buttonTitle = ApplicationDetail::bulkButtonTitle(count),
        .buttonEnabled = u.bulkReady() && !needsHelper && !busy,
        .clearEnabled = !busy,
        .attention = !u.bulkMeasuring.get() && !u.bulkReady(),
    });
}

// The panel is filled only while a vendor's app is pending, since it has nothing to describe
// otherwise. A busy engine disables all of it at once, the check included.
void ApplicationsView::refreshVendor() {
    const auto& pending = uninstall_->pendingVendorApp.get();
    vendorPanel_->parentWidget()->setVisible(pending.has_value());
    vendorPanel_->setEnabled(!services_.cleanup.busy.get());
    if (pending)
        vendorPanel_->display(*pending, uninstall_->vendorResult.get(), uninstall_->checkingVendor.get(),
                              uninstall_->vendorLeftovers.get());
}

void ApplicationsView::act(UninstallButton::Action action) {
    // The copy is held for the whole call, so a selection that changes meanwhile doesn't swap the
    // app being handled. Without a selected app no action runs, not even those that don't take the
    // app.
    const auto app = controller_->selectedApp();
    if (!app) return;
    // There is no default case, so a compiler that checks enum switches can point here when an
    // action is added.
    switch (action) {
    case UninstallButton::Action::cancelQuitting: uninstall_->cancelQuitting(); break;
    case UninstallButton::Action::setUpHelper: uninstall_->setUpAdministratorHelper(); break;
    case UninstallButton::Action::openApprovalSettings: uninstall_->openApprovalSettings(); break;
    case UninstallButton::Action::vendorHandoff: uninstall_->startVendorHandoff(*app); break;
    case UninstallButton::Action::uninstall: uninstall_->uninstall(*app); break;
    }
}

}  // namespace sorvel
