/*
 * Builds the relocation screen once and then redraws it from the controllers' published state. The
 * constructor creates the widgets, wires their callbacks and subscribes one coalesced callback
 * that runs refresh(). User actions travel the other way: a widget's callback calls a controller
 * or sheets_, and the values published in reply bring the screen up to date. State that is not
 * published, such as showUnavailable_, needs a redraw by the code that changes it. The busy state
 * joins the section's own operations with the cleanup engine's, and it gates the selection, the
 * move bar and the moved items' commands.
 */
#include "SorvelApp/Relocation/RelocationView.h"

#include "SorvelApp/Shared/DesktopOpening.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/DesignSystem/SorvelPageHeader.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSpinner.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Relocation/RelocationCandidateList.h"
#include "SorvelApp/Relocation/RelocationDetails.h"
#include "SorvelApp/Relocation/RelocationDriveArea.h"
#include "SorvelApp/Relocation/RelocationMovedItemsList.h"
#include "SorvelApp/Relocation/Logic/RelocationScreenRules.h"
#include "SorvelApp/Relocation/RelocationTaskSheet.h"
#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "SorvelApp/Shared/Logic/Notifications.h"
#include "SorvelApp/Shared/RevealInFileManager.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/KeyHandling.h"
#include "SorvelApp/Toolkit/LocalFileURL.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/Popover.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"
#include "model/ScanHistory.h"

#include <QtCore/QMimeData>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace sorvel {

namespace Screen = RelocationScreenRules;
namespace Record = RelocationRecordRules;

