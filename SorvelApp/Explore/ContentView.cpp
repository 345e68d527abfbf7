#include "SorvelApp/Explore/ContentView.h"

#include "SorvelApp/DesignSystem/Logic/SorvelListDensity.h"
#include "SorvelApp/Explore/Logic/ExploreTelemetry.h"
#include "SorvelApp/Explore/ExploreBars.h"
#include "SorvelApp/Toolkit/QtText.h"

#include "SorvelApp/DesignSystem/SegmentedPicker.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelCard.h"
#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/DesignSystem/SorvelPageHeader.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Explore/ActionTarget.h"
#include "SorvelApp/Explore/EmptyStateView.h"
#include "SorvelApp/Explore/ExploreInspector.h"
#include "SorvelApp/Explore/FileKindsPanel.h"
#include "SorvelApp/Explore/FolderHeaderView.h"
#include "SorvelApp/Explore/GetInfoView.h"
#include "SorvelApp/Explore/LabelledPicker.h"
#include "SorvelApp/Explore/LargeFilesView.h"
#include "SorvelApp/Explore/ModificationAgeView.h"
#include "SorvelApp/Explore/NativeFilePreview.h"
#include "SorvelApp/Explore/OutlineView.h"
#include "SorvelApp/Shared/SorvelFullDiskAccess.h"
#include "SorvelApp/Session/Logic/ScanSession.h"
#include "SorvelApp/Session/Logic/ScanNavigation.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/DesignSystem/SorvelReducedMotion.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/RoundedCover.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/Popover.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "SorvelApp/Toolkit/UserDefaultBinding.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Treemap/TreemapView.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"
#include "model/NodeStore.h"
#include "platform/UserDefaults.h"

#include <QtCore/QEvent>
#include <QtCore/QScopedValueRollback>
#include <QtCore/QTimer>
#include <QtGui/QKeySequence>
#include <QtGui/QMouseEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStackedWidget>

#include <algorithm>
#include <cmath>

