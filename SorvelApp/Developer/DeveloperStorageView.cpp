/*
 * Draws the developer storage page as a set of slots and sends state changes through one redraw,
 * refresh(), which compares a key for each part with the key it was built from and rebuilds what
 * differs. Handlers for clicks call the cleaner controller, the screen controller or the sheets,
 * and the values these publish bring the next redraw. Cards in the list are matched one by one, so
 * an unchanged card outlives a new order. The marks opening_ and closing_ must be set before a
 * group is toggled, because the toggle redraws at once. A redraw can run inside a click on a
 * widget it replaces, so old widgets are deleted later.
 */
#include "SorvelApp/Developer/DeveloperStorageView.h"

#include "SorvelApp/Developer/DeveloperStorageViewParts.h"
#include "SorvelApp/Cleanup/PermanentDeleteConfirmation.h"
#include "SorvelApp/DesignSystem/SorvelDialog.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelChipFlow.h"
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/DesignSystem/SorvelPageHeader.h"
#include "SorvelApp/DesignSystem/SorvelFieldText.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelProgressBar.h"
#include "SorvelApp/DesignSystem/SorvelStatusChip.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Telemetry/SearchFieldTracking.h"
#include "SorvelApp/Telemetry/Logic/SorvelTelemetry.h"
#include "SorvelApp/Telemetry/Logic/TelemetryTimer.h"
#include "SorvelApp/Toolkit/AdaptiveGridLayout.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/HeightCache.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/Reveal.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "SorvelScanner/Cleanup/CleanupEngine.h"
#include "platform/SharedFormatters.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGraphicsOpacityEffect>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <map>
#include <optional>

namespace sorvel {

namespace Rules = DeveloperScreenRules;
using namespace DeveloperStorageViewParts;
using NoteKey = DeveloperScreenController::NoteKey;

namespace {

// Gives the order's position in allProjectOrders, which is also its row in the sort picker, since
// listToolbar() adds the rows from that list. An order missing from the list gives the list's
// size, one past the last row.
int orderIndex(Rules::ProjectOrder order) {
    const auto& orders = Rules::allProjectOrders;
    return static_cast<int>(std::find(orders.begin(), orders.end(), order) - orders.begin());
}

}  // namespace

// The argument is moved into services_ first, and sheets_ and screen_ then read from services_, so
// the header has to declare services_ before both. The parameter is moved from by the time the
// body runs; use the member there.
DeveloperStorageView::DeveloperStorageView(Services services, QWidget* parent)
    : SectionScreen(parent),
      services_(std::move(services)),
      sheets_({.controller = services_.controller,
               .telemetry = services_.telemetry,
               .chooseFolders = services_.chooseFolders,
               .reveal = services_.reveal,
               .confirm = services_.confirm,
               .host = this}),
      screen_({.controller = *services_.controller, .telemetry = services_.telemetry}) {
    setObjectName(QStringLiteral("developer"));
    // The page's parts, built once; each slot's content is replaced only when what it shows changes.
    const auto slot = [] {
        Box* box = VStack(Qt::AlignLeft, 0, {});
        fillWidth(box);
        return box;
    };
    contentSlot_ = slot();
    noticeSlot_ = slot();
    toolbarSlot_ = slot();
    list_ = VStack(Qt::AlignLeft, 12, {});
    fillWidth(list_);
    pageColumn_ = VStack(Qt::AlignLeft, 20, {header(), contentSlot_, noticeSlot_, toolbarSlot_, list_});
    pageColumn_->addSpacer();
    pageColumn_->padding(Edges{19, 30, 28, 30});
    auto* scroll = new ScrollView(pageColumn_);
    // Stored as a plain QWidget, but holdPagePosition() casts it back to ScrollView without a
    // check, so it has to stay one.
    page_ = scroll;
    bar_ = HStack(Qt::AlignVCenter, 18, {});
    bar_->padding(Edges{14, 24, 14, 24})->background(SorvelPalette::fill)->border(SorvelPalette::line);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch gives the page the height the bar leaves. The bar sits outside the scroll view,
    // so it stays in place while the list moves.
    layout->addWidget(scroll, 1);
    layout->addWidget(bar_);

    search_ = new QLineEdit;
    search_->setAccessibleName(QStringLiteral("Search developer storage"));
    search_->setFrame(false);
    SorvelFieldText::follow(search_, 12);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& value) { setQuery(value); });
    new SearchFieldTracking(
        search_, SorvelFeature::developer,
        [this](const QString& text) { return screen_.resultCount(text.toStdString()); }, services_.telemetry,
        services_.searchTimer ? services_.searchTimer() : nullptr);
    // Held by the view until the list's toolbar takes it: hidden, it cannot take clicks meant for the start screen.
    search_->setParent(this);
    search_->hide();

    DeveloperCleanerController& c = controller();
    CleanupEngine& cleanup = c.cleanup();
    // Many values change at once; the page is drawn once after them.
    const Observe::Coalescer redraw = Observe::coalesced(
        this, c.result, c.scanning, c.cancellationRequested, c.recheckingID, c.progress, c.message, c.needsRescan,
        c.selection, c.kept, c.projectRoots, c.commandRun, cleanup.busy, [this] { refresh(); });
    // The screen's own state is redrawn at once: a click shows its effect in the same turn.
    Observe::changes(this, screen_.tab, screen_.order, screen_.expanded, [this] { refresh(); });
    // isCompact() goes into the content and toolbar keys, so a new window width reaches the page
    // through the same comparison as other changes.
    connect(this, &SectionScreen::windowWidthChanged, this, [redraw] { redraw.request(); });
    // Fills the slots for the first time. It has to come after search_ is created: if the
    // controller already holds a result, this call builds the toolbar, which takes the field.
    refresh();
}

