/*
 * Lays out a sheet with a filter field, a table of rows and a detail area beneath, all read from
 * one list object. Typing stores the query and runs rebuild(), which makes the table anew and ends
 * in showDetail(); a click on a row runs select(), which repaints rows in place and refills only
 * the detail. The widgets are thrown away and made again, while the query, the selected path and
 * the hand-off message live in members and so carry over. What leaves the sheet goes through the
 * callbacks in Actions.
 */
#include "SorvelApp/Home/Review/HomeStorageResultsView.h"

#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelDivider.h"
#include "SorvelApp/DesignSystem/SorvelFieldText.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/KeyHandling.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ScrollView.h"

#include <QtGui/QFontMetrics>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QLayout>
#include <QtWidgets/QLineEdit>

#include <algorithm>

namespace sorvel {

namespace {

// Measures the column in storageColumnWidth() and draws the storage text in rebuild(). Were the
// two sizes to differ, the column would no longer fit the text it was measured for.
constexpr double storageTextSize = 11;

// Hands the widget back so that a width can be set inside a list of children.
QWidget* fixedWidth(QWidget* widget, int width) {
    widget->setFixedWidth(width);
    return widget;
}

}  // namespace

// The order matters at the end: rebuild() writes to count_, table_, scroll_ and detail_, so all
// four must exist before it runs. The fixed width comes before it too, because showDetail() may
// measure a notice against width().
HomeStorageResultsView::HomeStorageResultsView(HomeStorageResults list, Actions actions, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 14, parent), list_(std::move(list)), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("home-storage-results"));
    auto* done = new SorvelButton(QStringLiteral("Done"), true);
    Accessibility::setLabel(done, QStringLiteral("Done"));
    connect(done, &QAbstractButton::clicked, this, [this] {
        if (actions_.done) actions_.done();
    });
    KeyHandling::onExitCommand(this, [this] {
        if (actions_.done) actions_.done();
    });
    auto* title = new Text(QStringLiteral("Beyond temporary files"), {.size = 20, .weight = FontWeight::medium});
    Accessibility::setHeader(title);
    add(fillWidth(HStack(Qt::AlignVCenter, 8, {title, Spacer{}, done})));
    add(new Text(QStringLiteral("App data, virtual machines, models and other large storage to look through. Sorvel "
                                "never cleans these automatically; use the app that owns them."),
                 {.size = 12, .color = SorvelPalette::inkMuted, .wraps = true}));
    filter_ = new QLineEdit;
    filter_->setFrame(false);
    SorvelFieldText::follow(filter_, 12);
    filter_->setPlaceholderText(QStringLiteral("Find an app, version or folder…"));
    Accessibility::setLabel(filter_, QStringLiteral("Filter deep scan storage"));
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Stored before rebuild(), since the rows and the detail are looked up by query_ and not
        // by the field's text. The selected path is left as it is, whatever the new text.
        query_ = text.toStdString();
        rebuild();
    });
    count_ = new Text(QString(), {.size = 10, .color = SorvelPalette::inkMuted});
    auto* filterRow =
        HStack(Qt::AlignVCenter, 8,
               {new SymbolView("magnifyingglass", 12, SorvelPalette::inkMuted), fillWidth(filter_), count_});
    filterRow->padding(10)->background(SorvelPalette::fill, Shape::rounded(10));
    add(fillWidth(filterRow));
    table_ = VStack(Qt::AlignLeft, 0, {});
    table_->setObjectName(QStringLiteral("home-storage-table"));
    scroll_ = new ScrollView(table_);
    scroll_->setObjectName(QStringLiteral("home-storage-scroll"));
    add(fillWidth(scroll_));
    detail_ = VStack(Qt::AlignLeft, 8, {});
    add(fillWidth(detail_));
    padding(24)->background(SorvelPalette::canvas);
    setFixedWidth(680);
    rebuild();
}