namespace sorvel {

namespace {

constexpr int contentMinimum = 160;
// What the content keeps when the card is shorter than its rows and the least height together.
constexpr int contentFloor = 56;
// Below the content area.
constexpr int contentPadding = 12;

}  // namespace

ContentView::ContentView(const ExploreServices& services, ExploreControllers controllers, QWidget* parent)
    : SectionScreen(parent),
      services_(services),
      controllers_(std::move(controllers)),
      filter_(controllers_.nameFilter.get()),
      screen_({.session = services.session,
               .navigation = services.navigation,
               .filter = *filter_,
               .telemetry = services.telemetry,
               .defaults = services.defaults,
               .notifications = services.notifications,
               .home = services.cleanup.home(),
               .act = [this](ItemMenuAction action, NodeID id, const FileURL& url) { act(action, id, url); }}) {
    setAccessibleName(QStringLiteral("Files"));

    // The main card.
    folderHeader_ = new FolderHeaderView(services_);
    const ExploreModeRow modeRow =
        makeExploreModeRow(screen_.exploreMode.get(), this,
                           {.pickMode = [this](ExploreMode mode) { setExploreMode(mode); },
                            .queryChanged = [this](const QString& text) { setQuery(text.toStdString()); },
                            .clearQuery = [this] { clearQuery(); }});
    modePicker_ = modeRow.picker;
    searchCapsule_ = modeRow.searchCapsule;
    search_ = modeRow.search;
    clearSearch_ = modeRow.clearSearch;
    headerArea_ = VStack(Qt::AlignLeft, 11, {fillWidth(folderHeader_), modeRow.row});
    // The mode row sees the width of the screen, so the search field goes back beside the picker when it fits.
    fillWidth(headerArea_);
    const ExploreToolbar bar = makeExploreToolbar(
        colorByKind(), this,
        {.pickSizeMode =
             [this](int index) {
                 ScanSession& session = services_.session;
                 services_.navigation.setSizeMode(index == 0 ? SizeMode::physical : SizeMode::logical);
                 session.sizeModeDidChange();
             },
         .pickColorByKind = [this](bool byKind) { setColorByKind(byKind); },
         .pickSortKey = [this](int index) { setSortKey(OutlineSortKeys::allCases[static_cast<std::size_t>(index)]); }});
    sizePicker_ = bar.sizePicker;
    colorByGroup_ = bar.colorByGroup;
    colorBy_ = bar.colorBy;
    sortGroup_ = bar.sortGroup;
    sortPicker_ = bar.sortPicker;
    toolbarNote_ = bar.note;
    Box* toolbar = bar.row;
    toolbar->padding(Edges{0, 23, 10, 23});
    protectedNotice_ = new SorvelNotice({}, "lock.shield");
    Box* protectedRow = VStack(Qt::AlignLeft, 0, {protectedNotice_});
    protectedRow->padding(Edges{0, 17, 10, 17});
    const UnreadableFoldersNotice unreadable =
        makeUnreadableFoldersNotice(this, [this] { openAccessSettings(services_.fullDiskAccess, allowAccess_); });
    unreadableNotice_ = unreadable.notice;
    unreadableText_ = unreadable.text;
    allowAccess_ = unreadable.allowAccess;
    Observe::changes(this, services_.fullDiskAccess.status, [this] { refreshAccessButton(); });
    Box* unreadableRow = VStack(Qt::AlignLeft, 0, {unreadableNotice_});
    unreadableRow->padding(Edges{0, 17, 10, 17});
    protectedNotice_->setProperty("row", QVariant::fromValue<QObject*>(protectedRow));
    unreadableNotice_->setProperty("row", QVariant::fromValue<QObject*>(unreadableRow));

    content_ = new QStackedWidget;
    content_->setMinimumHeight(contentMinimum);
    // The content takes the room the other rows leave; its own preferred height never squeezes them.
    content_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    scanningView_ = new ExploreScanningCard([this] { services_.session.cancelScan(); });
    emptyState_ = new EmptyStateView([this] { scanHomeFolder(); }, [this] { requestOpenPanel(); });
    treemap_ = new TreemapView(
        services_.session, services_.navigation, *controllers_.treemap, colorByKind(),
        [this](NodeID id, QWidget* view, QMouseEvent* event) {
            auto* menu = new QMenu(view);
            ActionTarget::fillMenu(*menu, id, services_);
            connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
            if (menu->isEmpty()) {
                menu->deleteLater();
                return;
            }
            menu->popup(event ? event->globalPosition().toPoint() : view->mapToGlobal(view->rect().center()));
        },
        [this](NodeID id) { preview(id); });
    outline_ = new OutlineView(services_, [this](NodeID id) { preview(id); });
    // A density chosen in Settings reaches the list already built, as it does every other window.
    UserDefaultBinding::bind(outline_, services_.defaults, std::string(ListDensity::defaultsKey),
                             [outline = outline_](const UserDefaultBinding& binding) {
                                 outline->setDensity(
                                     qs(binding.stringValue().value_or(std::string(ListDensity::comfortable))));
                             });
    connect(outline_, &OutlineView::sortKeyChanged, this, [this](OutlineSortKey key) { setSortKey(key); });
    largeFiles_ = new LargeFilesView(services_, *controllers_.largeFiles, [this](NodeID id) { preview(id); });
    ageMap_ = new ModificationAgeView(services_, *controllers_.ageSummary);
    for (QWidget* page :
         std::initializer_list<QWidget*>{scanningView_, emptyState_, treemap_, outline_, largeFiles_, ageMap_})
        content_->addWidget(page);
    // The rounded corners and the fade are painted over the content by one cover.
    auto* clipHost = new Box(Box::Axis::vertical, Qt::AlignLeft, 0);
    clipHost->add(content_);
    clipHost->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    contentCover_ = new RoundedCover(clipHost, SorvelPalette::card, 12);
    Box* contentArea = VStack(Qt::AlignLeft, 0, {clipHost});
    contentArea->padding(Edges{0, 17, 12, 17});
    contentArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    legend_ = new KindLegendStrip([this](KindCategory category) {
        services_.navigation.toggleHighlight(category, services_.session.kinds.get());
    });

    kindsButton_ = new SorvelLinkButton(QStringLiteral("File kinds"));
    connect(kindsButton_, &QAbstractButton::clicked, this, [this] { setShowKinds(!showKinds()); });
    Box* footer = HStack(Qt::AlignVCenter, 8, {Spacer{0}, kindsButton_});
    footer->padding(Edges{0, 23, 17, 23});
    fillWidth(footer);

    Box* card =
        VStack(Qt::AlignLeft, 0, {headerArea_, toolbar, protectedRow, unreadableRow, contentArea, legend_, footer});
    card->background(SorvelPalette::card, Shape::rounded(20));
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    card_ = card;
    cardRows_ = {headerArea_, toolbar, protectedRow, unreadableRow, legend_, footer};
    card->installEventFilter(this);

    // The inspector column.
    auto* placeholderText =
        VStack(Qt::AlignLeft, 16,
               {new SymbolView("folder.fill", 36, SorvelPalette::series[0]),
                // Wraps in the narrow column with larger text.
                new Text(QStringLiteral("A little more detail"),
                         TextStyle{.size = 17, .weight = FontWeight::medium, .wraps = true}),
                new Text(QStringLiteral("Select a file or folder to see its size, path and available actions."),
                         TextStyle{.size = 12, .color = SorvelPalette::inkMuted, .wraps = true})});
    inspectorPlaceholder_ = new SorvelCard(placeholderText);
    // The pane is built for the first target: the screen's first showing has none.
    inspectorHost_ = new QWidget;
    auto* hostLayout = new QVBoxLayout(inspectorHost_);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    inspectorHost_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    inspectorHost_->setVisible(false);
    inspectorColumn_ = VStack(Qt::AlignLeft, 0, {inspectorPlaceholder_, inspectorHost_, Spacer{0}});
    // The pane takes the column's height; the placeholder card keeps its own, the spacer below it.
    qobject_cast<QBoxLayout*>(inspectorColumn_->stackLayout())->setStretch(1, 1);
    inspectorColumn_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);