DeveloperStorageView::~DeveloperStorageView() = default;

// Serves typed text and calls from outside. If "abc" is passed while the field is empty, setText()
// emits textChanged and enters this method again; the nested call finds the field already equal,
// so it goes no deeper. The first test looks at the stored query, not the field, because typed
// text is in the field before this runs. The query is not among the values the constructor
// observes, so refresh() is called here.
void DeveloperStorageView::setQuery(const QString& query) {
    if (query.toStdString() == screen_.query.get()) return;
    if (search_->text() != query) search_->setText(query);
    screen_.setQuery(query.toStdString());
    refresh();
}

// Flips a group and, where motion is wanted, leaves a mark that makes its rows slide. Without a
// mark, disclosed() hands the rows back as they are and the change shows at once.
void DeveloperStorageView::toggleExpanded(const std::string& id) {
    // While a search shows every group open, the set changes without anything moving on screen.
    const bool moves = screen_.query->empty() && !Environment::of(this).sorvelReduceMotion;
    // The set still describes the state before the click: a group in it is about to close, a
    // missing one is about to open. The mark must precede the toggle, whose change to
    // screen_.expanded builds the card in the same turn.
    if (moves) (screen_.expanded->contains(id) ? closing_ : opening_) = id;
    screen_.toggleExpanded(id);
}

// Wraps the rows of a group that was just toggled in a Reveal, running from 0 to 1 for opening and
// from 1 to 0 for closing.
QWidget* DeveloperStorageView::disclosed(const std::string& id, Box* rows) {
    rows->padding(Edges{10, 0, 0, 0});
    fillWidth(rows);
    const auto motion = Animation::easeInOut(0.22);
    if (opening_ == id) {
        // A mark serves one build, so a later rebuild of the card does not slide again. fillList()
        // takes the card's key before it calls the maker, so the key was computed with the mark
        // still set.
        opening_.reset();
        auto* reveal = new Reveal(rows, 0);
        reveal->animateTo(1, motion, false);
        return fillWidth(reveal);
    }
    if (closing_ == id) {
        closing_.reset();
        auto* reveal = new Reveal(rows, 1);
        // The rows must stay in the card until the slide ends. The redraw then finds closing_
        // empty and the group closed, so showsRows() is false and the rows can go.
        reveal->animateTo(0, motion, false, [this] { refresh(); });
        return fillWidth(reveal);
    }
    return rows;
}

