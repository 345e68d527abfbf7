/*
 * Shows the found locations of one category in a sheet with a filter, a scrolling list and a
 * footer for the selection. The constructor lays out the lasting frame, and update() fills it from
 * the presenter, so it has to run before the list and the footer show anything. Rows and footer
 * are built anew at each update, while the filter field is kept and so keeps its focus and cursor.
 * Typed text goes out through queryChanged and comes back as the screen's query; ticks and buttons
 * go out through the actions, and their effect is seen at the next update.
 */
#include "SorvelApp/Home/Review/HomeCategorySheet.h"

#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SorvelDivider.h"
#include "SorvelApp/DesignSystem/SorvelFieldText.h"
#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Home/Logic/Scan/HomeKinds.h"
#include "SorvelApp/Home/Logic/Review/HomeLocationReview.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ScrollView.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>

#include <algorithm>

namespace sorvel {

namespace {

// Puts the status line of a location above the buttons that act on it. The block is returned even
// when it has neither, so the caller can add it without a check.
QWidget* statusBlock(const JunkCandidate& location, const HomeFacts& facts, bool working, const HomeActions& actions) {
    using Kind = HomeLocationStatus::Kind;
    auto* block = VStack(Qt::AlignLeft, 4, {});
    const HomeLocationStatus status = HomeLocationReview::status(location);
    const TextStyle muted{.size = 11, .color = SorvelPalette::inkMuted, .wraps = true};
    // There is no default branch: a kind without a case of its own would show only its buttons. Of
    // these kinds, `info` alone can add a second line, when the status gives a reason.
    switch (status.kind) {
    case Kind::none: break;
    case Kind::ready:
        block->add(HStack(Qt::AlignVCenter, 5,
                          {new SymbolView("checkmark.circle", 11, SorvelPalette::violet),
                           new Text(qs(status.text), {.size = 11, .color = SorvelPalette::violet})}));
        break;
    case Kind::tools: block->add(new Text(qs(status.text), muted)); break;
    case Kind::info:
        block->add(HStack(
            Qt::AlignVCenter, 5,
            {new SymbolView("info.circle", 11, SorvelPalette::inkMuted),
             new Text(qs(status.text), {.size = 11, .weight = FontWeight::medium, .color = SorvelPalette::inkMuted})}));
        if (status.reason) block->add(new Text(qs(*status.reason), muted));
        break;
    }
    const auto buttons = HomeLocationReview::actions(location, facts, working);
    // An empty row would still take up the block's spacing, so it is made only when there are
    // buttons. The spacer at its end keeps them at the left of the full width.
    if (!buttons.empty()) {
        auto* row = HStack(Qt::AlignVCenter, 14, {});
        for (const auto& button : buttons) row->add(HomeControls::button(button, actions));
        row->addSpacer();
        block->add(fillWidth(row));
    }
    return block;
}

QWidget* reviewRow(const JunkCandidate& location, const HomeFacts& facts, bool working, const HomeActions& actions) {
    const HomeReviewRowHeader header = HomeLocationReview::rowHeader(location, facts, working);
    auto* tick = new SorvelCheckBoxToggle(qs(header.label), header.checked);
    tick->setEnabled(header.enabled);
    // The handler keeps copies of the path and the callback, because `location` belongs to a list
    // that ends with update(). It sends the opposite of the state the row was built with, not the
    // box's own: a row built ticked sends false. This holds because each update builds the row
    // again with the present state.
    QObject::connect(tick, &QAbstractButton::clicked, tick,
                     [path = location.url.path, on = header.checked, tickPath = actions.tick] {
                         if (tickPath) tickPath(path, !on);
                     });
    auto* size = new Text(qs(header.size), {.size = 12, .weight = FontWeight::semibold});
    size->setToolTip(qs(header.help));
    auto* row = VStack(Qt::AlignLeft, 7, {});
    row->setObjectName(QStringLiteral("home-location-row"));
    row->add(fillWidth(HStack(Qt::AlignVCenter, 8, {tick, Spacer{}, size})));
    row->add(new Text(qs(location.url.path),
                      {.size = 10, .design = FontDesign::monospaced, .wraps = true, .selectable = true}));
    if (!location.evidence.empty()) {
        row->add(new Text(qs(location.evidence), {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true}));
    }
    row->add(fillWidth(statusBlock(location, facts, working, actions)));
    // This button is added whatever the status is, unlike those of statusBlock(). All rows share
    // the same actions, so the path set on the button tells which location is meant.
    HomeButton reveal{"Reveal in Finder", HomeCommand::reveal, false, true, true};
    reveal.path = location.url.path;
    row->add(HomeControls::button(reveal, actions));
    row->add(fillWidth(sorvelDivider()));
    return row;
}

}  // namespace

// Builds only what stays for the life of the sheet. `queryChanged` must hold a function, since it
// is called without a check, whereas `close` may be empty.
HomeCategorySheet::HomeCategorySheet(JunkCategory kind, const HomeActions& actions,
                                     std::function<void(const std::string&)> queryChanged, std::function<void()> close,
                                     QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 16, parent), kind_(kind), actions_(actions), close_(std::move(close)) {
    setObjectName(QStringLiteral("home-category-sheet"));
    const HomeKindInfo& info = HomeKinds::info(kind);
    auto* closeButton = new SorvelButton(QStringLiteral("Close"), false);
    Accessibility::setLabel(closeButton, QStringLiteral("Close"));
    connect(closeButton, &QAbstractButton::clicked, this, [this] {
        if (close_) close_();
    });
    auto* title = new Text(qs(info.title), {.size = 17, .weight = FontWeight::bold});
    Accessibility::setHeader(title);
    add(fillWidth(HStack(Qt::AlignVCenter, 8, {title, Spacer{}, closeButton})));
    add(new Text(qs(info.description), {.size = 12, .color = SorvelPalette::inkMuted, .wraps = true}));

    filter_ = new QLineEdit;
    filter_->setPlaceholderText(QStringLiteral("Find a location…"));
    filter_->setFrame(false);
    SorvelFieldText::follow(filter_, 12);
    Accessibility::setLabel(filter_, QStringLiteral("Filter temporary-file locations"));
    // textChanged() also fires when the text is set by code, so typing, the clear button and
    // update() all pass through here. The clear button therefore needs no callback of its own:
    // emptying the field reports an empty query.
    connect(filter_, &QLineEdit::textChanged, this,
            [queryChanged = std::move(queryChanged)](const QString& text) { queryChanged(text.toStdString()); });
    auto* clear = new PlainButton(new SymbolView("xmark.circle.fill", 12, SorvelPalette::inkMuted));
    Accessibility::setLabel(clear, QStringLiteral("Clear location filter"));
    connect(clear, &QAbstractButton::clicked, filter_, &QLineEdit::clear);
    clear_ = clear;
    filterRow_ = HStack(Qt::AlignVCenter, 8,
                        {new SymbolView("magnifyingglass", 12, SorvelPalette::inkMuted), fillWidth(filter_), clear});
    filterRow_->padding(10)->background(SorvelPalette::fill, Shape::rounded(10));
    add(fillWidth(filterRow_));
    // This slot sits outside the scroll view and holds the notice that nothing was found; it is
    // hidden while there are locations.
    top_ = VStack(Qt::AlignLeft, 0, {});
    add(fillWidth(top_));

    body_ = VStack(Qt::AlignLeft, 14, {});
    auto* scroll = new ScrollView(body_);
    scroll->setMinimumHeight(200);
    add(fillWidth(scroll));
    add(new Text(QStringLiteral("Review each location and its consequences before choosing what goes."),
                 {.size = 11, .color = SorvelPalette::inkMuted}));
    add(fillWidth(sorvelDivider()));
    footer_ = VStack(Qt::AlignLeft, 12, {});
    add(fillWidth(footer_));
    padding(24)->background(SorvelPalette::canvas);
    setFixedWidth(static_cast<int>(sheetWidth));
}

// Leaves 70 of the visible height free and stops at 600: a height of 800 gives 600, since 730 is
// over the limit, and 620 gives 550. Without a known height it is 600.
int HomeCategorySheet::sheetHeight(std::optional<int> visibleHeight) {
    if (!visibleHeight) return 600;
    return std::min(*visibleHeight - 70, 600);
}

// Brings the whole sheet in line with the presenter's facts. facts.screen is read without a check,
// so it must be set.
void HomeCategorySheet::update(const HomePresenter& presenter) {
    const HomeFacts& facts = presenter.facts();
    const bool working = presenter.isWorking();
    const auto all = HomeLocationReview::locations(facts, kind_);
    // Both lists are needed to tell two empty cases apart. With no locations at all the filter row
    // goes and the notice appears; with three locations and a query that matches none, the filter
    // stays so it can be changed, and the list says that nothing matches.
    const auto shown = HomeLocationReview::shown(all, facts.screen->query);
    // The text is set only when it differs, because setText() moves the cursor to the end, which
    // would disturb someone typing in the middle of a word.
    if (filter_->text().toStdString() != facts.screen->query) filter_->setText(qs(facts.screen->query));
    filterRow_->setVisible(!all.empty());
    clear_->setVisible(!facts.screen->query.empty());

    top_->removeAll();
    top_->setVisible(all.empty());
    if (all.empty()) {
        top_->add(fillWidth(new SorvelNotice(
            QStringLiteral("Nothing found here. See “What was checked” for places Sorvel couldn’t read."),
            "info.circle")));
    }
    body_->removeAll();
    const HomeKindGuidance guidance = HomeKinds::guidance(kind_);
    if (!guidance.text.empty()) {
        body_->add(new Text(qs(guidance.text), {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true}));
    }
    // The guidance and its controls belong to the category, so they stay above the rows whatever
    // the filter hides.
    for (const auto& control : guidance.controls) body_->add(HomeControls::button(control, actions_));
    if (shown.empty() && !all.empty()) {
        body_->add(new Text(QStringLiteral("No locations match this filter."), {.color = SorvelPalette::inkMuted}));
    }
    for (const auto& location : shown) body_->add(fillWidth(reviewRow(location, facts, working, actions_)));
    // A short list stays packed at the top: the room the scroll view has over it goes below the last row.
    body_->addSpacer();

    footer_->removeAll();
    const HomeReviewFooter footer =
        HomeLocationReview::footer(HomeLocationReview::selectedForFooter(facts, kind_), facts, working);
    footer_->add(new Text(qs(footer.headline), {.size = 16, .weight = FontWeight::semibold}));
    const TextStyle muted{.size = 11, .color = SorvelPalette::inkMuted, .wraps = true};
    footer_->add(new Text(qs(footer.note), muted));
    if (footer.appsNote) footer_->add(new Text(qs(*footer.appsNote), muted));
    if (footer.toolsNote) footer_->add(new Text(qs(*footer.toolsNote), muted));
    if (!footer.buttons.empty()) footer_->add(HomeControls::actionBar(footer.buttons, actions_));
}

void HomeCategorySheet::keyPressEvent(QKeyEvent* event) {
    // Escape closes the sheet only when there is a callback; otherwise it goes to the base class
    // like the other keys. Returning straight after close_() matters, as the callback may end the
    // sheet and no member should be touched after it.
    if (event->key() == Qt::Key_Escape && close_) {
        close_();
        return;
    }
    Box::keyPressEvent(event);
}

}  // namespace sorvel