// Binds shown_ to the controllers' values while the members are still being initialised. This
// works because services_ is declared before shown_ in the class, so records(), moveCandidates()
// and operations() already have controllers to dereference. Keep that declaration order, and pass
// a non-null controllers pointer.
RelocationView::RelocationView(Services services, QWidget* parent)
    : SectionScreen(parent),
      services_(std::move(services)),
      shown_{.drives = records().drives,
             .records = records().records,
             .corrupt = records().corrupt,
             .message = records().message,
             .tab = moveCandidates().tab,
             .search = moveCandidates().search,
             .loadingApps = moveCandidates().loadingApps,
             .loadingFolders = moveCandidates().loadingFolders,
             .selection = moveCandidates().selection,
             .task = operations().task,
             .busy = operations().busy} {
    setObjectName(QStringLiteral("relocation"));
    setAcceptDrops(true);
    // The default presenter has to be filled in before sheets_ is built, because the same hook is
    // handed on to it below.
    if (!services_.presentDialog) services_.presentDialog = presentRelocationDialog;
    RelocationRecords& r = records();
    RelocationCandidates& m = moveCandidates();
    RelocationOperations& o = operations();
    // The sheets get callbacks for the busy state and for revealing files, so both follow the same
    // rules as the rest of the screen. This object must exist before the first refresh(), which
    // ends by updating the task sheet.
    sheets_ = std::make_unique<RelocationSheets>(RelocationSheets::Services{
        .records = r,
        .candidates = m,
        .operations = o,
        .telemetry = services_.telemetry,
        .presentDialog = services_.presentDialog,
        .host = this,
        .busy = [this] { return isBusy(); },
        .reveal = [this](const FileURL& url) { reveal(url); },
    });

    driveArea_ = new RelocationDriveArea({.select =
                                              [this](const RelocationDrive& drive) {
                                                  services_.telemetry.trackFeatureAction(
                                                      SorvelFeature::ssd, TelemetryAction::chooseDestination);
                                                  // Nothing is redrawn here. The selected drive's ID
                                                  // is among the observed values, so the new choice
                                                  // reaches the drive area and the move bar through
                                                  // refresh().
                                                  records().selectDrive(drive.volumeID);
                                              },
                                          .recheck = [this] { refreshDrivesAndRecords(); }});
    auto* driveCard = HStack(Qt::AlignVCenter, 16, {fillWidth(driveArea_)});
    driveCard->padding(16)
        ->background(SorvelPalette::card, Shape::rounded(18))
        ->border(SorvelPalette::line.withOpacity(0.55));

    bannerNotice_ = new SorvelNotice({}, "info.circle");
    bannerNotice_->text()->setTextInteractionFlags(Qt::TextSelectableByMouse);
    showRecords_ = new SorvelButton(QStringLiteral("Show records"), false);
    connect(showRecords_, &QAbstractButton::clicked, this,
            [this] { reveal(ScanHistory::directory().appending("Relocations", true)); });
    auto* dismiss = new PlainButton(new SymbolView("xmark", 11, SorvelPalette::inkMuted));
    dismiss->setAccessibleName(QStringLiteral("Dismiss message"));
    connect(dismiss, &QAbstractButton::clicked, this, [this] { records().dismissMessage(); });
    dismiss_ = dismiss;
    banner_ = HStack(Qt::AlignVCenter, 10, {fillWidth(bannerNotice_), showRecords_, dismiss_});

    candidates_ = new RelocationCandidateList({
        .tab = [this](RelocationCandidates::Tab tab) { moveCandidates().setTab(tab); },
        .search = [this](const std::string& text) { moveCandidates().setSearch(text); },
        .toggle =
            [this](const RelocationItem& item) {
                // The conditions are tested again at the click, because redraws are coalesced and
                // the row may still show an earlier state.
                if (isBusy() || moveCandidates().unavailableReason(item)) return;
                // This is a copy of the published set, so the selection changes only when select()
                // is given the new one.
                auto selection = shown_.selection.get();
                // erase() returns how many entries it removed, so 0 means the item was not
                // selected and must be added. With {A, B} selected, toggling A leaves {B}, and
                // toggling it again gives {A, B}.
                if (!selection.erase(item.id())) selection.insert(item.id());
                moveCandidates().select(std::move(selection));
            },
        .quit =
            [this](const RelocationItem& item) {
                if (!services_.quitApp || services_.quitApp(item.id())) return;
                // Both the app's path and the exact words are kept. updateCandidates() uses the
                // path to notice that the app has closed, and the words to recognise its own
                // message before taking it down.
                quitNotice_ = std::pair(item.id(), Screen::quitNotSent(item));
                records().say(quitNotice_->second);
            },
        .reveal = [this](const RelocationItem& item) { reveal(item.url); },
        .toggleUnavailable =
            [this] {
                // This flag belongs to the view and is not observed, so the list has to be redrawn
                // by hand.
                showUnavailable_ = !showUnavailable_;
                updateCandidates();
            },
        .chooseFolders = [this] { chooseFolders(); },
    });
    candidatesCard_ =
        VStack(Qt::AlignLeft, 10, {applyFrame(candidates_, {.maxWidth = infinity, .maxHeight = infinity})});
    candidatesCard_->padding(16)->background(SorvelPalette::card, Shape::rounded(18));
    // Draws the card's resting border, which is why the card's styling above sets none. It needs
    // candidatesCard_ to exist.
    setDropTargeted(false);

    moved_ = new RelocationMovedItemsList({
        .command = [this](const RelocationRecord& record,
                          Record::Command command) { sheets_->runCommand(record, command); },
        .reveal = [this](const FileURL& url) { reveal(url); },
        .detailsFromMenu =
            [this](const RelocationJournal& journal) {
                // Telemetry is recorded here and not in showDetails(), so details opened by other
                // routes are not counted as this menu action.
                services_.telemetry.trackFeatureAction(SorvelFeature::ssd, TelemetryAction::inspect);
                showDetails(journal);
            },
        .checkPresence =
            [this](const RelocationJournal& journal, std::function<void(bool, bool)> answer) {
                records().checkPresence(journal, std::move(answer));
            },
    });
    auto* movedCard = VStack(Qt::AlignLeft, 10, {applyFrame(moved_, {.maxWidth = infinity, .maxHeight = infinity})});
    movedCard->padding(16)
        ->background(SorvelPalette::card, Shape::rounded(18))
        ->border(SorvelPalette::line.withOpacity(0.55));
    auto* main = HStack(Qt::AlignTop, 16,
                        {applyFrame(candidatesCard_, {.maxWidth = infinity, .maxHeight = infinity}),
                         applyFrame(movedCard, {.maxWidth = infinity, .maxHeight = infinity})});

    // header() and moveBar() also create the widgets that later updates write to, such as summary_
    // and moveButton_. They must therefore run before the first refresh().
    auto* page = VStack(Qt::AlignLeft, 16,
                        {fillWidth(header()), fillWidth(driveCard), fillWidth(banner_),
                         applyFrame(main, {.maxWidth = infinity, .maxHeight = infinity}), fillWidth(moveBar())});
    page->padding(Edges{19, 30, 22, 30});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);

    // Many values change at once; the screen is drawn once after them.
    Observe::coalesced(this, r.drives, r.selectedDriveID, r.records, r.corrupt, r.message, m.apps, m.folders,
                       m.loadingApps, m.loadingFolders, m.tab, m.search, m.selection, o.task, o.busy,
                       services_.cleanup.busy, [this] { refresh(); });
    // Drives and running apps can change while another application is in front, so both are read
    // again on return. A hidden section skips this and catches up through activeChanged when it is
    // shown.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive || !isActive()) return;
        refreshDrivesAndRecords();
        moveCandidates().refreshRunningApps();
    });
    // Opening the section loads the apps and folders, whereas returning to the application only
    // refreshes which apps are running.
    connect(this, &SectionScreen::activeChanged, this, [this](bool active) {
        if (!active) return;
        refreshDrivesAndRecords();
        moveCandidates().loadApps();
        moveCandidates().loadFolders();
    });
    // Draws the initial state. Every widget and sheets_ must exist by this point, because
    // refresh() uses them without null checks.
    refresh();
}