// Gives the card builders their way back into the view. headerOpen and showsRows differ during a
// closing slide: the header already counts as closed while the rows are still there.
DeveloperCardContext DeveloperStorageView::cardContext() {
    return {
        .controller = controller(),
        .telemetry = services_.telemetry,
        .owner = this,
        .toggleExpanded = [this](const std::string& id) { toggleExpanded(id); },
        .showDetails = [this](const DeveloperFinding& finding) { showDetails(finding); },
        .confirmRun = [this](const DeveloperCommandAvailability& available) { sheets_.confirmRun(available); },
        .headerOpen = [this](const std::string& id) { return screen_.isOpen(id); },
        .showsRows = [this](const std::string& id) { return showsRows(id); },
        .disclosed = [this](const std::string& id, Box* rows) { return disclosed(id, rows); },
    };
}

// A group being closed has already left the expanded set, so the mark keeps its rows for the
// slide. This has to be asked before disclosed(), which clears the mark.
bool DeveloperStorageView::showsRows(const std::string& id) const { return screen_.isOpen(id) || closing_ == id; }

// Brings the whole page in line with the current state; it may be called at any time, and parts
// whose key is unchanged keep their widgets, with their focus and scroll state.
void DeveloperStorageView::refresh() {
    DeveloperCleanerController& c = controller();
    keep(contentSlot_, content_, screen_.contentKey(isCompact()), [this] { return content(); });
    const auto& message = c.message.get();
    keep(noticeSlot_, notice_, message,
         [&] { return message ? new SorvelNotice(qs(*message), "info.circle") : nullptr; });
    noticeSlot_->setVisible(message.has_value());
    // A new scan hides the lists even if the old result is still set. fillList() is skipped
    // meanwhile, so cards_ keeps its widgets, and those whose content is the same afterwards are
    // used again.
    const bool listed = c.result.get() && !c.scanning.get();
    // Must run before list_ is shown or hidden below: it learns whether the list was on screen
    // from the visibility left by the previous refresh.
    holdPagePosition(listed);
    toolbarSlot_->setVisible(listed);
    list_->setVisible(listed);
    if (listed) {
        keep(toolbarSlot_, toolbar_, screen_.toolbarKey(isCompact()), [this] { return listToolbar(); });
        // Keeps the picker in step when the toolbar itself was not rebuilt. The pointer is null on
        // the tools tab.
        if (orderPicker_) orderPicker_->setCurrentIndex(orderIndex(screen_.order.get()));
        fillList();
    }

    bar_->setVisible(listed);
    if (listed) {
        // The same list makes the key and the bar, so the summary and the delete button speak of
        // one selection.
        const auto selected = c.selectedFindings();
        keep(bar_, barContent_, screen_.barKey(selected), [&] { return bottomBar(selected); });
    }
}

// Acts on the change between two refreshes. Lists giving way to a scan store the offset; further
// refreshes during that scan match no branch and leave it alone; a scan that ends without a result
// drops it; lists that return put it back. isVisibleTo() is used so that the answer does not
// depend on whether the view itself is on screen.
void DeveloperStorageView::holdPagePosition(bool listed) {
    QScrollBar* bar = static_cast<ScrollView*>(page_)->verticalScrollBar();
    const bool wasListed = list_->isVisibleTo(this);
    if (wasListed && !listed && controller().scanning.get()) {
        heldOffset_ = bar->value();
    } else if (!listed && !controller().scanning.get()) {
        heldOffset_.reset();
    } else if (listed && !wasListed && heldOffset_) {
        // The lists come back over several layout passes: follow the range until the offset fits.
        auto* follow = new QObject(this);
        const auto restore = [this, bar, follow] {
            // A range change or the zero timer can still arrive after the offset was restored and
            // before the deferred deletion of follow; there is nothing left to do then.
            if (!heldOffset_) return follow->deleteLater();
            // With 900 held and a maximum of 400, the bar goes to 400 and keeps waiting. Once the
            // maximum reaches 1500 it goes to 900 and the following ends.
            bar->setValue(std::min(*heldOffset_, bar->maximum()));
            if (bar->maximum() < *heldOffset_) return;
            heldOffset_.reset();
            follow->deleteLater();
        };
        connect(bar, &QScrollBar::rangeChanged, follow, restore);
        // Covers the case where the range already fits and rangeChanged does not fire again.
        QTimer::singleShot(0, follow, restore);
        // A shorter new result never reaches the offset: stop following before the user scrolls on their own.
        QTimer::singleShot(1000, follow, [this, follow] {
            // follow is this timer's context object, so once it has been deleted after a
            // successful restore, the timer does not fire and cannot clear an offset stored by a
            // later scan.
            heldOffset_.reset();
            follow->deleteLater();
        });
    }
}