// Moves the selection to a path, or clears it when given none. The path already selected returns
// early, so a second click on a row keeps its hand-off message.
void HomeStorageResultsView::select(const std::optional<std::string>& path) {
    if (selected_ == path) return;
    // The message belongs to the row being left, so it goes before showDetail() could print it
    // under the new one.
    handoffMessage_.reset();
    // Only the two rows whose look changes change, in place: the table keeps its rows, its scroll and the focus.
    for (const RowParts& row : rows_) {
        // Going from A to B, row A is painted plain and row B chosen. An empty optional equals no
        // row's path, so a first selection paints only the new row and a cleared one only the old.
        if (row.path == selected_ || row.path == path) paint(row, row.path == path);
    }
    // Set after the loop, which still needs the old path to find the row to repaint.
    selected_ = path;
    showDetail();
}

// Sets every colour for both states, so the same call can choose a row or undo that. The
// background is cleared first because a plain row gets no new one.
void HomeStorageResultsView::paint(const RowParts& row, bool chosen) {
    const DynamicColor second = chosen ? SorvelPalette::raised.withOpacity(0.9) : SorvelPalette::inkMuted;
    row.owner->setColor(chosen ? std::optional(SorvelPalette::raised) : std::nullopt);
    for (Text* text : {row.name, row.kind, row.size}) text->setColor(second);
    row.face->clearBackground();
    if (chosen) row.face->background(SorvelPalette::violetFill, Shape::rounded(6));
}

// Takes the widest kind plus 2 points, held between 145 and 240. A widest advance of 180 gives
// 182, one of 300 is cut to 240, and no kinds at all give 145.
int HomeStorageResultsView::storageColumnWidth(const std::vector<std::string>& kinds, double textScale) {
    const QFontMetrics metrics(sorvelFont(storageTextSize, std::nullopt, std::nullopt, textScale));
    int widest = 145;
    for (const std::string& kind : kinds) widest = std::max(widest, metrics.horizontalAdvance(qs(kind)) + 2);
    return std::min(widest, 240);
}

// Only a changed text scale costs a rebuild. rebuild() records the scale it used, so further calls
// at the same scale go straight to Box.
void HomeStorageResultsView::environmentChanged() {
    // The columns are measured for a text size.
    if (environment().sorvelTextScale != builtForScale_) rebuild();
    Box::environmentChanged();
}

void HomeStorageResultsView::rebuild() {
    const auto rows = list_.rows(query_);
    builtForScale_ = environment().sorvelTextScale;
    // The kinds are gathered in a pass of their own because the header and every row share one
    // storage width, which must be known before the first of them is made.
    std::vector<std::string> kinds;
    for (const auto& row : rows) kinds.push_back(row.storage);
    const int storageWidth = storageColumnWidth(kinds, builtForScale_);
    count_->setText(qs(HomeStorageResults::countText(rows.size())));
    table_->removeAll();
    const TextStyle header{.size = 11, .weight = FontWeight::semibold, .color = SorvelPalette::inkMuted};
    auto* headers = HStack(Qt::AlignVCenter, 10,
                           {fillWidth(new Text(QStringLiteral("Application / owner"), header)),
                            fixedWidth(new Text(QStringLiteral("Storage"), header), storageWidth),
                            fixedWidth(new Text(QStringLiteral("Size"), header), 95)});
    headers->padding(Edges::symmetric(8, 2));
    table_->add(fillWidth(headers));
    // These entries point at widgets of the table just emptied, so they go before new ones are
    // added; select() would otherwise paint rows no longer in the table.
    rows_.clear();
    for (const auto& row : rows) {
        RowParts parts{.path = row.path};
        parts.owner = new Text(qs(row.owner), {.size = 12, .weight = FontWeight::medium});
        parts.name = new Text(qs(row.name), {.size = 10});
        auto* names = VStack(Qt::AlignLeft, 3, {parts.owner, parts.name});
        names->padding(Edges::symmetric(0, 4));
        // Longer than the widest column: cut at its end, whole in its tooltip.
        parts.kind = new Text(qs(row.storage), {.size = storageTextSize, .truncates = true});
        parts.kind->setToolTip(qs(row.storage));
        parts.size = new Text(qs(row.size), {.size = 11});
        parts.face = HStack(Qt::AlignVCenter, 10,
                            {fillWidth(names), fixedWidth(parts.kind, storageWidth), fixedWidth(parts.size, 95)});
        parts.face->padding(Edges::symmetric(8, 2));
        // The selection outlives the old rows, so a row that returns after a filter change is
        // painted as chosen again.
        paint(parts, selected_ == row.path);
        auto* button = new PlainButton(parts.face);
        button->setObjectName(QStringLiteral("home-storage-row"));
        Accessibility::setLabel(button, qs(row.owner + ", " + row.storage + ", " + row.size));
        // The path is copied into the handler, as `row` ends with the loop while the button stays.
        connect(button, &QAbstractButton::clicked, this, [this, path = row.path] { select(path); });
        table_->add(fillWidth(button));
        rows_.push_back(std::move(parts));
    }
    table_->addSpacer();
    scroll_->setFixedHeight(HomeStorageResults::tableHeight(rows.size()));
    showDetail();
}

