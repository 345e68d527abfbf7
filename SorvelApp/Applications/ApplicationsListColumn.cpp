/*
 * Draws the app list from the controller's state and sends typing, sorting, ticks and row clicks
 * back to it. The constructor builds the fixed parts once and subscribes to the values behind
 * them; a change leads to refresh(), which asks the controller for the visible apps, reuses or
 * makes one Row per path, and fills in texts and states. rows_ holds the rows drawn by the latest
 * refresh, and the look-ups by path read it. A click therefore never redraws a row directly: it
 * changes the controller, and the redraw follows from that.
 */
#include "SorvelApp/Applications/ApplicationsListColumn.h"

#include "SorvelApp/Applications/ApplicationIcon.h"

#include "SorvelApp/Applications/Logic/ApplicationsController.h"
#include "SorvelApp/Applications/Logic/ApplicationsListing.h"
#include "SorvelApp/DesignSystem/SorvelCheckBox.h"
#include "SorvelApp/DesignSystem/SorvelFieldText.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPicker.h"
#include "SorvelApp/DesignSystem/SorvelSpinner.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Telemetry/SearchFieldTracking.h"
#include "SorvelApp/Telemetry/Logic/TelemetryTimer.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ScrollView.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QVBoxLayout>

namespace sorvel {

namespace {

const TextStyle muted11{.size = 11, .color = SorvelPalette::inkMuted, .truncates = true};

QWidget* listRowIcon(const std::string& path) {
    auto* icon = new QLabel;
    icon->setFixedSize(33, 33);
    icon->setPixmap(applicationIcon(path, 33));
    Accessibility::setHidden(icon);
    return icon;
}

}  // namespace

ApplicationsListColumn::ApplicationsListColumn(ApplicationsController& controller, PublishedView<bool> busy,
                                               SorvelTelemetry& telemetry, QWidget* parent)
    : View(parent), controller_(controller), busy_(busy) {
    search_ = new QLineEdit;
    search_->setFrame(false);
    SorvelFieldText::follow(search_, 11);
    search_->setPlaceholderText(QStringLiteral("Find an app\u2026"));
    search_->setAccessibleName(QStringLiteral("Search applications"));
    // The text goes one way: refresh() does not write the controller's query back into the field,
    // so typing is not disturbed by a redraw.
    connect(search_, &QLineEdit::textChanged, this,
            [this](const QString& text) { controller_.setQuery(text.toStdString()); });
    new SearchFieldTracking(
        search_, SorvelFeature::applications,
        [this](const QString& text) {
            // Counts the matches for the text handed in, not for the controller's current query,
            // so the number belongs to that text even when the two differ. Sort order, sizes and
            // last uses are the ones the list itself works with.
            return static_cast<std::int64_t>(
                ApplicationsListing::visible(controller_.apps.get(), text.toStdString(), controller_.sortOrder.get(),
                                             controller_.sizes.get(), controller_.lastOpened.get())
                    .size());
        },
        telemetry);
    Box* searchRow =
        HStack(Qt::AlignVCenter, 7, {new SymbolView("magnifyingglass", 11, SorvelPalette::inkMuted), search_});
    searchRow->padding(10);
    searchRow->background(SorvelPalette::canvas, Shape::capsule());

    count_ = new Text({}, TextStyle{.size = 11, .color = SorvelPalette::inkMuted});
    sort_ = new SorvelPicker;
    sort_->setAccessibleName(QStringLiteral("Sort apps"));
    // The label is what the user sees; the value travels as item data and is what the controller
    // stores, so refresh() can find the entry again by it.
    for (const auto& entry : ApplicationsListing::sortEntries) sort_->addItem(qs(entry.label), qs(entry.value));
    // activated comes from the user's choice alone. The setCurrentIndex() in refresh() does not
    // raise it, so drawing the order never sets it again.
    connect(sort_, &QComboBox::activated, this,
            [this](int index) { controller_.setSortOrder(sort_->itemData(index).toString().toStdString()); });
    Box* countRow = HStack(Qt::AlignVCenter, 8, {count_, Spacer{}, sort_});
    countRow->padding(Edges::symmetric(7, 0));

    leftoversSummary_ = new Text(QStringLiteral("Settings and data apps left behind"), muted11);
    auto* leftoversSymbol = new SymbolView("shippingbox", 18, SorvelPalette::violet);
    Box* symbolTile = ZStack(Qt::AlignCenter, {leftoversSymbol});
    symbolTile->setFixedSize(33, 33);
    symbolTile->background(SorvelPalette::canvas, Shape::rounded(8));
    Box* leftoversFace =
        HStack(Qt::AlignVCenter, 10,
               {symbolTile,
                StackChild(VStack(Qt::AlignLeft, 3,
                                  {new Text(QStringLiteral("Leftovers from removed apps"),
                                            TextStyle{.size = 12, .weight = FontWeight::medium, .truncates = true}),
                                   leftoversSummary_}))});
    leftoversFace->padding(Edges::symmetric(8, 10));
    leftoversFace->addSpacer();
    leftovers_ = new PlainButton(leftoversFace);
    leftovers_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    leftovers_->setAccessibleName(QStringLiteral("Leftovers from removed apps"));
    connect(leftovers_, &QAbstractButton::clicked, this, [this] { controller_.showLeftovers(true); });

    empty_ = new Text({}, TextStyle{.size = 11, .color = SorvelPalette::inkMuted});
    spinner_ = new SorvelSpinner(12, SorvelPalette::inkMuted);
    Accessibility::setHidden(spinner_);
    emptyRow_ = HStack(Qt::AlignVCenter, 8, {spinner_, empty_});
    static_cast<Box*>(emptyRow_)->padding(25);

    // Starts empty and is filled by refresh(). The leftovers entry sits beside it in the scroll
    // area, not in it, so emptying the list leaves that entry in place.
    list_ = VStack(Qt::AlignLeft, 2, {});
    list_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* scroll = new ScrollView(VStack(Qt::AlignLeft, 2, {leftovers_, list_, emptyRow_, Spacer{}}));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(13);
    layout->addWidget(searchRow);
    layout->addWidget(countRow);
    layout->addWidget(scroll, 1);

    // These are the values refresh() reads, directly or through visibleApps(). A value used there
    // but missing here would show only after some other value changed.
    Observe::changes(this, controller_.apps, controller_.query, controller_.sortOrder, controller_.sizes,
                     controller_.lastOpened, controller_.selected, controller_.bulkApps, controller_.showingLeftovers,
                     controller_.refreshing, busy_, [this] { refresh(); });
    refresh();
}

// Builds the widgets for one path. Name and icon are set here once; second line, size, tick,
// highlight and enabled state are left to refresh(), which sets them on new and reused rows alike.
ApplicationsListColumn::Row ApplicationsListColumn::makeRow(const InstalledApplication& app) {
    Row row;
    row.check = new SorvelCheckBoxToggle(qs(ApplicationsListing::checkBoxLabel(app)));
    row.check->label()->setVisible(false);
    // The click handlers capture this copy, since app refers to an entry of a list that is gone
    // once refresh() returns.
    const std::string path = app.id();
    // clicked is not raised by setChecked(), so refresh() can set the tick from the controller
    // without sending it back there.
    connect(row.check, &QAbstractButton::clicked, this, [this, path](bool on) { controller_.setChecked(path, on); });
    row.detail = new Text({}, muted11);
    row.size = new Text({}, TextStyle{.size = 11, .design = FontDesign::monospaced, .color = SorvelPalette::inkMuted});
    Box* face =
        HStack(Qt::AlignVCenter, 10,
               {listRowIcon(path),
                StackChild(VStack(
                    Qt::AlignLeft, 3,
                    {new Text(qs(app.name), TextStyle{.size = 12, .weight = FontWeight::medium, .truncates = true}),
                     row.detail})),
                Spacer{}, row.size});
    face->padding(Edges::symmetric(8, 10));
    row.button = new PlainButton(face);
    row.button->setAccessibleName(qs(app.name));
    connect(row.button, &QAbstractButton::clicked, this, [this, path] { controller_.select(path); });
    row.button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Check box and button are siblings in this widget rather than nested, so ticking an app does
    // not also select it.
    row.widget = new QWidget;
    auto* line = new QHBoxLayout(row.widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    line->addWidget(row.check, 0, Qt::AlignVCenter);
    line->addWidget(row.button, 1);
    return row;
}

// Redraws the whole column from the current values, whichever of them changed, while keeping the
// widgets of apps that stay visible.
void ApplicationsListColumn::refresh() {
    const auto visible = controller_.visibleApps();
    const bool busy = busy_.get();
    count_->setText(qs(ApplicationsListing::countText(visible.size())));
    // A sort order without an entry gives -1, which leaves the picker with nothing chosen.
    const int sortIndex = sort_->findData(qs(controller_.sortOrder.get()));
    sort_->setCurrentIndex(sortIndex);
    leftovers_->setEnabled(!busy);
    leftovers_->setHighlightColor(controller_.showingLeftovers.get() ? std::optional(SorvelPalette::canvas)
                                                                     : std::nullopt);

    // Rows are kept by path; the list is laid out again in the visible order.
    std::map<std::string, Row> kept;
    while (QLayoutItem* item = list_->layout()->takeAt(0)) delete item;
    // Emptying the layout above deleted just its items; the row widgets live on. Each visible app
    // now takes its row out of rows_ or gets a new one. With rows a, b, c and visible apps c, a,
    // d, rows c and a are reused, d is made, and b is left over in rows_.
    for (const auto& app : visible) {
        auto found = rows_.find(app.id());
        // A Row is a handful of pointers, so this copies no widget, and it must happen before the
        // erase below ends the map's entry.
        Row row = found != rows_.end() ? found->second : makeRow(app);
        if (found != rows_.end()) rows_.erase(found);
        list_->add(row.widget, Qt::Alignment{});
        row.widget->setVisible(true);
        // An app without an entry has no known size and is passed on as nullopt, which keeps it
        // apart from a size of zero bytes.
        const auto size = controller_.sizes->find(app.id());
        row.size->setText(qs(ApplicationsListing::sizeText(
            size == controller_.sizes->end() ? std::nullopt : std::optional<std::int64_t>(size->second))));
        row.detail->setText(
            qs(ApplicationsListing::rowDetail(app, controller_.sortOrder.get(), controller_.lastOpened.get())));
        row.check->setChecked(controller_.bulkApps->count(app.id()) != 0);
        row.check->setEnabled(!busy && ApplicationsListing::bulkCheckable(app));
        // The reason is also written when there is none: a reused row would otherwise keep the
        // text of an earlier state.
        const auto reason = ApplicationsListing::bulkBlockReason(app);
        row.check->setToolTip(reason ? qs(*reason) : QString());
        row.check->setAccessibleDescription(reason ? qs(*reason) : QString());
        row.button->setEnabled(!busy);
        const bool isSelected = controller_.selected.get() == app.id();
        row.button->setHighlightColor(isSelected ? std::optional(SorvelPalette::canvas) : std::nullopt);
        kept.emplace(app.id(), row);
    }
    // What is left belongs to apps no longer visible. deleteLater() waits for the event loop,
    // because a refresh may have been set off by a click on one of these very rows.
    for (auto& [path, row] : rows_) row.widget->deleteLater();
    rows_ = std::move(kept);

    // The list appearing or emptying fades in.
    const bool none = controller_.apps->empty();
    // Looks at all apps, not the visible ones, so a search without matches does not fade the list.
    // drawnEmpty_ starts true: the first refresh that has apps fades in, one without apps does
    // not.
    if (none != drawnEmpty_) {
        drawnEmpty_ = none;
        fadeIn(list_, Animation::easeInOut(0.22), environment().sorvelReduceMotion);
    }
    // This one follows the visible apps, so a search without matches shows the row too, with the
    // spinner only while the inventory is being refreshed.
    emptyRow_->setVisible(visible.empty());
    spinner_->setVisible(controller_.refreshing.get());
    empty_->setText(qs(ApplicationsListing::emptyText(controller_.refreshing.get())));
}

// The text comes from the owner, as the column does not observe the leftovers itself; found picks
// the accent colour over the muted one.
void ApplicationsListColumn::setLeftoversSummary(const QString& text, bool found) {
    leftoversSummary_->setText(text);
    leftoversSummary_->setColor(found ? SorvelPalette::coralInk : SorvelPalette::inkMuted);
}

// The pointer leads into rows_ and holds until the next refresh() replaces the map, so the callers
// below take their widget from it at once.
const ApplicationsListColumn::Row* ApplicationsListColumn::findRow(const std::string& path) const {
    const auto found = rows_.find(path);
    return found == rows_.end() ? nullptr : &found->second;
}

// Null also for an installed app that the current search hides, since rows_ holds visible apps
// only.
PlainButton* ApplicationsListColumn::row(const std::string& path) const {
    const Row* found = findRow(path);
    return found ? found->button : nullptr;
}

SorvelCheckBoxToggle* ApplicationsListColumn::checkBox(const std::string& path) const {
    const Row* found = findRow(path);
    return found ? found->check : nullptr;
}

Text* ApplicationsListColumn::rowDetail(const std::string& path) const {
    const Row* found = findRow(path);
    return found ? found->detail : nullptr;
}

Text* ApplicationsListColumn::rowSize(const std::string& path) const {
    const Row* found = findRow(path);
    return found ? found->size : nullptr;
}

}  // namespace sorvel