// The test for a widget forces the first build even if the default key happens to equal the new
// one. Clearing comes before make(), but the old widgets are only scheduled for deletion; this
// lets listToolbar() move search_ out of the old toolbar into the new one before the old one is
// destroyed with its children. Deleting at once would take the field with it.
template <class Key>
void DeveloperStorageView::keep(Box* slot, Kept<Key>& part, Key key, const std::function<QWidget*()>& make) {
    if (part.widget && part.key == key) return;
    clear(slot);
    part.key = std::move(key);
    part.widget = make();
    slot->add(part.widget);
}

// The marks are part of the key so that a toggled card is built again and gets its slide, even
// when its findings are the same. withCommands is true for tool cards and false for project cards.
DeveloperScreenController::CardKey DeveloperStorageView::cardKey(const std::string& id,
                                                                 const std::vector<DeveloperFinding>& findings,
                                                                 bool withCommands) const {
    return screen_.cardKey(id, findings, withCommands, {.opening = opening_ == id, .closing = closing_ == id});
}

// Works in two passes. The first describes what the list should hold, without building widgets;
// the second matches that against cards_, reusing, building, moving and removing as needed.
void DeveloperStorageView::fillList() {
    DeveloperCleanerController& c = controller();
    // key says which card this is from one pass to the next, content says what it shows, and make
    // runs just for cards that cannot be reused. The "project:" and "tool:" prefixes keep the two
    // kinds apart in the one map.
    struct Entry {
        std::string key;
        DeveloperScreenController::ListKey content;
        std::function<QWidget*()> make;
    };
    std::vector<Entry> entries;
    const std::string& query = screen_.query.get();
    const Rules::ProjectOrder order = screen_.order.get();
    if (screen_.tab.get() == Rules::Tab::projects) {
        auto groups = c.projectGroups(query);
        // Each group's project is looked up once here, not in each comparison of the sort. A group
        // without a project stays in the map as an empty optional, so at() finds it and
        // projectPrecedes() gets null for it.
        std::map<std::string, std::optional<DeveloperProject>> projects;
        for (const auto& group : groups) projects.emplace(group.id, c.project(group.id));
        const auto projectOf = [&](const DeveloperGroup& group) -> const DeveloperProject* {
            const auto& project = projects.at(group.id);
            return project ? &*project : nullptr;
        };
        // Stable, so groups that the chosen order ranks as equal keep the order the controller
        // gave them.
        std::stable_sort(groups.begin(), groups.end(), [&](const DeveloperGroup& a, const DeveloperGroup& b) {
            return Rules::projectPrecedes(projectOf(a), sum(a.findings), projectOf(b), sum(b.findings), order);
        });
        if (order == Rules::ProjectOrder::changed) {
            entries.push_back(
                {"orderNote", NoteKey{std::string(Rules::projectOrderNote), false},
                 [] { return styled(qs(Rules::projectOrderNote), 11, SorvelPalette::inkMuted, std::nullopt, true); }});
        }
        if (groups.empty()) {
            const bool hasFolders = !c.projectRoots->empty();
            const std::string notice = Rules::projectsEmptyNotice(query, hasFolders);
            // The button's enabled state is fixed when it is built, so isBusy() is part of the key
            // and a change in it builds the entry again.
            entries.push_back({"projectsEmpty", NoteKey{notice, c.isBusy()}, [this, notice, hasFolders] {
                                   auto* button = new SorvelButton(qs(Rules::projectsEmptyButton(hasFolders)), false);
                                   button->setEnabled(!controller().isBusy());
                                   connect(button, &QAbstractButton::clicked, this, [this] { openCodeFolders(); });
                                   return fillWidth(VStack(
                                       Qt::AlignLeft, 10, {fillWidth(new SorvelNotice(qs(notice), "folder")), button}));
                               }});
        }
        for (auto& group : groups) {
            entries.push_back({"project:" + group.id, cardKey(group.id, group.findings, false),
                               [this, group] { return developerProjectCard(cardContext(), group); }});
        }
    } else {
        const auto groups = c.toolGroups(query);
        for (const auto& group : groups) {
            // The lookup is dereferenced without a check: a tool group's id has to be the raw
            // value of a known tool.
            const DeveloperTool tool = *developerTool(group.id);
            entries.push_back(
                {"tool:" + group.id, cardKey(group.id, group.findings, true),
                 [this, tool, findings = group.findings] { return developerToolCard(cardContext(), tool, findings); }});
        }
        // These tools have no findings, so they appear just when no search is on. They share the
        // "tool:" prefix with the groups above, so a tool that gains findings keeps its key and
        // changes its content.
        if (query.empty()) {
            for (const DeveloperTool tool : c.commandOnlyTools()) {
                const std::string id(rawValue(tool));
                entries.push_back({"tool:" + id, cardKey(id, {}, true),
                                   [this, tool] { return developerToolCard(cardContext(), tool, {}); }});
            }
        }
        if (entries.empty()) {
            const std::string notice = Rules::toolsEmptyNotice(query);
            entries.push_back({"toolsEmpty", NoteKey{notice, false},
                               [notice] { return fillWidth(new SorvelNotice(qs(notice), "magnifyingglass")); }});
        }
        if (const auto nothing = c.toolsWithNothingFound(); query.empty() && !nothing.empty()) {
            const QString line = qs(Rules::nothingFoundNote(nothing));
            entries.push_back(
                {"nothing", NoteKey{line.toStdString(), false}, [line] {
                     return padded(styled(line, 11, SorvelPalette::inkMuted, std::nullopt, true), Edges{4, 0, 0, 0});
                 }});
        }
    }

    // The cards move into their new order by moving their layout items: the items keep the sizes they measured,
    // so a new order lays out without measuring the rows again. Only cards whose content changed are built again.
    auto* layout = static_cast<QBoxLayout*>(list_->stackLayout());
    std::map<std::string, Kept<DeveloperScreenController::ListKey>> shown;
    int index = 0;
    for (auto& entry : entries) {
        Kept<DeveloperScreenController::ListKey> part;
        // Reuse needs the same key and equal content. A reused card leaves cards_, so what remains
        // there after the loop is either gone from the list or replaced by a newer build.
        if (auto found = cards_.find(entry.key); found != cards_.end() && found->second.key == entry.content) {
            part = found->second;
            cards_.erase(found);
        } else {
            part = {std::move(entry.content), new HeightCache(entry.make())};
            list_->add(part.widget);
        }
        // Positions before index are already final, so a card is found at index or later, and
        // taking it out does not shift the place it goes to. For cards A, B, C and the new order
        // C, A, B, C moves from 2 to 0, after which A and B already stand at 1 and 2. This relies
        // on list_ holding nothing but cards.
        if (const int at = layout->indexOf(part.widget); at != index) layout->insertItem(index, layout->takeAt(at));
        ++index;
        // Keys must be unique within a pass: emplace() ignores a second entry with the same key,
        // and its widget would no longer be tracked.
        shown.emplace(entry.key, part);
    }
    for (auto& [key, part] : cards_) {
        // Deleting the layout item does not delete its widget, which is hidden now and deleted
        // later because its own click may have led here.
        delete layout->takeAt(layout->indexOf(part.widget));
        part.widget->hide();
        part.widget->deleteLater();
    }
    cards_ = std::move(shown);
}