RelocationView::~RelocationView() {
    // Guarded callbacks are ended first. The guides popover is a child of this widget and may be
    // destroyed by the base destructor, when this class's members no longer exist, and its
    // destroyed signal would otherwise write to showGuides_.
    lifetime_.end();
    // The sheets' buttons act on this screen: they go with it.
    sheets_.reset();
}

void RelocationView::refreshDrivesAndRecords() { records().refreshDrives(); }

// A cleanup in progress blocks this screen just as a relocation does. Both flags are in the
// observed list, so a change in either one redraws what depends on this result.
bool RelocationView::isBusy() const { return shown_.busy.get() || services_.cleanup.busy.get(); }

QWidget* RelocationView::header() {
    auto* guides = new SorvelLinkButton(QStringLiteral("Docker, Python and AI models"));
    guides->setObjectName(QStringLiteral("relocationGuides"));
    guides->setSymbol("questionmark.circle");
    connect(guides, &QAbstractButton::clicked, this, [this] { showGuides(); });
    // Kept because showGuides() positions its popover against this button.
    guidesButton_ = guides;
    auto* row = HStack(Qt::AlignTop, 12,
                       {new SorvelPageHeader(QStringLiteral("Move to SSD"),
                                             QStringLiteral("Keep big apps and folders on an external drive. They "
                                                            "keep opening from the same place.")),
                        Spacer{}, padded(guides, Edges{6, 0, 0, 0})});
    return row;
}

QWidget* RelocationView::moveBar() {
    summary_ = new Text({}, {.size = 12, .weight = FontWeight::medium, .design = FontDesign::monospaced});
    spaceNote_ = new Text({}, {.size = 11, .design = FontDesign::monospaced});
    spinner_ = new SorvelSpinner(14, SorvelPalette::inkMuted);
    moveButton_ = new SorvelButton({}, true);
    moveButton_->setObjectName(QStringLiteral("relocationMove"));
    connect(moveButton_, &QAbstractButton::clicked, this, [this] { openMoveConfirmation(); });
    // Return takes the same path as the move button. Testing the button's enabled state lets the
    // rules applied in updateMoveBar() cover the keyboard too, and false is returned when nothing
    // was done.
    KeyHandling::onKeyPress(this, Qt::Key_Return, [this] {
        if (!moveButton_->isEnabled()) return false;
        openMoveConfirmation();
        return true;
    });
    auto* bar = HStack(Qt::AlignVCenter, 14, {summary_, spaceNote_, Spacer{}, spinner_, moveButton_});
    bar->padding(Edges::symmetric(18, 12))->background(SorvelPalette::fill, Shape::rounded(16));
    return bar;
}

