#include "SorvelApp/Applications/ApplicationsView.h"

#include "SorvelApp/Applications/AdministratorCard.h"
#include "SorvelApp/Applications/ApplicationUpdates.h"
#include "SorvelApp/Applications/ApplicationsListColumn.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/DesignSystem/SorvelPageHeader.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Session/ScanSession.h"
#include "SorvelApp/Shared/RevealInFileManager.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/Uninstall/AppLeftoversView.h"
#include "SorvelScanner/Applications/ApplicationInventory.h"
#include "SorvelScanner/Uninstall/AppLeftoversController.h"
#include "SorvelScanner/Applications/SorvelAdminHelper.h"
#include "SorvelScanner/Cleanup/CleanupCoordinator.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace sorvel {

ApplicationsView::ApplicationsView(Services services, QWidget* parent)
    : SectionScreen(parent),
      services_(std::move(services)),
      controller_(std::make_unique<ApplicationsController>(services_.controller)) {
    setObjectName(QStringLiteral("applications"));
    CleanupCoordinator& cleanup = services_.controller.cleanup;
    list_ = new ApplicationsListColumn(*controller_, cleanup.busy, services_.controller.telemetry);
    listCard_ = padded(list_, Edges::symmetric(12, 17));
    listCard_->background(SorvelPalette::card, Shape::rounded(20));
    listCard_->setFixedWidth(300);

    Box* detailCard = padded(makeDetail(), Edges::all(0));
    detailCard->background(SorvelPalette::card, Shape::rounded(20));

    auto* mainRow = new QWidget;
    auto* mainLayout = new QHBoxLayout(mainRow);
    mainLayout->setContentsMargins(23, 0, 23, 23);
    mainLayout->setSpacing(18);
    mainLayout->addWidget(listCard_);
    mainLayout->addWidget(detailCard, 1);

    message_ = new Text({}, TextStyle{.size = 10, .color = SorvelPalette::inkMuted, .wraps = true});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(mainRow, 1);
    layout->addWidget(padded(message_, Edges{0, 23, 8, 23}));

    connect(this, &SectionScreen::activeChanged, this, [this](bool active) { controller_->setActive(active); });
    connect(this, &SectionScreen::windowWidthChanged, this,
            [this] { listCard_->setFixedWidth(isCompact() ? 260 : 300); });
    Observe::changes(this, controller_->apps, controller_->selected, controller_->showingLeftovers,
                     controller_->bulkApps, controller_->refreshing, controller_->message, controller_->sizes,
                     cleanup.busy, [this] { refresh(); });
    if (services_.adminHelper) Observe::changes(this, services_.adminHelper->status, [this] { refresh(); });
    if (AppLeftoversController* leftovers = services_.leftovers) {
        Observe::changes(this, leftovers->items, leftovers->sizes, leftovers->checked, leftovers->loading,
                         leftovers->measuring, [this] { refreshLeftovers(); });
        Observe::changes(this, controller_->apps, controller_->runningOwnerIDs, [this] {
            // The apps still installed or running own their data: none of it is a leftover.
            std::set<std::string> known = ApplicationInventory::bundleIDs(controller_->apps.get());
            known.insert(controller_->runningOwnerIDs->begin(), controller_->runningOwnerIDs->end());
            static_cast<AppLeftoversView*>(leftoversDetail_)->setKnownIdentifiers(std::move(known));
        });
        refreshLeftovers();
    }
    refresh();
}

ApplicationsView::~ApplicationsView() = default;

QWidget* ApplicationsView::makeHeader() {
    refresh_ = new SorvelButton(QStringLiteral("Refresh inventory"), false);
    connect(refresh_, &QAbstractButton::clicked, this, [this] { controller_->refreshInventory(); });
    Box* headerRow = HStack(Qt::AlignVCenter, 12, {new SorvelPageHeader(qs(title), qs(subtitle)), Spacer{}, refresh_});
    headerRow->padding(Edges{19, 30, 18, 30});

    installedToggle_ = new SorvelButton({}, true);
    connect(installedToggle_, &QAbstractButton::clicked, this, [this] { controller_->showLeftovers(false); });
    leftoversToggle_ = new SorvelButton(QStringLiteral("Leftovers from removed apps"), false);
    connect(leftoversToggle_, &QAbstractButton::clicked, this, [this] { controller_->showLeftovers(true); });
    Box* toggle = HStack(Qt::AlignVCenter, 8, {installedToggle_, leftoversToggle_, Spacer{}});
    toggle->padding(Edges{0, 30, 14, 30});
    return VStack(Qt::AlignLeft, 0, {headerRow, toggle});
}