// Built once by the constructor and not replaced afterwards, so nothing in it may depend on the
// scan's state.
QWidget* DeveloperStorageView::header() {
    auto* button = new SorvelButton(qs(Rules::safeguardsButton), false);
    connect(button, &QAbstractButton::clicked, this, [this] { showSafeguards(); });
    return fillWidth(
        HStack(Qt::AlignTop, 8, {new SorvelPageHeader(qs(Rules::screenTitle), qs(Rules::subtitle)), Spacer{}, button}));
}

QWidget* DeveloperStorageView::content() {
    DeveloperCleanerController& c = controller();
    // Scanning is tested first because an earlier result can still be set during a new scan; the
    // progress has to win over it.
    if (c.scanning.get()) return progressBlock();
    if (!c.result.get()) return startScreen();
    return resultsHead(*c.result.get());
}

// Enabled states and texts here are read once, at build time. Whatever they depend on has to be
// reflected in the content key, or the screen would show old values.
QWidget* DeveloperStorageView::startScreen() {
    DeveloperCleanerController& c = controller();
    auto* tile =
        ZStack(Qt::AlignCenter, {new SymbolView("chevron.left.forwardslash.chevron.right", 24, SorvelPalette::violet)});
    tile->setFixedSize(56, 56);
    tile->background(SorvelPalette::violetTint, Shape::rounded(16));
    auto* scan = new SorvelButton(qs(Rules::scanButton), true);
    scan->setEnabled(!c.hasTask() && !c.cleanup().busy.get());
    // The shortcut belongs to the button, so it goes away with the start screen.
    scan->setShortcut(Qt::Key_Return);
    connect(scan, &QAbstractButton::clicked, this, [this] { controller().startScan(); });
    auto* intro = HStack(Qt::AlignVCenter, 18,
                         {tile,
                          VStack(Qt::AlignLeft, 5,
                                 {styled(qs(Rules::startTitle), 18, std::nullopt, FontWeight::semibold),
                                  styled(qs(Rules::startIntro()), 12, SorvelPalette::inkMuted, std::nullopt, true)}),
                          Spacer{12}, scan});

    // As many columns of chips as the width holds.
    auto* chips = new QWidget;
    chips->setAccessibleName(qs(Rules::toolChipsAccessibilityLabel()));
    auto* grid = new AdaptiveGridLayout(isCompact() ? 150 : 175, 8, chips);
    for (const DeveloperTool tool : allDeveloperTools) {
        auto* chip = HStack(Qt::AlignVCenter, 6,
                            {new SymbolView(std::string(Rules::toolSymbol(tool)), 11, SorvelPalette::ink),
                             new Text(qs(title(tool)), {.size = 11,
                                                        .color = SorvelPalette::ink,
                                                        .truncates = true,
                                                        .minimumScaleFactor = 0.8,
                                                        .wrapsBelowMinimumScale = true}),
                             Spacer{}});
        chip->padding(Edges{6, 10, 6, 10})->background(SorvelPalette::fill, Shape::rounded(9));
        chip->setToolTip(qs(summary(tool)));
        grid->addWidget(fillWidth(chip));
    }

    const auto& roots = c.projectRoots.get();
    auto* folders = styled(qs(Rules::codeFoldersText(roots)), 11, SorvelPalette::inkMuted);
    folders->setToolTip(qs(Rules::codeFoldersHelp(roots, c.home())));
    auto* change = new SorvelLinkButton(qs(Rules::codeFoldersButton(roots)));
    change->setEnabled(!c.isBusy());
    connect(change, &QAbstractButton::clicked, this, [this] { openCodeFolders(); });
    auto* line = HStack(Qt::AlignVCenter, 8, {new SymbolView("folder", 12, SorvelPalette::violet), folders, change});
    fillWidth(intro);
    return fillWidth(VStack(Qt::AlignLeft, 18, {intro, fillWidth(chips), line}));
}