    Box* body = HStack(Qt::AlignTop, 18, {card, inspectorColumn_});
    auto* pageHeader = new SorvelPageHeader(QStringLiteral("Files"),
                                            QStringLiteral("See where your space went. Bigger box, more space."));
    Box* headerRow = VStack(Qt::AlignLeft, 0, {pageHeader});
    headerRow->padding(Edges{22, 7, 0, 7});
    Box* page = VStack(Qt::AlignLeft, 18, {headerRow, body});
    page->padding(Edges{0, 23, 23, 23});
    // The page is the window's size, taller only by what its rows and the content's least need, and then scrolls.
    // Sized here rather than by its own least height, which counts the inspector's, a pane that scrolls itself.
    page_ = page;
    pageScroll_ = new ScrollView(page);
    pageScroll_->setWidgetResizable(false);
    pageScroll_->viewport()->installEventFilter(this);
    page_->installEventFilter(this);
    // Its bars grow taller as they wrap at a narrower width.
    largeFiles_->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pageScroll_);

    // Follow the session and the filter.
    visibleIDsObservation_ = filter_->visibleIDs.observeChanges(
        [this](const std::shared_ptr<const NodeIDSet>& ids) { outline_->setVisibleIDs(ids); });
    ScanSession& session = services_.session;
    ScanNavigation& navigation = services_.navigation;
    Observe::changes(this, session.isScanning, session.progress, session.scanRootID, navigation.treemapRootID,
                     navigation.selection, navigation.sizeMode, session.kinds, navigation.highlightedKinds,
                     session.unreadableCount, session.protectedSkips, [this] { refresh(); });
    Observe::changes(this, session.store, screen_.exploreMode, [this] { refresh(); });
    Observe::changes(this, screen_.sortKey, [this] {
        outline_->setSortKey(screen_.sortKey.get());
        refresh();
    });
    Observe::changes(this, screen_.showKinds, [this] { showKindsPopover(); });
    Observe::changes(this, screen_.getInfoNodeID, [this] { showGetInfo(); });
    Observe::changes(this, screen_.previewURL, [this] { showPreview(); });
    connect(this, &SectionScreen::activeChanged, this, [this](bool active) {
        if (shown_) services_.navigation.setExploreActive(active);
        screen_.setActive(isActive());
    });
    connect(this, &SectionScreen::windowWidthChanged, this, [this] { refreshCompact(); });
    refresh();
    refreshCompact();
}

ContentView::~ContentView() {
    lifetime_.end();
    // The popover is a child; take it down while this screen is still whole and without its close handling.
    discardPopovers(this);
    // The views read their controllers to the end; they go before the controllers do.
    delete largeFiles_;
    delete ageMap_;
    delete inspector_;
    delete treemap_;
    if (previewSheet_) delete previewSheet_->findChild<NativeFilePreview*>();
}