// Empties the detail and fills it again from the query, the selected path and the stored message.
// It runs after a new selection, after each rebuild and after an accepted hand-off answer.
void HomeStorageResultsView::showDetail() {
    detail_->removeAll();
    detail_->add(fillWidth(sorvelDivider()));
    const auto candidate = list_.selectedCandidate(query_, selected_);
    // Without a candidate the placeholder is the whole detail, and no buttons are made.
    if (!candidate) {
        detail_->add(new Text(qs(list_.placeholder(query_)), {.size = 11, .color = SorvelPalette::inkMuted}));
        return;
    }
    const HomeStorageResults::Detail detail = list_.detail(*candidate);
    const TextStyle muted{.size = 11, .color = SorvelPalette::inkMuted, .wraps = true};
    detail_->add(new Text(qs(detail.owner), {.size = 14, .weight = FontWeight::semibold}));
    detail_->add(
        new Text(qs(detail.path), {.size = 10, .design = FontDesign::monospaced, .wraps = true, .selectable = true}));
    detail_->add(new Text(qs(detail.evidence), muted));
    detail_->add(new Text(qs(detail.returns),
                          {.size = 11, .weight = FontWeight::medium, .color = SorvelPalette::violet, .wraps = true}));
    if (detail.change) detail_->add(new Text(qs(*detail.change), muted));
    detail_->add(new Text(qs(detail.estimate), {.size = 10, .color = SorvelPalette::inkMuted}));
    if (detail.partial) {
        auto* notice = new SorvelNotice(qs(HomeStorageResults::partialNotice), "info.circle");
        // Its wrapped height at the sheet's width, so a short sheet scrolls rather than cutting the line.
        if (const int height = notice->heightForWidth(width() - 48); height > 0) notice->setMinimumHeight(height);
        detail_->add(notice);
    }
    auto* reveal = new SorvelLinkButton(QStringLiteral("Reveal in Finder"));
    connect(reveal, &QAbstractButton::clicked, this, [this, reveal, url = candidate->url] {
        if (actions_.reveal) actions_.reveal(url, reveal);
    });
    auto* buttons = HStack(Qt::AlignVCenter, 16, {reveal});
    // The link needs both a title to show and an address to open; with only one of them it is left
    // out.
    if (detail.handoffTitle && detail.handoffAddress) {
        auto* handoff = new SorvelLinkButton(qs(*detail.handoffTitle));
        connect(handoff, &QAbstractButton::clicked, this, [this, address = *detail.handoffAddress] {
            // The answer may come after the selection has moved, so the path shown at the click is
            // kept with it. Asked from A and answered while B is selected, it changes nothing.
            const auto answered = [this, shown = selected_](bool opened) {
                // An answer for a row no longer shown is dropped.
                if (selected_ != shown) return;
                // Kept in a member, not added to the detail directly, so the text is still there
                // when typing makes the detail again.
                handoffMessage_ =
                    std::string(opened ? HomeStorageResults::openedMessage : HomeStorageResults::failedMessage);
                showDetail();
            };
            // With no way to open an address, the person gets the same message as for a failed
            // attempt.
            if (!actions_.open) return answered(false);
            actions_.open(address, this, answered);
        });
        buttons->add(handoff);
    }
    buttons->addSpacer();
    detail_->add(fillWidth(buttons));
    if (handoffMessage_)
        detail_->add(new Text(qs(*handoffMessage_), {.size = 10, .color = SorvelPalette::inkMuted, .wraps = true}));
}

}  // namespace sorvel