QWidget* DeveloperStorageView::progressBlock() {
    DeveloperCleanerController& c = controller();
    // Before the first progress report the headline and detail use a default value. The bar below
    // gets the optional itself, so progressFraction() can tell "no report yet" from a real one.
    const DeveloperScanProgress progress = c.progress.get().value_or(DeveloperScanProgress{});
    const bool stopping = c.cancellationRequested.get();
    auto* stop = new SorvelButton(qs(Rules::stopButton), false);
    // After a stop request the button is disabled, so the request is not sent twice, while the
    // block stays until scanning ends.
    stop->setEnabled(!stopping);
    connect(stop, &QAbstractButton::clicked, this, [this] { controller().stop(); });
    auto* detail =
        styled(stopping ? qs(Rules::stoppingText) : qs(Rules::progressDetail(progress)), 11, SorvelPalette::inkMuted);
    auto* row = HStack(
        Qt::AlignVCenter, 14,
        {VStack(Qt::AlignLeft, 4,
                {styled(qs(Rules::progressHeadline(progress.stage)), 16, std::nullopt, FontWeight::semibold), detail}),
         Spacer{}, stop});
    auto* bar = new SorvelProgressBar(Rules::progressFraction(c.progress.get()), 6, SorvelPalette::violet);
    bar->setAccessibleName(QStringLiteral("Scan progress"));
    fillWidth(row);
    fillWidth(bar);
    return fillWidth(VStack(Qt::AlignLeft, 14, {row, bar}));
}