QAbstractButton* ContentView::modeButton(ExploreMode mode) const {
    const auto& segments = modePicker_->segments();
    for (std::size_t i = 0; i < segments.size(); ++i)
        if (ExploreModes::allCases[i] == mode) return segments[i];
    return nullptr;
}

void ContentView::setQuery(const std::string& query) {
    if (query == screen_.query()) return;
    if (search_->text().toStdString() != query) {
        QSignalBlocker blocker(search_);
        search_->setText(QString::fromStdString(query));
    }
    screen_.setQuery(query);
    refresh();
}

void ContentView::showKindsPopover() {
    if (screen_.showKinds.get()) {
        if (!kindsPopover_) presentKinds();
    } else if (kindsPopover_) {
        kindsPopover_->close();
    }
}

FileKindsPanel* ContentView::kindsPanel() const {
    return kindsPopover_ ? kindsPopover_->findChild<FileKindsPanel*>() : nullptr;
}

void ContentView::presentKinds() {
    // A popup below the button (above it when the screen ends first); closing it by any means clears showKinds.
    // Not a Qt::Popup: picking a kind's colour opens a dialog, and the popover stays open behind it.
    auto* popover = new Popover(this);
    popover->setFixedSize(320, 460);
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new FileKindsPanel(services_));
    kindsPopover_ = popover;
    connect(popover, &QObject::destroyed, this, lifetime_.guard([this](QObject*) {
        if (showKinds()) setShowKinds(false);
    }));
    const QPoint below = kindsButton_->mapToGlobal(QPoint(kindsButton_->width() - 320, kindsButton_->height() + 4));
    QPoint origin = below;
    if (const QScreen* screen = kindsButton_->screen();
        screen && below.y() + 460 > screen->availableGeometry().bottom())
        origin.setY(kindsButton_->mapToGlobal(QPoint(0, 0)).y() - 460 - 4);
    popover->move(origin);
    popover->show();
}

void ContentView::setColorByKind(bool colorByKind) {
    screen_.setColorByKind(colorByKind);
    if (auto* treemap = qobject_cast<TreemapView*>(treemap_)) treemap->setColorByKind(colorByKind);
    refresh();
}

void ContentView::act(ItemMenuAction action, NodeID id, const FileURL& url) {
    ActionTarget target(services_, id, url);
    switch (action) {
    case ItemMenuAction::open: return target.open();
    case ItemMenuAction::reveal: return target.reveal();
    case ItemMenuAction::getInfo: return;  // the controller opens the sheet itself
    case ItemMenuAction::copyPath: return target.copyPath();
    case ItemMenuAction::trash: return target.moveToTrash();
    }
}

bool ContentView::eventFilter(QObject* watched, QEvent* event) {
    const bool pageResized = pageScroll_ && (watched == pageScroll_->viewport() || watched == page_);
    if ((watched == card_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) ||
        ((pageResized || watched == largeFiles_) && event->type() == QEvent::Resize))
        fitContentHeight();
    return SectionScreen::eventFilter(watched, event);
}

// The window's least height with larger text leaves the card less than its rows and the content's least height: the
// content gives up what is missing, so the header, the mode row, the toolbar and the notices stay whole.
void ContentView::fitContentHeight() {
    // Not before the page is whole, nor again from the resizes it makes.
    if (!pageScroll_ || fitting_) return;
    const QScopedValueRollback<bool> fitting(fitting_, true);
    const int width = card_->width();
    int rows = contentPadding;
    for (const QWidget* row : cardRows_)
        if (!row->isHidden()) rows += row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
    const QWidget* window = pageScroll_->viewport();
    // The card's height were the page as tall as the window.
    const int room = card_->height() - (page_->height() - window->height()) - rows;
    // Large & old keeps its bars and a few rows whole, the empty state its buttons (no inner area to scroll to
    // them), the others their least: the page grows by what the window lacks for that and the rows, and scrolls.
    const QWidget* shown = content_->currentWidget();
    const bool whole = shown == largeFiles_ || shown == emptyState_;
    int wanted = contentFloor;
    if (shown == largeFiles_) wanted = static_cast<const LargeFilesView*>(shown)->leastHeight(content_->width());
    if (shown == emptyState_) wanted = static_cast<const EmptyStateView*>(shown)->leastHeight(content_->width());
    const int below = std::max(0, wanted - room);
    int least = std::clamp(room + below, contentFloor, contentMinimum);
    // Held at that height while short: the layout would otherwise share the shortfall with the rows.
    int most = room + below < contentMinimum ? least : QWIDGETSIZE_MAX;
    if (whole) {
        least = std::max(least, wanted);
        most = QWIDGETSIZE_MAX;
    }
    if (content_->minimumHeight() != least || content_->maximumHeight() != most) {
        content_->setMinimumHeight(least);
        content_->setMaximumHeight(most);
        // The card lays out in this turn: the boxes between it and the content measure them again now, or the card
        // keeps their last heights and takes the difference from the header.
        for (QWidget* box = content_->parentWidget(); box != card_; box = box->parentWidget()) {
            box->layout()->invalidate();
            box->updateGeometry();
        }
    }
    const QSize page(window->width(), window->height() + below);
    if (page_->size() != page) page_->resize(page);
}

