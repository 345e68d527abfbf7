/*
 * Builds the result page of a cleanup from the current inputs and a handful of open or closed
 * flags. New inputs, a click on a toggle and a resize across the wide limit end in render(), which
 * drops the old cards and builds new ones, each from a fresh model(). The flags belong to the view
 * and so outlive a rebuild, while the widgets, the scroll position and the rows made so far do
 * not. Handlers therefore change a flag first and render afterwards. Actions that concern the rest
 * of the app go out through the callbacks in the inputs, which may be empty.
 */
#include "SorvelApp/Home/Finished/HomeCleanupFinishedView.h"

#include "SorvelApp/DesignSystem/SorvelAppTile.h"
#include "SorvelApp/DesignSystem/SorvelDivider.h"
#include "SorvelApp/DesignSystem/SorvelEyebrow.h"
#include "SorvelApp/DesignSystem/SorvelFadeUp.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelMascotView.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPillButton.h"
#include "SorvelApp/DesignSystem/SorvelStatusChip.h"
#include "SorvelApp/DesignSystem/SorvelSuccessBadge.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "platform/SharedFormatters.h"

#include <QtGui/QImage>
#include <QtGui/QResizeEvent>
#include <QtGui/QShortcut>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <memory>

namespace sorvel {

namespace {

Text* finishedText(const std::string& value, TextStyle style) { return new Text(qs(value), style); }

// Deleted paths made at a time as the list scrolls: many times what its 160 points show.
constexpr std::size_t deletedRowsAtATime = 100;

// Lists each tone without a default, so a compiler that checks enum switches can point here when a
// tone is added; the return below the switch covers a value outside the enum.
SorvelStatusChip::Tone toneOf(HomeFinishedChip::Tone tone) {
    switch (tone) {
    case HomeFinishedChip::Tone::ready: return SorvelStatusChip::Tone::ready;
    case HomeFinishedChip::Tone::attention: return SorvelStatusChip::Tone::attention;
    case HomeFinishedChip::Tone::neutral: return SorvelStatusChip::Tone::neutral;
    }
    return SorvelStatusChip::Tone::neutral;
}

SorvelLinkButton* textLink(const std::string& title) {
    auto* button = SorvelLinkButton::textLink(qs(title), SorvelPalette::violet, 12);
    button->setAccessibleName(qs(title));
    return button;
}

// Wide enough for the text column (320) beside the mascot (220), with the card's padding and spacing.
constexpr int wideWidth = 320 + 24 + 220 + 64;

}  // namespace

// The column layout and the Return shortcut are made once here and belong to the view, so render()
// can replace the cards without adding a second shortcut.
HomeCleanupFinishedView::HomeCleanupFinishedView(Inputs inputs, QWidget* parent)
    : View(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("home-finished"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(18);
    auto* done = new QShortcut(QKeySequence(Qt::Key_Return), this);
    done->setContext(Qt::WindowShortcut);
    // The conditions are read when the key is pressed, since the shortcut outlives every rebuild
    // and the inputs may have changed since it was made. It has no button to disable, so busy must
    // be tested here.
    connect(done, &QShortcut::activated, this, [this] {
        if (!inputs_.busy && isVisible() && inputs_.onDone) inputs_.onDone();
    });
    // This first layout uses the width the widget has before it is placed; resizeEvent() builds
    // again if the real width falls on the other side of the limit.
    render();
}

void HomeCleanupFinishedView::setInputs(Inputs inputs) {
    // Must run before the move below, which replaces the old id. A refresh with the same id, such
    // as a change of busy, leaves the lists as the user set them. Both outcome pointers are
    // dereferenced, so neither may be null.
    if (!(inputs.outcome->id == inputs_.outcome->id)) {
        showDeleted_ = false;
        showAllApps_ = false;
        openAppsDismissed_ = false;
    }
    inputs_ = std::move(inputs);
    render();
}

// The limit is 320 + 24 + 220 + 64 = 628: a view 628 wide gets the mascot, one 627 wide does not.
// The 64 is the card's side padding of 32, taken twice.
bool HomeCleanupFinishedView::fitsWide() const { return width() >= wideWidth; }

void HomeCleanupFinishedView::resizeEvent(QResizeEvent* event) {
    View::resizeEvent(event);
    // wide_ holds the layout that summaryCard() last built, so dragging the window edge rebuilds
    // the page when the limit is crossed and not at each step.
    if (fitsWide() != wide_) render();
}

void HomeCleanupFinishedView::render() {
    // Taking the first item until none is left also removes the stretch, which has no widget.
    // Deleting a layout item does not delete its widget, so the widget is handled separately: it
    // is hidden at once so that old and new cards don't show together, and deleted later because
    // render() often runs inside a click on a button of that very card, which must live until its
    // signal returns.
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    const HomeCleanupFinishedModel shown = model();
    column_->addWidget(summaryCard());
    if (shown.showsApps(openAppsDismissed_)) column_->addWidget(appsSection());
    const bool hasStayed = !shown.stayedEntries().empty();
    // The default is taken when the previous render had no stayed card. Without that test, the
    // render that follows a click on the card's header would undo the click.
    if (hasStayed) {
        // Each time the card appears: open when nothing was deleted.
        if (!stayedShown_) showStayed_ = shown.stayedOpensExpanded();
        column_->addWidget(stayedCard());
    }
    // Set after the test above has read the old value; a render without stayed entries clears it,
    // so the next card to appear takes its default again.
    stayedShown_ = hasStayed;
    // Takes up the spare height, so short content stays at the top instead of being spread over
    // the view.
    column_->addStretch(1);
}

// Builds the text column first and wraps it at the end, because the wide and narrow layouts share
// it and differ in what surrounds it. It also records the chosen layout in wide_, so it has an
// effect beyond the widget it returns.
QWidget* HomeCleanupFinishedView::summaryCard() {
    const HomeCleanupFinishedModel shown = model();
    const auto figures = shown.copy();
    auto* badge = new SorvelSuccessBadge(shown.amberBadge() ? SorvelPalette::amberFill : SorvelPalette::violetFill, 52);
    auto* eyebrow = new SorvelEyebrow(qs(shown.eyebrow()), SorvelPalette::violet);
    SorvelFadeUp::apply(eyebrow, 0.08);
    auto* headline =
        finishedText(shown.headline(), {.size = 40, .weight = FontWeight::bold, .tracking = -1.2, .wraps = true});
    Accessibility::setHeader(headline);
    SorvelFadeUp::apply(headline, 0.08);
    auto* detail =
        finishedText(figures.detail(), {.size = 14, .color = SorvelPalette::inkMuted, .wraps = true, .lineSpacing = 2});
    detail->setMaximumWidth(520);
    SorvelFadeUp::apply(detail, 0.16);
    Box* chips = HStack(Qt::AlignVCenter, 10, {});
    for (const auto& chip : shown.chips())
        chips->add(new SorvelStatusChip(qs(chip.text), toneOf(chip.tone), chip.symbol));
    SorvelFadeUp::apply(chips, 0.24);

    auto* done = new SorvelPillButton(QStringLiteral("Done"), true);
    done->setAccessibleName(QStringLiteral("Done"));
    Accessibility::setHint(done, QStringLiteral("Clears this result. Home is ready for a new scan."));
    // The button shows the busy state of this render; the handler below tests inputs_ again, so
    // the click follows the inputs of that moment.
    done->setEnabled(!inputs_.busy);
    connect(done, &QAbstractButton::clicked, this, [this] {
        if (!inputs_.busy && inputs_.onDone) inputs_.onDone();
    });
    Box* buttons = HStack(Qt::AlignVCenter, 10, {done});
    // With no deleted items there is no list to open, so the toggle is left out.
    if (figures.deletedCount >= 1) {
        auto* toggle = textLink(showDeleted_ ? "Hide what was deleted" : "Show what was deleted");
        connect(toggle, &QAbstractButton::clicked, this, [this] {
            // The flag is flipped before render(), which reads it for both the list and the
            // toggle's title. The clicked button is itself replaced by that call.
            showDeleted_ = !showDeleted_;
            render();
        });
        buttons->add(toggle);
    }
    // Done's shadow reaches past the row and the column, at the leading edge and below: both take that room
    // without moving what they show, so the shadow is drawn whole.
    const Edges reach = SorvelPillButton::shadowReach();
    // The leading and bottom values are used again for the column's padding and in both layouts
    // below, so a change here reaches all of those places.
    const Edges bleed{reach.top - 4, reach.leading, reach.bottom, 0};
    buttons->padding(Edges{reach.top, reach.leading, reach.bottom, 0});
    SorvelFadeUp::apply(buttons, 0.32);

    Box* column =
        VStack(Qt::AlignLeft, 14,
               {HStack(Qt::AlignVCenter, 14, {badge, eyebrow}), fillWidth(headline), fillWidth(detail), chips});
    column->addBleeding(buttons, bleed);
    column->padding(Edges{0, bleed.leading, bleed.bottom, 0});
    if (showDeleted_) {
        Box* rows = VStack(Qt::AlignLeft, 6, {});
        Box* list = VStack(Qt::AlignLeft, 0, {fillWidth(rows)});
        list->addSpacer(0);
        list->padding(12);
        // Rows are made as they scroll into view: a run over thousands of locations made a text for each at once
        // and held the window for seconds.
        auto paths = std::make_shared<std::vector<std::string>>();
        // All paths are turned into strings up front, while the costly text widgets wait for
        // makeMore(). Without a displayPath callback the plain path is shown.
        for (const auto& entry : shown.deletedEntries())
            paths->push_back(inputs_.displayPath ? inputs_.displayPath(entry.url) : entry.url.path);
        // Held by a shared pointer because the lambda is copied into the scroll connection: the
        // first call and the later ones must advance one counter, or the first rows would be made
        // twice.
        auto made = std::make_shared<std::size_t>(0);
        const auto makeMore = [rows, paths, made] {
            // The end is cut to the number of paths: 250 paths give ends of 100, 200 and 250, and
            // a further call finds the counter at the end and adds no row.
            const std::size_t end = std::min(paths->size(), *made + deletedRowsAtATime);
            for (; *made < end; ++*made)
                rows->add(fillWidth(finishedText((*paths)[*made], {.size = 11,
                                                                   .design = FontDesign::monospaced,
                                                                   .truncates = true,
                                                                   .truncationMode = Qt::ElideMiddle,
                                                                   .selectable = true})));
        };
        makeMore();
        // Made after the first rows: the scroll view takes its height from what it holds when it is made.
        auto* scroll = new ScrollView(list);
        QScrollBar* bar = scroll->verticalScrollBar();
        // Adds rows once the view is within one page of the end: with a maximum of 1500 and a page
        // of 160, from 1340 on. The first hundred rows are taller than the 160 point limit, so
        // whenever paths remain there is something to scroll. Using rows as the context ends the
        // connection when rows is destroyed, so the captured pointer is not used after that.
        QObject::connect(bar, &QScrollBar::valueChanged, rows, [bar, makeMore](int value) {
            if (value >= bar->maximum() - bar->pageStep()) makeMore();
        });
        scroll->setObjectName(QStringLiteral("finished-deleted"));
        scroll->setAccessibleName(QStringLiteral("Deleted items"));
        scroll->setMaximumHeight(160);
        auto* framed = VStack(Qt::AlignLeft, 0, {fillWidth(scroll)});
        framed->background(SorvelPalette::fill, Shape::rounded(12));
        SorvelFadeUp::apply(framed, 0);
        column->add(fillWidth(framed));
    }

    Box* content = nullptr;
    // Stored for resizeEvent(), which compares the next width against the layout built here.
    wide_ = fitsWide();
    if (wide_) {
        auto* mascot = new SorvelMascotView(SorvelMascotPose::resting,
                                            inputs_.isActive && !environment().sorvelReduceMotion, inputs_.isActive);
        Accessibility::setHidden(mascot);
        fixedSize(mascot, 220, 220);
        // The leading padding lies inside the column's width, so it is added to the minimum;
        // otherwise the shadow's room would be taken from the 320 meant for the text.
        column->setMinimumWidth(320 + qRound(bleed.leading));
        content = HStack(Qt::AlignVCenter, 24, {});
        content->addBleeding(fillWidth(column), Edges{0, bleed.leading, bleed.bottom, 0});
        content->add(mascot);
    } else {
        content = VStack(Qt::AlignLeft, 0, {});
        content->addBleeding(fillWidth(column), Edges{0, bleed.leading, bleed.bottom, 0});
    }
    content->padding(Edges::symmetric(32, 30))
        ->background(SorvelPalette::card, Shape::rounded(24))
        ->border(SorvelPalette::line.withOpacity(0.55));
    content->setObjectName(QStringLiteral("finished-summary"));
    return content;
}

// Returns the header by itself while the section is closed, so the card, its chips and their icon
// files are built when it is open. appsOpen_ is not reset by a new outcome.
QWidget* HomeCleanupFinishedView::appsSection() {
    const HomeCleanupFinishedModel shown = model();
    auto* chevron = new SymbolView("chevron.right", 11, SorvelPalette::inkMuted);
    chevron->setRotation(appsOpen_ ? 90 : 0);
    Box* face = HStack(Qt::AlignVCenter, 8,
                       {chevron, finishedText("Skipped apps and background processes · files kept", {.size = 13})});
    auto* header = new PlainButton(face);
    header->setAccessibleName(QStringLiteral("Skipped apps and background processes · files kept"));
    // The turned chevron tells the state to the eye alone; the description says it to a screen
    // reader.
    header->setAccessibleDescription(appsOpen_ ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"));
    header->setFocusPolicy(Qt::StrongFocus);
    connect(header, &QAbstractButton::clicked, this, [this] {
        appsOpen_ = !appsOpen_;
        render();
    });
    Box* section = VStack(Qt::AlignLeft, 10, {header});
    section->setObjectName(QStringLiteral("finished-apps"));
    if (!appsOpen_) return section;

    // One answer picks symbol, colour and tint together, so the icon can't mix the cleaned look
    // with the kept one.
    const bool allCleaned = shown.appsAllCleaned();
    Box* icon =
        HStack(Qt::AlignCenter, 0,
               {new SymbolView(allCleaned ? "checkmark" : "macwindow", 18,
                               allCleaned ? SorvelPalette::green : SorvelPalette::amber, FontWeight::semibold)});
    icon->background(allCleaned ? SorvelPalette::greenTint : SorvelPalette::amberTint, Shape::rounded(12));
    Accessibility::setHidden(icon);
    fixedSize(icon, 40, 40);
    auto* title =
        finishedText("Files kept for apps and background processes", {.size = 17, .weight = FontWeight::semibold});
    Accessibility::setHeader(title);
    Box* texts = VStack(
        Qt::AlignLeft, 3,
        {title,
         fillWidth(finishedText(shown.appsSentence(), {.size = 12, .color = SorvelPalette::inkMuted, .wraps = true}))});
    Box* actions = nullptr;
    // "Not now" is offered for every value but none, and the scan link is added beside it for
    // both.
    if (shown.appsActions() != HomeAppsActions::none) {
        auto* notNow = new SorvelPillButton(QStringLiteral("Not now"), false);
        notNow->setAccessibleName(QStringLiteral("Not now"));
        connect(notNow, &QAbstractButton::clicked, this, [this] {
            // The flag goes to showsApps(), which decides at the next render whether the section
            // appears. It stays set until setInputs() receives another outcome id.
            openAppsDismissed_ = true;
            render();
        });
        actions = HStack(Qt::AlignVCenter, 8, {notNow});
        if (shown.appsActions() == HomeAppsActions::both) {
            auto* again = textLink("Scan again to review skipped files");
            Accessibility::setHint(
                again, QStringLiteral("Starts a fresh scan. Review and select apps again before deleting."));
            again->setEnabled(!inputs_.busy);
            connect(again, &QAbstractButton::clicked, this, [this] {
                if (!inputs_.busy && inputs_.onQuitApps) inputs_.onQuitApps();
            });
            actions->add(again);
        }
    }
    Box* top = HStack(Qt::AlignTop, 14, {icon, fillWidth(texts), actions});

    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Takes off the card's side padding of 24 twice, then adds one gap, since n cells have n - 1
    // gaps between them. A width of 700 gives 660 / 218 = 3 columns, which need 646 of the 652
    // points there. A narrow view would give 0, and the minimum of 1 keeps the division by columns
    // below valid.
    const int columns = std::max(1, (width() - 48 + 8) / (210 + 8));
    int index = 0;
    for (const auto& chip : shown.visibleAppChips(showAllApps_)) {
        QWidget* cell = appChip(chip);
        // The fade value grows by 0.035 per chip and stops at index 12, or 0.42, so a long grid
        // doesn't keep its last chips waiting.
        SorvelFadeUp::apply(cell, std::min(index, 12) * 0.035);
        // Fills row by row: with 3 columns, index 4 lands in row 1, column 1, both counted from 0.
        layout->addWidget(cell, index / columns, index % columns);
        ++index;
    }
    Box* card = VStack(Qt::AlignLeft, 16, {fillWidth(top), fillWidth(grid)});
    // The title is optional, and without one the grid gets no toggle.
    if (const auto toggle = shown.gridToggleTitle(showAllApps_)) {
        auto* more = textLink(*toggle);
        connect(more, &QAbstractButton::clicked, this, [this] {
            showAllApps_ = !showAllApps_;
            render();
        });
        card->add(more);
    }
    card->add(fillWidth(finishedText("Sorvel asks each app to quit, the same as choosing Quit from its menu. It never "
                                     "force-quits, so apps can ask you to save first.",
                                     {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true})));
    card->padding(Edges::symmetric(24, 22))
        ->background(SorvelPalette::card, Shape::rounded(22))
        ->border(SorvelPalette::line.withOpacity(0.55));
    section->add(fillWidth(card));
    return section;
}

QWidget* HomeCleanupFinishedView::appChip(const HomeAppChip& chip) const {
    std::optional<QImage> icon;
    if (chip.app.icon) {
        // An icon file that can't be read gives a null image; icon then stays empty, as for an app
        // without an icon path, and the tile still receives the app's name.
        QImage image(qs(chip.app.icon->path));
        if (!image.isNull()) icon = image;
    }
    Box* names =
        VStack(Qt::AlignLeft, 0,
               {finishedText(chip.app.name, {.size = 12, .weight = FontWeight::semibold, .truncates = true}),
                finishedText(chip.status,
                             {.size = 11, .color = chip.cleaned ? SorvelPalette::green : SorvelPalette::inkMuted})});
    Box* cell = HStack(Qt::AlignVCenter, 10,
                       {new SorvelAppTile(qs(chip.app.name), icon, 30), fillWidth(names),
                        finishedText(sharedByteCountFormatter().string(chip.app.bytes),
                                     {.size = 12, .weight = FontWeight::semibold, .design = FontDesign::monospaced})});
    cell->padding(Edges::symmetric(12, 10))
        ->background(chip.cleaned ? SorvelPalette::greenTint : SorvelPalette::fill, Shape::rounded(14))
        ->border(chip.cleaned ? SorvelPalette::green.withOpacity(0.18) : SorvelPalette::softLine);
    // Joins name and status for the cell as a whole, as in "Name, status"; the size is not part of
    // it.
    cell->setAccessibleName(qs(chip.app.name + ", " + chip.status));
    return cell;
}

// Builds a header that opens and closes the list and, while open, one row per reason group with
// its label, explanation and entries.
QWidget* HomeCleanupFinishedView::stayedCard() {
    const HomeCleanupFinishedModel shown = model();
    auto* chevron = new SymbolView("chevron.right", 12, SorvelPalette::violet, FontWeight::bold);
    chevron->setRotation(showStayed_ ? 90 : 0);
    Accessibility::setHidden(chevron);
    Box* face = HStack(Qt::AlignVCenter, 10,
                       {chevron, finishedText(shown.stayedHeader(), {.size = 15, .weight = FontWeight::semibold}),
                        Spacer{}, finishedText("See reasons", {.size = 12, .color = SorvelPalette::inkMuted})});
    face->padding(Edges::symmetric(0, 4));
    auto* header = new PlainButton(face);
    header->setObjectName(QStringLiteral("finished-stayed-header"));
    header->setAccessibleName(qs(shown.stayedHeader()));
    header->setAccessibleDescription(showStayed_ ? QStringLiteral("Expanded") : QStringLiteral("Collapsed"));
    header->setFocusPolicy(Qt::StrongFocus);
    connect(header, &QAbstractButton::clicked, this, [this] {
        // The choice survives the render below because stayedShown_ is already true while this
        // header exists, so the default is not taken again.
        showStayed_ = !showStayed_;
        render();
    });
    Box* card = VStack(Qt::AlignLeft, 10, {fillWidth(header)});
    card->setObjectName(QStringLiteral("finished-stayed"));
    if (showStayed_) {
        Box* groups = VStack(Qt::AlignLeft, 0, {});
        for (const auto& group : shown.reasonGroups()) {
            auto* capsule = new SorvelStatusChip(
                qs(group.label), group.amber ? SorvelStatusChip::Tone::attention : SorvelStatusChip::Tone::violet,
                std::nullopt, SorvelStatusChip::Size::heading);
            Box* texts =
                VStack(Qt::AlignLeft, 2,
                       {finishedText(group.title, {.size = 13, .weight = FontWeight::semibold}),
                        fillWidth(finishedText(group.explanation,
                                               {.size = 12, .color = SorvelPalette::inkMuted, .wraps = true}))});
            // Lists the entries the model chose to show; the group's optional "more" text follows
            // them as a single line.
            for (const auto& entry : group.shown) {
                Box* item = VStack(
                    Qt::AlignLeft, 1,
                    {fillWidth(finishedText(inputs_.displayPath ? inputs_.displayPath(entry.url) : entry.url.path,
                                            {.size = 11,
                                             .design = FontDesign::monospaced,
                                             .color = SorvelPalette::inkMuted,
                                             .truncates = true,
                                             .truncationMode = Qt::ElideMiddle,
                                             .selectable = true})),
                     fillWidth(finishedText(
                         entry.message,
                         {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true, .selectable = true}))});
                item->padding(Edges{6, 0, 0, 0});
                texts->add(fillWidth(item));
            }
            if (group.more) {
                auto* more = finishedText(*group.more, {.size = 11, .color = SorvelPalette::inkMuted});
                texts->add(padded(more, Edges{4, 0, 0, 0}));
            }
            Box* row = HStack(Qt::AlignTop, 12, {capsule, fillWidth(texts)});
            row->padding(Edges::symmetric(0, 12));
            // Comes before each row, the first included, so the list is also parted from the
            // header above it.
            groups->add(fillWidth(sorvelDivider(SorvelPalette::divider)));
            groups->add(fillWidth(row));
        }
        SorvelFadeUp::apply(groups, 0);
        card->add(fillWidth(groups));
    }
    card->padding(Edges::symmetric(24, 18))
        ->background(SorvelPalette::card, Shape::rounded(22))
        ->border(SorvelPalette::line.withOpacity(0.55));
    SorvelFadeUp::apply(card, 0.24);
    return card;
}

}  // namespace sorvel