QWidget* DeveloperStorageView::resultsHead(const DeveloperScanResult& result) {
    DeveloperCleanerController& c = controller();
    const Rules::Totals sums = Rules::totals(result);
    TextStyle eyebrow;
    eyebrow.size = 11;
    eyebrow.weight = FontWeight::semibold;
    eyebrow.tracking = 1;
    eyebrow.color = SorvelPalette::violet;
    auto* total = styled(byteCount(sums.found), 34, std::nullopt, FontWeight::semibold);
    // The current time is read when the head is built, so a line that depends on it stays as it is
    // until the head is built again.
    auto* counts = styled(qs(Rules::countsLine(result, std::chrono::system_clock::now())), 11, SorvelPalette::inkMuted);
    auto* again = new SorvelButton(qs(Rules::scanAgainButton), false);
    again->setEnabled(!c.hasTask() && !c.cleanup().busy.get());
    connect(again, &QAbstractButton::clicked, this, [this] { controller().startScan(); });
    auto* folders = new SorvelLinkButton(qs(Rules::codeFoldersLink(c.projectRoots.get())));
    folders->setEnabled(!c.isBusy());
    connect(folders, &QAbstractButton::clicked, this, [this] { openCodeFolders(); });
    auto* header = HStack(Qt::AlignTop, 16,
                          {VStack(Qt::AlignLeft, 6, {new Text(qs(Rules::foundEyebrow), eyebrow), total, counts}),
                           Spacer{}, VStack(Qt::AlignRight, 8, {again, folders})});

    // The chips go on as many lines as the width needs: with larger text three do not fit beside each other in
    // the smallest window.
    auto* chips = new QWidget;
    auto* flow = new SorvelChipFlow(10, chips);
    for (const auto& chip : Rules::summaryChips(sums)) {
        using Kind = Rules::SummaryChip::Kind;
        // Any kind other than cleanable and managed gets the attention tone, and so would a kind
        // added later.
        const auto tone = chip.kind == Kind::cleanable ? SorvelStatusChip::Tone::ready
                          : chip.kind == Kind::managed ? SorvelStatusChip::Tone::neutral
                                                       : SorvelStatusChip::Tone::attention;
        auto* pill = new SorvelStatusChip(qs(chip.bytes), tone);
        pill->setDetail(qs(chip.label));
        flow->addWidget(pill);
    }
    fillWidth(header);
    fillWidth(chips);
    auto* head = VStack(Qt::AlignLeft, 16, {header, chips});
    fillWidth(head);
    if (c.needsRescan.get()) head->add(new SorvelNotice(qs(Rules::rescanNotice), "arrow.clockwise"));
    return head;
}