void ContentView::showEvent(QShowEvent* event) {
    SectionScreen::showEvent(event);
    shown_ = true;
    services_.navigation.setExploreActive(isActive());
}

void ContentView::hideEvent(QHideEvent* event) {
    SectionScreen::hideEvent(event);
    shown_ = false;
    services_.navigation.setExploreActive(false);
}

void ContentView::refreshAccessButton() {
    allowAccess_->setVisible(services_.fullDiskAccess.status.get() != FullDiskAccessStatus::granted);
}

void ContentView::refresh() {
    const ScanSession& session = services_.session;
    const std::string& q = query();
    const ExploreScreenRules::ToolbarEnd end = ExploreScreenRules::toolbarEnd(exploreMode(), q);
    modePicker_->setSelected(qs(ExploreModes::pickerTitle(exploreMode())));
    modePicker_->setToolTip(QString::fromStdString(ExploreScreenRules::modeHint(exploreMode(), q)));
    clearSearch_->setVisible(!q.empty());
    sizePicker_->setCurrentIndex(services_.navigation.sizeMode.get() == SizeMode::physical ? 0 : 1);
    colorByGroup_->setVisible(ExploreScreenRules::showsColorBy(exploreMode(), q));
    colorBy_->setCurrentIndex(colorByKind() ? 1 : 0);
    sortGroup_->setVisible(end == ExploreScreenRules::ToolbarEnd::sortPicker);
    sortPicker_->setCurrentIndex(static_cast<int>(sortKey()));
    toolbarNote_->setVisible(end == ExploreScreenRules::ToolbarEnd::treemapNote ||
                             end == ExploreScreenRules::ToolbarEnd::ageNote);
    toolbarNote_->setText(end == ExploreScreenRules::ToolbarEnd::ageNote ? QStringLiteral("By last change")
                                                                         : QStringLiteral("Bigger box, more space"));

    const auto& skips = session.protectedSkips.get();
    protectedNotice_->text()->setText(QString::fromStdString(ExploreScreenRules::protectedSkipsText(skips)));
    qobject_cast<QWidget*>(protectedNotice_->property("row").value<QObject*>())->setVisible(!skips.empty());
    const std::int64_t unreadable = session.unreadableCount.get();
    unreadableText_->setText(QString::fromStdString(ExploreScreenRules::unreadableText(unreadable)));
    qobject_cast<QWidget*>(unreadableNotice_->property("row").value<QObject*>())->setVisible(unreadable >= 1);
    refreshAccessButton();

    refreshContent();
    refreshInspector();
    refreshLegend();
}

void ContentView::refreshInspector() {
    const auto& store = services_.session.store.get();
    const NodeID id = targetNodeID();
    const bool describes = store && id >= 0 && id < store->count();
    if (describes && !inspector_) {
        inspector_ = new ExploreInspector(
            services_, [this] { showInfoForTarget(); }, [this] { previewTarget(); }, *controllers_.largestChildren);
        inspector_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        inspectorHost_->layout()->addWidget(inspector_);
        // At once, not on the next turn as a layout would show it: no frame shows the column empty.
        inspector_->show();
    }
    if (describes && inspector_->nodeID() != id) inspector_->setNodeID(id);
    inspectorHost_->setVisible(describes);
    inspectorPlaceholder_->setVisible(!describes);
}