// Redraws every region whichever value changed, so no region has to know which values it depends
// on. A new input must also be added to the observed list in the constructor, or its change will
// not lead here.
void RelocationView::refresh() {
    driveArea_->update(shown_.drives.get(), records().selectedDrive());
    updateBanner();
    updateCandidates();
    // The flag is true only when nothing is running and the records are not corrupt.
    moved_->update(shown_.records.get(), !isBusy() && !shown_.corrupt.get());
    updateMoveBar();
    sheets_->updateTaskSheet();
}

void RelocationView::updateBanner() {
    const auto& message = shown_.message.get();
    banner_->setVisible(message.has_value());
    // Without a message the banner is hidden, so its old text and icon can stay until the next
    // one.
    if (!message) return;
    const bool corrupt = shown_.corrupt.get();
    bannerNotice_->text()->setText(qs(*message));
    bannerNotice_->icon()->setName(corrupt ? "exclamationmark.triangle" : "info.circle");
    // Corrupt records swap the dismiss button for one that opens their folder, so that message
    // cannot be dismissed from the banner. Other messages get the dismiss button alone.
    showRecords_->setVisible(corrupt);
    dismiss_->setVisible(!corrupt);
}

void RelocationView::updateCandidates() {
    const RelocationCandidates& m = moveCandidates();
    RelocationCandidateList::State state;
    state.tab = shown_.tab.get();
    state.search = shown_.search.get();
    // Apps and folders load separately, so only the open tab's flag counts. While folders load,
    // the apps tab does not show as loading.
    state.loading =
        state.tab == RelocationCandidates::Tab::apps ? shown_.loadingApps.get() : shown_.loadingFolders.get();
    state.visible = m.visibleItems();
    // reasons runs parallel to visible: reasons[i] belongs to visible[i]. An entry is added for
    // available items too, so three visible items give three entries and the indexes stay aligned.
    for (const auto& item : state.visible) state.reasons.push_back(m.unavailableReason(item));
    state.drive = records().selectedDrive();
    state.selection = shown_.selection.get();
    state.busy = isBusy();
    state.showUnavailable = showUnavailable_;
    state.home = services_.cleanup.home().path;
    candidates_->update(state);

    // The notice about an app that could not be asked to quit is checked here because a change in
    // the app list leads to this method through refresh().
    if (!quitNotice_) return;
    const auto& apps = m.apps.get();
    // The app must be both listed and running to count as open, so one that has left the list also
    // ends the notice.
    const bool stillOpen = std::any_of(apps.begin(), apps.end(), [&](const RelocationItem& app) {
        return app.running && app.id() == quitNotice_->first;
    });
    if (stillOpen) return;
    // The banner is cleared only if it still shows this notice's words. A newer message stays,
    // while the stored notice is dropped in both cases.
    if (shown_.message.get() == quitNotice_->second) records().dismissMessage();
    quitNotice_.reset();
}

void RelocationView::updateMoveBar() {
    const RelocationCandidates& m = moveCandidates();
    // The texts and the enabled state are all decided by this one rule, from the selection, drive,
    // busy and corrupt flags and whether a task exists. The lines below only copy its answer into
    // the widgets.
    const auto bar = Screen::moveBar(m.selectedItems(), m.selectedBytes(), records().selectedDrive(), isBusy(),
                                     shown_.corrupt.get(), shown_.task.get().has_value());
    summary_->setText(qs(bar.summary));
    summary_->setColor(bar.hasSelection ? SorvelPalette::ink : SorvelPalette::inkMuted);
    spaceNote_->setVisible(bar.spaceNote.has_value());
    spaceNote_->setText(qs(bar.spaceNote.value_or("")));
    spaceNote_->setColor(bar.shortOfSpace ? SorvelPalette::coralInk : SorvelPalette::inkMuted);
    spinner_->setVisible(bar.spinner);
    moveButton_->setText(qs(bar.buttonTitle));
    // The title changes with the state and so does the width it needs, so the layout is told to
    // measure the button again.
    moveButton_->updateGeometry();
    moveButton_->setEnabled(bar.buttonEnabled);
}

