/*
 * Draws a finished scan's result from a key worked out beforehand, so the page itself never asks
 * the presenter. The key carries the texts, the flags and the column count; the constructor lays
 * them out from the headline down to the card grid. Two costly parts can come after the
 * constructor: the mascot in a later turn of the event loop, and the cards a row at a time. For
 * late cards the page keeps its own copies of the actions and the card data, and the caller
 * repeats addCards() until waitsForCards() is false.
 */
#include "SorvelApp/Home/Scan/HomeResultsPage.h"

#include "SorvelApp/Home/Logic/Common/HomeHeroText.h"
#include "SorvelApp/Home/Logic/Common/HomeCardsText.h"
#include "SorvelApp/DesignSystem/SorvelEyebrow.h"
#include "SorvelApp/DesignSystem/SorvelMascotView.h"
#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/DesignSystem/SorvelAppTile.h"
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Home/Scan/HomeCategoryCardView.h"
#include "SorvelApp/Home/Logic/Scan/HomeOpenAppCaches.h"
#include "SorvelApp/Home/Logic/Common/HomeScanProgress.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "platform/SharedFormatters.h"

#include <QtCore/QTimer>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace sorvel {

namespace {

// The three figures of the result and the note on what Sorvel leaves for the user.
QWidget* resultFigures(const HomeResultsPage::Key& key) {
    auto* figures = HStack(Qt::AlignTop, 24, {});
    figures->setObjectName(QStringLiteral("home-result-stats"));
    for (const auto& [title, size] : key.stats) {
        figures->add(VStack(Qt::AlignLeft, 3,
                            {new Text(qs(title), {.size = 10, .color = SorvelPalette::inkMuted}),
                             new Text(qs(size), {.size = 19, .weight = FontWeight::medium})}));
    }
    // Takes up the spare width, so the figures stay together at the left.
    figures->addSpacer();
    auto* section = VStack(Qt::AlignLeft, 8, {fillWidth(figures)});
    if (key.alsoFound) {
        auto* text = new Text(qs(*key.alsoFound), {.size = 10, .color = SorvelPalette::inkMuted, .wraps = true});
        text->setObjectName(QStringLiteral("home-also-found"));
        section->add(fillWidth(text));
    }
    return section;
}

QWidget* openAppRow(const HomeOpenAppRow& row, const HomeActions& actions) {
    auto* toggle = new SorvelCheckBoxToggle(QString(), row.on);
    toggle->label()->hide();  // the row says what it is
    // Keeps the box at its own size, so that the spacer and the text take the rest of the row.
    toggle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    toggle->setEnabled(row.enabled);
    toggle->setObjectName(qs("home-open-app-" + std::to_string(row.id)));
    // The visible label is empty and hidden, so the box needs its name set here for assistive
    // tools.
    Accessibility::setLabel(toggle, qs(row.label));
    // Asks for the opposite of the state the row was built with, not of the tick the box shows
    // now. A row built with on = true sends false for its paths. The row therefore relies on being
    // built again once the selection has changed. Paths and state are copied, as the option they
    // come from need not outlive this call.
    QObject::connect(toggle, &QAbstractButton::clicked, toggle,
                     [paths = row.paths, on = row.on, select = actions.select] {
                         if (select) select(paths, !on);
                     });
    auto* line = HStack(Qt::AlignVCenter, 8,
                        {toggle, new SorvelAppTile(qs(row.name), std::nullopt, 24),
                         new Text(qs(row.label), {.size = 12, .truncates = true}), Spacer{},
                         new Text(qs(row.size), {.size = 12})});
    line->setMinimumHeight(30);
    return line;
}

// "Include caches from open apps": a box per running app of the plan, in a list that scrolls past 180 points.
QWidget* openAppCaches(const HomeOpenAppCaches& option, const HomeActions& actions) {
    auto* list = VStack(Qt::AlignLeft, 10, {});
    for (const auto& row : option.rows) list->add(fillWidth(openAppRow(row, actions)));
    auto* scroll = new ScrollView(list);
    // The height comes from the option and is cut to whole pixels; rows beyond it are reached by
    // scrolling.
    scroll->setFixedHeight(static_cast<int>(option.listHeight));
    auto* section =
        VStack(Qt::AlignLeft, 10,
               {new Text(qs(std::string(HomeOpenAppCaches::title)), {.size = 14, .weight = FontWeight::semibold}),
                HomeControls::text(std::string(HomeOpenAppCaches::note), 12, true), fillWidth(scroll)});
    section->setObjectName(QStringLiteral("home-open-app-caches"));
    return section;
}

// The background processes a cleanup leaves running, behind a disclosure that starts closed.
QWidget* backgroundProcesses(const std::string& title, bool open, const HomeActions& actions) {
    auto* chevron =
        new SymbolView(open ? "chevron.down" : "chevron.right", 10, SorvelPalette::inkMuted, FontWeight::bold);
    auto* face = HStack(Qt::AlignVCenter, 6, {chevron, new Text(qs(title), {.size = 12}), Spacer{}});
    auto* disclosure = new PlainButton(face);
    disclosure->setObjectName(QStringLiteral("home-background-processes"));
    disclosure->setCheckable(true);
    // The open state comes from the key, not from this button: a click sends the toggle command,
    // and the note below appears when the page is built with the new state.
    disclosure->setChecked(open);
    Accessibility::setLabel(disclosure, qs(title));
    HomeControls::connect(disclosure, HomeButton{title, HomeCommand::toggleBackgroundProcesses}, actions);
    auto* section = VStack(Qt::AlignLeft, 6, {fillWidth(disclosure)});
    if (open) section->add(HomeControls::text(std::string(HomeOpenAppCaches::backgroundNote), 12, true));
    return section;
}

// The place of a part that is not shown, kept at its size.
QWidget* emptyRoom(QWidget* part) {
    // A hidden widget normally gives up its space in a layout. With this policy it keeps it, so
    // what lies below does not move when the part is later shown.
    QSizePolicy policy = part->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    part->setSizePolicy(policy);
    part->hide();
    return part;
}

}  // namespace