QWidget* ApplicationsView::makeDetail() {
    detailTitle_ = new Text({}, TextStyle{.size = 24, .weight = FontWeight::medium, .truncates = true});
    detailVersion_ = new Text({}, TextStyle{.size = 10, .color = SorvelPalette::inkMuted, .truncates = true});
    detailPath_ = new Text({}, TextStyle{.size = 10,
                                         .color = SorvelPalette::inkMuted,
                                         .truncates = true,
                                         .truncationMode = Qt::ElideMiddle,
                                         .selectable = true});
    auto* reveal = new SorvelButton(QStringLiteral("Show in Finder"), false);
    reveal->setSymbol("folder");
    connect(reveal, &QAbstractButton::clicked, this, [this] {
        if (const auto app = controller_->selectedApp()) revealInFileManager(app->url, this);
    });
    Box* header =
        HStack(Qt::AlignVCenter, 14,
               {StackChild(VStack(Qt::AlignLeft, 3, {detailTitle_, detailVersion_, detailPath_})), Spacer{}, reveal});
    auto* ownership = new SorvelNotice(QStringLiteral("Shared files stay. Group Containers, Containers and ambiguous "
                                                      "data are excluded. A matching name alone does not prove "
                                                      "ownership."),
                                       "shield");
    administratorCard_ = new AdministratorCard;
    updates_ = new ApplicationUpdatesSection(services_.controller.telemetry,
                                             ApplicationUpdatesSection::Actions{.openPage = [](std::string_view url) {
                                                 return QDesktopServices::openUrl(QUrl(qs(url)));
                                             }});
    Box* updatesPanel = padded(updates_, Edges::all(14));
    updatesPanel->background(SorvelPalette::canvas, Shape::rounded(14));
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    Box* appDetail = VStack(Qt::AlignLeft, 20, {header, updatesPanel, ownership, administratorCard_, Spacer{}});
    appDetail->padding(25);
    appDetail_ = appDetail;

    Box* empty = VStack(Qt::AlignHCenter, 10,
                        {new SymbolView("app.dashed", 32, SorvelPalette::violet),
                         new Text(QStringLiteral("Choose an app"), TextStyle{.size = 18, .weight = FontWeight::medium}),
                         new Text(QStringLiteral("See how much space it uses and which files belong to it."),
                                  TextStyle{.size = 12, .color = SorvelPalette::inkMuted})});
    empty->padding(40);
    emptyDetail_ = empty;

    if (services_.leftovers) {
        leftoversDetail_ = new AppLeftoversView(
            AppLeftoversView::Services{
                .leftovers = *services_.leftovers,
                .cleanup = services_.controller.cleanup,
                .telemetry = services_.controller.telemetry,
                .reveal = [this](const FileURL& url) { revealInFileManager(url, this); },
            },
            {});
    } else {
        Box* leftovers = VStack(Qt::AlignLeft, 10,
                                {new Text(QStringLiteral("Leftovers from removed apps"),
                                          TextStyle{.size = 18, .weight = FontWeight::medium}),
                                 Spacer{}});
        leftovers->padding(25);
        leftoversDetail_ = leftovers;
    }

    auto* detail = new QWidget;
    auto* layout = new QVBoxLayout(detail);
    layout->setContentsMargins(0, 0, 0, 0);
    appScroll_ = new ScrollView(appDetail);
    layout->addWidget(appScroll_, 1);
    layout->addWidget(empty, 1);
    layout->addWidget(leftoversDetail_, 1);
    return detail;
}

void ApplicationsView::refreshLeftovers() {
    const AppLeftoversController& leftovers = *services_.leftovers;
    std::set<std::string> removedApps;
    for (const auto& item : leftovers.items.get()) removedApps.insert(item.bundleID);
    const auto summary = ApplicationsListing::leftoversSummary(
        removedApps.size(), leftovers.totalBytes(leftovers.items.get()), leftovers.checked.get(),
        leftovers.loading.get(), leftovers.measuring.get());
    list_->setLeftoversSummary(qs(summary.text), summary.found);
}

void ApplicationsView::showEvent(QShowEvent* event) {
    SectionScreen::showEvent(event);
    controller_->refreshInventory();
}

void ApplicationsView::refresh() {
    const bool busy = services_.controller.cleanup.busy.get();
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
    appScroll_->setVisible(!leftovers && app.has_value());
    emptyDetail_->setVisible(!leftovers && !app);
    leftoversDetail_->setVisible(leftovers);
    if (app) {
        detailTitle_->setText(qs(app->name));
        detailVersion_->setText(
            qs("Version " + app->version + " \u00b7 " + app->bundleID.value_or("Unknown identifier")));
        detailPath_->setText(qs(app->id()));
        detailPath_->setToolTip(qs(app->id()));
        updates_->display(*app, app->isSystemApplication(), busy);
    }
    administratorCard_->setVisible(false);
    if (services_.adminHelper) administratorCard_->display(services_.adminHelper->status.get());
    message_->setText(qs(controller_->message->value_or("")));
    message_->parentWidget()->setVisible(controller_->message->has_value());
}

}  // namespace sorvel