void RelocationView::setDropTargeted(bool targeted) {
    dropTargeted_ = targeted;
    if (targeted)
        candidatesCard_->border(SorvelPalette::violet, 2);
    else
        candidatesCard_->border(SorvelPalette::line.withOpacity(0.55), 1);
}

void RelocationView::dragEnterEvent(QDragEnterEvent* event) {
    // The whole view receives the drag, so its position is converted to the card's coordinates
    // before the test. With the card's corner at (30, 200), a drag at (50, 220) becomes (20, 20).
    const QPoint at = candidatesCard_->mapFrom(this, event->position().toPoint());
    if (!event->mimeData()->hasUrls() || !candidatesCard_->rect().contains(at)) return;
    event->acceptProposedAction();
    setDropTargeted(true);
}

void RelocationView::dragLeaveEvent(QDragLeaveEvent*) { setDropTargeted(false); }

void RelocationView::dropEvent(QDropEvent* event) {
    setDropTargeted(false);
    std::vector<FileURL> urls;
    // Web addresses and other URLs that are not local files are skipped. If none is left, the list
    // is empty and nothing is added.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) urls.emplace_back(url.toLocalFile().toStdString());
    event->acceptProposedAction();
    acceptDroppedURLs(urls);
}

// Dropped items are added one at a time, as each is read.
void RelocationView::acceptDroppedURLs(const std::vector<FileURL>& urls) {
    for (const auto& url : urls) moveCandidates().addFolders({url});
}

void RelocationView::chooseFolders() {
    services_.telemetry.trackFeatureAction(SorvelFeature::ssd, TelemetryAction::chooseFolder);
    std::optional<std::vector<FileURL>> chosen;
    if (services_.chooseFolders) chosen = services_.chooseFolders();
    // An empty optional means that no choice was made and is counted as a cancelled picker. An
    // empty list is still a choice and goes on to addFolders().
    if (!chosen) {
        services_.telemetry.trackFeatureAction(SorvelFeature::ssd, TelemetryAction::pickerCancelled);
        return;
    }
    moveCandidates().addFolders(*chosen);
}

void RelocationView::reveal(const FileURL& url) {
    if (services_.reveal)
        services_.reveal(url);
    else
        revealInFileManager(url, this);
}

void RelocationView::showGuides() {
    // Allows one popover at a time. The flag is cleared when the popover object is destroyed, not
    // when it is merely hidden.
    if (showGuides_) return;
    showGuides_ = true;
    auto* popover = new Popover(this);
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    // The hints' callback may outlive the popover, and this pointer becomes null when the popover
    // is deleted.
    QPointer<Popover> weak(popover);
    layout->addWidget(relocationStorageHints(
        [this](const std::string& address) {
            if (services_.openURL)
                services_.openURL(address);
            else
                DesktopOpening::openAddress(address, this, DesktopOpening::pageText());
        },
        [this, weak] {
            // The popover is closed before the navigation request, so it does not stay open over
            // the section being opened.
            if (weak) weak->close();
            services_.notifications.post(Notifications::Navigate{"developer"});
        }));
    // The guard ties the callback to lifetime_, which the destructor ends before the members go
    // away.
    connect(popover, &QObject::destroyed, this,
            [closed = lifetime_.guard([this] { showGuides_ = false; })]() mutable { closed(); });
    // The size must be settled first, because the position depends on the width. With a button 200
    // wide and a popover 320 wide, x is 200 - 320 = -120 from the button's left edge, which lines
    // up their right edges. The popover sits 6 pixels below the button.
    popover->adjustSize();
    popover->move(
        guidesButton_->mapToGlobal(QPoint(guidesButton_->width() - popover->width(), guidesButton_->height() + 6)));
    popover->show();
}

}  // namespace sorvel