// Width and text scale enter the key only through the column count, so a resize that leaves the
// count alone gives an equal key. The initialisers must stay in the order in which Key declares
// its fields, or the code does not compile.
HomeResultsPage::Key HomeResultsPage::keyOf(const HomePresenter& presenter, double width, double textScale) {
    const HomeCardsText cardsText(presenter);
    const HomeFacts& facts = presenter.facts();
    const HomeJunkSummary& summary = presenter.resultFigures().summary;
    return Key{
        .selectedBytes = cardsText.selectedBytes(),
        .stats = HomeScanProgress::resultStats(summary),
        .alsoFound = HomeScanProgress::alsoFoundNote(presenter.foundBytes(), summary),
        .selectionCount = cardsText.selectionCountLine(),
        .openApps = HomeOpenAppCaches::of(presenter),
        .background = HomeOpenAppCaches::backgroundTitle(presenter),
        .backgroundOpen = facts.screen->showingBackgroundProcesses,
        .leftoversNote = cardsText.leftoversNote(),
        .macWideNote = cardsText.macWideNote(),
        .leftoversNoteRoom = cardsText.leftoversNoteRoom(),
        .macWideNoteRoom = cardsText.macWideNoteRoom(),
        .actionBar = HomeHeroText(presenter).actionBar(),
        .needsRescan = facts.needsRescan,
        .limitedCoverage = cardsText.limitedCoverageLine(),
        .cards = cardsText.categoryCards(),
        .columns = columnCount(width, textScale),
        .pose = presenter.mascotPose(),
        .mascotActive = facts.isActive && !presenter.motionPaused(),
        .isActive = facts.isActive,
    };
}

double HomeResultsPage::minimumColumnWidth(double textScale) {
    // Measured once per text size: the view asks on every drawing and resize, and each measure builds a link.
    static std::pair<double, double> measured{0, 0};
    // One result is remembered, for the last text size asked; another size measures again and
    // replaces it.
    if (measured.first == textScale) return measured.second;
    // Starts from the minimum card width, so the footers can widen a column but never narrow it.
    double widest = minimumCardWidth;
    for (const HomeFixedFooter& footer : {largeFilesFallbackFooter, duplicatesFallbackFooter})
        widest = std::max(widest, HomeCategoryCardView::widthForFooter(footer.text, footer.link, textScale));
    measured = {textScale, widest};
    return widest;
}

// A row of n columns has n - 1 gaps, so one gap is added to the width before dividing by column
// plus gap. With columns of 245 and gaps of 14, a width of 763 gives 777 / 259 = 3 columns, and
// 762 gives 2. A width too small for one column still gives 1.
int HomeResultsPage::columnCount(double width, double textScale) {
    const double column = minimumColumnWidth(textScale);
    return std::max(1, static_cast<int>(std::floor((width + cardSpacing) / (column + cardSpacing))));
}