void ContentView::refreshContent() {
    const ScanSession& session = services_.session;
    const std::string& q = query();
    const std::string key = screen_.contentKey();
    if (key != shownContentKey_) {
        const bool animated = !shownContentKey_.empty() && !ReducedMotion::isOn(services_.defaults);
        shownContentKey_ = key;
        if (animated)
            animateProperty(contentCover_, "veil", 1.0, 0.0, Animation::easeInOut(0.22), false);
        else
            contentCover_->setVeil(0);
    }
    const auto shown =
        ExploreScreenRules::content(session.isScanning.get(), session.store.get() != nullptr, exploreMode(), q);
    switch (shown) {
    case ExploreScreenRules::Content::scanning: {
        scanningView_->setProgress(session.progress.get());
        content_->setCurrentWidget(scanningView_);
        break;
    }
    case ExploreScreenRules::Content::empty: content_->setCurrentWidget(emptyState_); break;
    case ExploreScreenRules::Content::treemap: content_->setCurrentWidget(treemap_); break;
    case ExploreScreenRules::Content::large: content_->setCurrentWidget(largeFiles_); break;
    case ExploreScreenRules::Content::age: content_->setCurrentWidget(ageMap_); break;
    case ExploreScreenRules::Content::list:
        outline_->setRootID(q.empty() ? services_.navigation.treemapRootID.get() : session.scanRootID.get());
        content_->setCurrentWidget(outline_);
        break;
    }
    fitContentHeight();
}

void ContentView::refreshLegend() {
    const ScanSession& session = services_.session;
    const bool visible = ExploreScreenRules::showsLegend(colorByKind(), exploreMode(), query(),
                                                         session.store.get() != nullptr, session.isScanning.get());
    legend_->setVisible(visible);
    if (visible) legend_->setKinds(session.kinds.get(), services_.navigation.highlightedKinds.get());
}

void ContentView::refreshCompact() {
    const bool compact = isCompact();
    headerArea_->padding(Edges{24, compact ? 18.0 : 23.0, 18, compact ? 18.0 : 23.0});
    inspectorColumn_->setFixedWidth(compact ? 215 : 241);
    modePicker_->setPreferredWidth(compact ? 320 : 350);
    fitSearchCap();
}

void ContentView::fitSearchCap() {
    // The field's widths are for the standard text: its text grows with the person's size, and so does its room.
    const double scale = std::max(1.0, environment().sorvelTextScale);
    const int cap = static_cast<int>(std::lround((isCompact() ? 130 : 170) * scale));
    if (searchCapsule_->maximumWidth() != cap) searchCapsule_->setMaximumWidth(cap);
}

void ContentView::environmentChanged() {
    SectionScreen::environmentChanged();
    fitSearchCap();
    fitContentHeight();
}

void ContentView::showGetInfo() {
    const std::optional<NodeID> id = screen_.getInfoNodeID.get();
    if (id && !getInfoSheet_) {
        // An id outside the tree still opens the sheet, which then says that nothing is selected.
        if (QWidget* window = Sheets::parentWindowCandidate()) {
            auto* content = new GetInfoView(services_, *id, [this] { setGetInfoNodeID(std::nullopt); });
            getInfoSheet_ = Sheets::present(window, content, lifetime_.guard([this](int) {
                getInfoSheet_ = nullptr;
                screen_.getInfoDismissed();
            }));
        }
        // Nothing was shown: the next request must be able to open it.
        if (!getInfoSheet_) screen_.getInfoDismissed();
    }
    if (!id && getInfoSheet_) Sheets::end(getInfoSheet_, 0);
}

void ContentView::showPreview() {
    const std::optional<FileURL>& url = screen_.previewURL.get();
    if (url && !previewSheet_) {
        QWidget* window = Sheets::parentWindowCandidate();
        if (!window) return screen_.previewDismissed();
        auto* done = new SorvelButton(QStringLiteral("Done"), true);
        done->setShortcut(QKeySequence(Qt::Key_Escape));
        auto* preview = new NativeFilePreview(*url, *controllers_.preview);
        preview->setMinimumSize(600, 430);
        Box* content = VStack(Qt::AlignHCenter, 12, {preview, done});
        content->padding(20);
        connect(done, &QAbstractButton::clicked, this, [this] { setPreviewURL(std::nullopt); });
        previewSheet_ = Sheets::present(window, content, lifetime_.guard([this](int) {
            previewSheet_ = nullptr;
            screen_.previewDismissed();
        }));
        if (!previewSheet_) return screen_.previewDismissed();
    }
    if (!url && previewSheet_) Sheets::end(previewSheet_, 0);
}

}  // namespace sorvel