QWidget* DeveloperStorageView::listToolbar() {
    DeveloperCleanerController& c = controller();
    // The old picker is about to be deleted with the old toolbar, so the pointer is cleared first;
    // on the tools tab it stays null and refresh() skips it.
    orderPicker_ = nullptr;
    const auto tabButton = [this](const QString& title, Rules::Tab tab) {
        auto* button = new SorvelButton(title, screen_.tab.get() == tab);
        button->setAccessibleDescription(screen_.tab.get() == tab ? QStringLiteral("Selected") : QString());
        connect(button, &QAbstractButton::clicked, this, [this, tab] { setTab(tab); });
        return button;
    };
    // The counts use an empty query, so they stay the same while the user searches. Six tool
    // groups and two command-only tools read as 8, the number of cards the list shows without a
    // search.
    auto* controls = HStack(
        Qt::AlignVCenter, 6,
        {tabButton(QStringLiteral("By tool \u00B7 %1").arg(c.toolGroups("").size() + c.commandOnlyTools().size()),
                   Rules::Tab::tools),
         tabButton(QStringLiteral("Projects \u00B7 %1").arg(c.projectGroups("").size()), Rules::Tab::projects)});
    if (screen_.tab.get() == Rules::Tab::projects) {
        auto* order = new QComboBox;
        orderPicker_ = order;
        order->setAccessibleName(QStringLiteral("Sort by"));
        for (const auto option : Rules::allProjectOrders) order->addItem(qs(Rules::rawValue(option)));
        order->setCurrentIndex(orderIndex(screen_.order.get()));
        order->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        order->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // activated fires for the user's choice and not for setCurrentIndex(), so the updates made
        // by refresh() do not come back as a new order. The row number indexes allProjectOrders
        // directly because the rows were added in that order.
        connect(order, &QComboBox::activated, this,
                [this](int index) { setOrder(Rules::allProjectOrders[static_cast<std::size_t>(index)]); });
        controls->addSpace(6);
        controls->add(order);
    }

    search_->setPlaceholderText(screen_.tab.get() == Rules::Tab::projects
                                    ? QStringLiteral("Find a project\u2026")
                                    : QStringLiteral("Find a tool or folder\u2026"));
    // The constructor hid the field explicitly, so placing it in a visible toolbar would not be
    // enough to show it.
    search_->show();
    auto* magnifier = new SymbolView("magnifyingglass", 12, SorvelPalette::inkMuted);
    magnifier->setAccessibleName(QString());
    auto* searchBox = HStack(Qt::AlignVCenter, 8, {magnifier, search_});
    searchBox->padding(10)->background(SorvelPalette::card, Shape::rounded(10));

    if (isCompact()) return fillWidth(VStack(Qt::AlignLeft, 8, {controls, fillWidth(searchBox)}));
    searchBox->setFixedWidth(220);
    return fillWidth(HStack(Qt::AlignVCenter, 8, {controls, Spacer{}, searchBox}));
}

QWidget* DeveloperStorageView::bottomBar(const std::vector<DeveloperFinding>& selected) {
    DeveloperCleanerController& c = controller();
    auto* button = new SorvelButton(qs(Rules::deleteButton), true);
    button->setEnabled(!selected.empty() && !c.isBusy());
    // The handler holds its own copy of the findings, so the confirmation covers exactly those the
    // summary beside the button was built from. The bar's key has to change whenever the selection
    // does.
    connect(button, &QAbstractButton::clicked, this, [this, selected] { sheets_.confirmDeletion(selected); });
    return HStack(Qt::AlignVCenter, 18,
                  {VStack(Qt::AlignLeft, 2,
                          {styled(qs(Rules::selectionSummary(selected)), 12, std::nullopt, FontWeight::medium),
                           styled(qs(Rules::deleteNote), 11, SorvelPalette::inkMuted, std::nullopt, true)}),
                   Spacer{}, button});
}

}  // namespace sorvel