// The column count is raised to at least 1 because a default key holds 0, and addCards() divides
// by it to place the cards. The actions are copied into the page since cards may be built long
// after this call.
HomeResultsPage::HomeResultsPage(const Key& key, const HomeActions& actions, Mascot mascot, Cards cards,
                                 QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 16, parent), actions_(actions), columns_(std::max(1, key.columns)) {
    setObjectName(QStringLiteral("home-results"));

    auto* headline = VStack(Qt::AlignLeft, 8, {});
    headline->add(
        new SorvelEyebrow(QStringLiteral("SCAN COMPLETE · NOTHING DELETED BY SCANNING"), SorvelPalette::violet));
    auto* total =
        new Text(qs(sharedByteCountFormatter().string(key.selectedBytes)),
                 {.size = 44, .weight = FontWeight::semibold, .tracking = -1.4, .color = SorvelPalette::violet});
    total->setObjectName(QStringLiteral("home-selected-bytes"));
    headline->add(total);
    headline->add(new Text(QStringLiteral("selected for deletion"), {.size = 22, .weight = FontWeight::medium}));
    headline->add(HomeControls::text("Ready temporary files are selected. Review the selection or include caches from "
                                     "apps you choose to close.",
                                     13, true));
    // Captures plain values instead of the key, because the deferred call runs after the
    // constructor has returned, when the key may be gone.
    const auto makeMascot = [pose = key.pose, active = key.mascotActive, visible = key.isActive] {
        auto* view = new SorvelMascotView(pose, active, visible);
        view->setFixedSize(132, 132);
        Accessibility::setHidden(view);
        return view;
    };
    // The place has the mascot's full size from the start, so the headline beside it does not
    // shift when the mascot comes a turn later.
    auto* mascotPlace = new QWidget;
    mascotPlace->setFixedSize(132, 132);
    auto* placeLayout = new QVBoxLayout(mascotPlace);
    placeLayout->setContentsMargins(0, 0, 0, 0);
    // In the deferred case the place is also the timer's context: if the page is destroyed before
    // the next turn, the call is dropped instead of reaching a deleted widget.
    if (mascot == Mascot::now) {
        placeLayout->addWidget(makeMascot());
    } else {
        // It loads and decodes its movie as it shows: work of its own, for the next turn of the event loop.
        QTimer::singleShot(0, mascotPlace,
                           [mascotPlace, makeMascot] { mascotPlace->layout()->addWidget(makeMascot()); });
    }
    add(fillWidth(HStack(Qt::AlignVCenter, 20, {fillWidth(headline), mascotPlace})));

    add(fillWidth(resultFigures(key)));
    add(HomeControls::text(key.selectionCount, 12, true));
    if (key.openApps) add(fillWidth(openAppCaches(*key.openApps, actions)));
    if (key.background) add(fillWidth(backgroundProcesses(*key.background, key.backgroundOpen, actions)));
    add(HomeControls::text("Permanently deletes selected files. Cannot be undone. Nothing goes to the Trash.", 11,
                           true));
    // Both notes follow the same rule, the leftovers note first. Pointers into the key avoid
    // copying the texts.
    for (const auto& [note, room] :
         {std::pair(&key.leftoversNote, &key.leftoversNoteRoom), std::pair(&key.macWideNote, &key.macWideNoteRoom)}) {
        // A note that is shown wins over its room, so the two never take up space together; with
        // neither set, nothing is added.
        if (*note) {
            add(fillWidth(HomeControls::text(**note, 11, true)));
        } else if (*room) {
            // The room is built from the note's real text, because its wrapped height depends on
            // the words and the width.
            add(emptyRoom(fillWidth(HomeControls::text(**room, 11, true))));
        }
    }
    add(HomeControls::actionBar(key.actionBar, actions));
    if (key.needsRescan) {
        add(new SorvelNotice(
            QStringLiteral("Files changed after this result. Scan again before choosing another cleanup action."),
            "info.circle"));
    }
    add(fillWidth(HStack(
        Qt::AlignVCenter, 8,
        {HomeControls::button(HomeButton{"What was checked", HomeCommand::openCoverage, false, true, true}, actions),
         Spacer{}, HomeControls::text(key.limitedCoverage, 11, true, false)})));

    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("home-cards"));
    grid_ = new QGridLayout(grid);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(static_cast<int>(cardSpacing));
    grid_->setVerticalSpacing(static_cast<int>(cardSpacing));
    // Equal stretch gives the columns equal shares of the width, and a last row that is not full
    // keeps cards as wide as those above.
    for (int column = 0; column < columns_; ++column) grid_->setColumnStretch(column, 1);
    add(fillWidth(grid));
    // A copy, so the key may go away while cards are still waiting. It is set even when there are
    // no cards; one addCards() call then clears it.
    waitingCards_ = key.cards;
    // With Cards::later the page returns with an empty grid, and the caller builds the rows.
    // Otherwise the loop below builds them all before the constructor ends.
    if (cards == Cards::later) return;
    while (waitsForCards()) addCards();
}

// Builds at most one row, starting at the first card not yet built; the number of built cards
// serves as the position. With 7 cards in 3 columns, the calls build cards 0 to 2, 3 to 5 and 6,
// and the third ends the waiting. Further calls do nothing.
void HomeResultsPage::addCards() {
    if (!waitingCards_) return;
    const std::size_t end = std::min(waitingCards_->size(), cards_.size() + static_cast<std::size_t>(columns_));
    for (std::size_t index = cards_.size(); index < end; ++index) {
        auto* view = new HomeCategoryCardView((*waitingCards_)[index], actions_);
        cards_.push_back(view);
        const int at = static_cast<int>(index);
        // Index 4 in 3 columns lands in row 1, column 1, both counted from 0. Aligned to the top,
        // a short card keeps its height beside a taller one.
        grid_->addWidget(view, at / columns_, at % columns_, Qt::AlignTop);
        view->show();  // on a page already shown, in this turn rather than the layout's next
    }
    // Clearing the copy turns waitsForCards() false, which ends the constructor's loop, and frees
    // card data no longer needed. An empty list gets here on its first call, since 0 equals 0.
    if (cards_.size() == waitingCards_->size()) waitingCards_.reset();
}

}  // namespace sorvel
