/*
 * Draws the loader's age summary as Qt widgets and feeds the user's choices back into the loader.
 * Showing the view, or a change of tree, root or size mode while it is visible, sends a fresh
 * request to the loader; a change of the loader's revision runs rebuild(), which throws away the
 * old body and lays out a new one. The chosen month lives in the loader, not here: cell clicks,
 * Done and Inspect only set or clear it, and syncSheet(), run at the end of rebuild(), opens or
 * ends the sheet to match. The widget lists kept as members point into the current body and are
 * valid only until the next rebuild.
 */
#include "SorvelApp/Explore/ModificationAgeView.h"
#include "SorvelApp/Toolkit/QtText.h"

#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelProgressBar.h"
#include "SorvelApp/Explore/Logic/ExploreText.h"
#include "SorvelApp/Explore/Logic/ModificationAge.h"
#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "SorvelApp/Session/Logic/ScanSession.h"
#include "SorvelApp/Session/Logic/ScanNavigation.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/KeyHandling.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "SorvelApp/DesignSystem/Text.h"

#include <QtGui/QPainter>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace sorvel {

namespace {

const TextStyle muted{.size = 11, .color = SorvelPalette::inkMuted};

// A capsule track with the bucket's share laid over it from the leading edge.
class Bar : public View {
public:
    // The fraction is expected between 0 and 1, since paintEvent() multiplies it by the width
    // without clamping. The height is fixed and the width expands, so bars in rows of equal width
    // can be compared by eye.
    Bar(DynamicColor color, double fraction) : color_(color), fraction_(fraction) {
        setFixedHeight(10);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    double fraction() const { return fraction_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const double radius = height() / 2.0;
        painter.setBrush(SorvelPalette::fill.resolve(colorScheme()));
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        // With a width of 200 and a fraction of 0.25 the fill is 50 wide. A zero share stops below
        // and leaves the bare track.
        const double filled = width() * fraction_;
        if (filled <= 0) return;
        painter.setBrush(color_.resolve(colorScheme()));
        // The horizontal radius is held to half the fill, so a sliver keeps rounded ends: a fill 4
        // wide in a bar 10 high gets radii 2 and 5.
        painter.drawRoundedRect(QRectF(0, 0, filled, height()), std::min(radius, filled / 2), radius);
    }

private:
    DynamicColor color_;
    double fraction_;
};

// A month cell's face: a rounded rectangle (circular corners) 24 points high.
Box* cellFace(DynamicColor color) {
    // The face expands sideways from a minimum of 14, which lets the month columns share the
    // grid's width.
    Box* face = (new Box(Box::Axis::vertical, {}, 0))
                    ->background(color, Shape{Shape::Kind::roundedRectangle, 4, Shape::allCorners, false});
    face->setFixedHeight(24);
    face->setMinimumWidth(14);
    face->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return face;
}

// The hairline along one edge of a section or row.
class Ruled : public Box {
public:
    // True puts the line on the first pixel row, false on the last: at a height of 40 that is y =
    // 39.
    Ruled(bool top) : Box(Axis::vertical, Qt::AlignLeft, 0), top_(top) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        // The box paints first, so that its background cannot cover the line.
        Box::paintEvent(event);
        QPainter painter(this);
        painter.fillRect(QRectF(0, top_ ? 0 : height() - 1, width(), 1), SorvelPalette::line.resolve(colorScheme()));
    }

private:
    bool top_;
};

}  // namespace

// Builds the permanent frame, a scrolled column that outlasts each rebuild, and then fills it from
// what the loader holds now. No request is made here; that waits for showEvent().
ModificationAgeView::ModificationAgeView(const ExploreServices& services, AgeSummaryLoader& loader, QWidget* parent)
    : View(parent), services_(services), loader_(loader) {
    page_ = VStack(Qt::AlignLeft, 20, {});
    page_->padding(Edges{0, 23, 23, 23});
    auto* scroll = new ScrollView(page_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    Environment::setForeground(this, SorvelPalette::ink);
    // These three values shape the request, so a change in one of them asks the loader again. The
    // widgets are not touched until the loader's revision moves.
    Observe::changes(this, services_.session.store, services_.navigation.treemapRootID, services_.navigation.sizeMode,
                     [this] { update(); });
    Observe::changes(this, loader_.revision, [this] { rebuild(); });
    rebuild();
}

// The lifetime ends first, so that the guarded sheet completion can no longer call into a view
// that is being torn down while closeSheet() ends the sheet.
ModificationAgeView::~ModificationAgeView() {
    lifetime_.end();
    closeSheet();
}

// Ends the sheet and forgets it, but leaves the loader's selected month alone. With no sheet open
// it only resets the fields.
void ModificationAgeView::closeSheet() {
    // Forgotten first, so that its completion does not read as the user dismissing it.
    SheetWindow* sheet = sheet_.data();
    sheet_ = nullptr;
    sheetContent_ = nullptr;
    sheetMonth_.reset();
    if (sheet) Sheets::end(sheet, 0);
}

// The index is a position in the summary's buckets. The first six have colours of their own; later
// ones share the muted ink, and rebuild() shows those only when they hold bytes.
DynamicColor ModificationAgeView::bucketColor(std::size_t index) {
    switch (index) {
    case 0: return DynamicColor::fixed(0xBEB6EF);
    case 1: return DynamicColor::fixed(0xA59AE8);
    case 2: return DynamicColor::fixed(0x8979DC);
    case 3: return DynamicColor::fixed(0xF4BDA5);
    case 4: return DynamicColor::fixed(0xF5A985);
    case 5: return SorvelPalette::coralFixed;
    default: return SorvelPalette::inkMuted;
    }
}

// Built anew from the session and navigation at each call, so showEvent() and update() send the
// state of that moment and not a stored one.
AgeRequest ModificationAgeView::currentRequest() const {
    return AgeSummaryLoader::sessionRequest(services_.session, services_.navigation);
}

// Changes that arrived while the view was hidden were skipped by update(), so each showing has to
// ask with the present state.
void ModificationAgeView::showEvent(QShowEvent* event) {
    View::showEvent(event);
    loader_.refresh(currentRequest(), services_.session.store.get());
}

// A hidden view needs no summary, so the loader is told to stop; the next showEvent() asks again.
void ModificationAgeView::hideEvent(QHideEvent* event) {
    View::hideEvent(event);
    loader_.cancel();
}

// Hides QWidget::update() within this class: a plain update() here asks the loader and schedules
// no repaint. Hidden views return at once and catch up in showEvent().
void ModificationAgeView::update() {
    if (!isVisible()) return;
    loader_.update(currentRequest(), services_.session.store.get());
}

// The cast holds because rebuild() puts nothing but Bar objects into bars_. Keep it so, or this
// reads the wrong type.
std::vector<double> ModificationAgeView::barFractions() const {
    std::vector<double> fractions;
    for (QWidget* bar : bars_) fractions.push_back(static_cast<Bar*>(bar)->fraction());
    return fractions;
}

// Takes the same year * 100 + month key as the grid. Null comes back for a month outside the years
// drawn, and for each month while no summary is there, as the map is then empty.
QAbstractButton* ModificationAgeView::monthCell(int monthKey) const {
    const auto found = cells_.find(monthKey);
    return found == cells_.end() ? nullptr : found->second;
}

QWidget* ModificationAgeView::titleRow(const QString& title, const QString& subtitle) {
    return fillWidth(
        HStack(Qt::AlignBaseline, 6,
               {new Text(title, {.size = 14, .weight = FontWeight::semibold}), Spacer{6}, new Text(subtitle, muted)}));
}

// Used for both the page and the month sheet. The new button is appended to the caller's list, and
// closingSheet is passed on to inspect() to tell the two places apart.
QWidget* ModificationAgeView::fileRow(const AgeFile& file, bool closingSheet, std::vector<QAbstractButton*>& buttons) {
    auto* name = new Text(qs(file.name), {.size = 11, .weight = FontWeight::medium, .truncates = true});
    auto* date = new Text(qs(ExploreText::abbreviatedDate(file.modified)), muted);
    Box* names = VStack(Qt::AlignLeft, 5, {name, date});
    // The names take up the spare width, which pushes the size and the button to the trailing
    // edge.
    names->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* bytes = new Text(qs(ExploreText::bytes(file.bytes)), {.size = 11, .design = FontDesign::monospaced});
    auto* inspect = new SorvelButton(QStringLiteral("Inspect"), false);
    Accessibility::setLabel(inspect, QStringLiteral("Inspect ") + qs(file.name));
    // The file is captured by value, because the summary it came from can be replaced while the
    // row is still on screen.
    connect(inspect, &QAbstractButton::clicked, this,
            lifetime_.guard([this, file, closingSheet](bool) { this->inspect(file, closingSheet); }));
    buttons.push_back(inspect);
    auto* row = new Ruled(false);
    row->add(fillWidth(HStack(Qt::AlignVCenter, 12, {names, bytes, inspect})));
    row->padding(Edges{11, 0, 11, 0});
    return fillWidth(row);
}

// Replaces everything below the page frame. It has two outcomes, a waiting row or the three
// sections, and both finish with syncSheet(), so an early return must not skip that call.
void ModificationAgeView::rebuild() {
    if (body_) {
        // The old body stays in the page until the event loop deletes it, so it is hidden to keep
        // it from showing beside the new one. Deferred deletion also keeps a clicked button alive
        // if its own signal led here.
        body_->hide();
        body_->deleteLater();
    }
    // These hold plain pointers into the old body and must be emptied along with it. reading_
    // stays null unless the waiting row is built below.
    reading_ = nullptr;
    bucketRows_.clear();
    bars_.clear();
    cells_.clear();
    inspectButtons_.clear();
    Box* body = VStack(Qt::AlignLeft, 20, {});
    body_ = body;
    page_->add(fillWidth(body));

    const auto& summary = loader_.summary();
    if (!summary) {
        auto* progress = new SorvelProgressBar(std::nullopt, 6, SorvelPalette::violet);
        progress->setFixedWidth(60);
        // Shows the loader's error text if there is one, and otherwise the waiting text.
        reading_ = new Text(qs(loader_.calculationError().value_or("Reading modification dates…")), {.size = 12});
        Box* row = HStack(Qt::AlignVCenter, 8, {progress, reading_});
        row->padding(24);
        body->add(row);
        syncSheet();
        return;
    }

    // How old.
    Box* age = VStack(Qt::AlignLeft, 19,
                      {titleRow(QStringLiteral("How old are these files?"), QStringLiteral("By modification date"))});
    age->padding(Edges{15, 0, 15, 0});
    // The fullest bucket sets the scale, and the floor of 1 avoids a division by zero when the
    // buckets are all empty. With buckets of 400 and 100 bytes the fractions are 1.0 and 0.25.
    const std::int64_t largest =
        std::max<std::int64_t>(*std::max_element(summary->buckets.begin(), summary->buckets.end()), 1);
    Box* bars = VStack(Qt::AlignHCenter, 14, {});
    for (std::size_t i = 0; i < AgeSummary::bucketCount; ++i) {
        // The first six rows stay even at zero bytes, so the scale of ages keeps its shape. Later
        // buckets are dropped when empty, which means that past the sixth row a position in
        // bucketRows_ or bars_ need not equal the bucket index.
        if (i >= 6 && summary->buckets[i] <= 0) continue;
        auto* label = new Text(qs(ModificationAge::bucketLabels[i]), {.size = 11});
        label->setFixedWidth(95);
        auto* bar = new Bar(bucketColor(i), static_cast<double>(summary->buckets[i]) / static_cast<double>(largest));
        auto* bytes =
            new Text(qs(ExploreText::bytes(summary->buckets[i])),
                     {.size = 11, .design = FontDesign::monospaced, .alignment = Qt::AlignRight | Qt::AlignVCenter});
        bytes->setFixedWidth(70);
        Box* row = HStack(Qt::AlignVCenter, 10, {label, bar, bytes});
        // Label and size are joined on the row, so assistive tools can read the bucket as one
        // phrase although the bar itself has no text.
        Accessibility::setLabel(row, label->text() + QStringLiteral(", ") + bytes->text());
        bucketRows_.emplace_back(label, bytes);
        bars_.push_back(bar);
        bars->add(fillWidth(row));
    }
    age->add(fillWidth(bars));
    age->add(new Text(QStringLiteral("File bytes only · ") +
                          qs(ModificationAge::modeWord(services_.navigation.sizeMode.get())) +
                          QStringLiteral(" size · hard-link aliases excluded"),
                      muted));
    body->add(fillWidth(age));

    // History.
    Box* history =
        VStack(Qt::AlignLeft, 17,
               {titleRow(QStringLiteral("A little history, in color"), QStringLiteral("Bytes last modified"))});
    history->padding(Edges{15, 0, 15, 0});
    auto* grid = new QWidget;
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(4);
    // An empty widget in the heading row that keeps the year column at least 38 wide.
    auto* corner = new QWidget;
    corner->setFixedWidth(38);
    gridLayout->addWidget(corner, 0, 0);
    const auto symbols = ModificationAge::veryShortMonthSymbols();
    for (int month = 1; month <= 12; ++month) {
        // Month 1 reads symbols[0]. A list shorter than twelve leaves the heading blank instead of
        // reading past its end.
        const QString symbol = month <= static_cast<int>(symbols.size()) ? qs(symbols[month - 1]) : QString();
        gridLayout->addWidget(
            new Text(symbol, {.size = 11, .color = SorvelPalette::inkMuted, .alignment = Qt::AlignCenter}), 0, month);
    }
    // The scale covers all months in the summary, not just the cells drawn, and starts at 1 so
    // that the division below is defined when there are none.
    std::int64_t busiest = 1;
    for (const auto& [key, month] : summary->months) busiest = std::max(busiest, month.bytes);
    for (int row = 0; row < 3; ++row) {
        const int year = summary->years[static_cast<std::size_t>(row)];
        gridLayout->addWidget(new Text(QString::number(year), muted), row + 1, 0);
        for (int month = 1; month <= 12; ++month) {
            // March 2024 becomes 202403. The same key finds the month in the summary, files the
            // cell in cells_ and is handed to selectMonth(), so these must change together.
            const int key = year * 100 + month;
            const auto found = summary->months.find(key);
            const std::int64_t bytes = found == summary->months.end() ? 0 : found->second.bytes;
            const std::int64_t count = found == summary->months.end() ? 0 : found->second.count;
            // Months with bytes run from just above 0.45 to 0.9 opacity, so that even a small one
            // stands out from an empty month's plain fill. With a busiest month of 800 bytes, 200
            // bytes give 0.45 + 0.45 * 200 / 800 = 0.5625.
            const DynamicColor color =
                bytes > 0 ? SorvelPalette::violet.withOpacity(0.45 + 0.45 * static_cast<double>(bytes) /
                                                                         static_cast<double>(busiest))
                          : SorvelPalette::fill;
            auto* cell = new PlainButton(cellFace(color));
            const QString title = qs(ModificationAge::monthTitle(key));
            const QString bytesText = qs(ExploreText::bytes(bytes));
            Accessibility::setLabel(cell, title + QStringLiteral(", ") + bytesText +
                                              QStringLiteral(" last modified, ") + QString::number(count) +
                                              QStringLiteral(" files"));
            cell->setToolTip(title + QStringLiteral(" · ") + bytesText + QStringLiteral(" · inspect recorded files"));
            // Empty months are clickable too; selectMonth() makes up a blank record for them.
            connect(cell, &QAbstractButton::clicked, this, [this, key] { selectMonth(key); });
            cells_[key] = cell;
            gridLayout->addWidget(cell, row + 1, month);
        }
    }
    history->add(fillWidth(grid));
    history->add(new Text(
        QStringLiteral("Old does not mean unused. Last-modified dates do not tell us when you last opened a file. "
                       "A blank month only means no recorded file bytes in this scanned scope."),
        {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true}));
    body->add(fillWidth(history));

    // Older than a year.
    auto* older = new Ruled(true);
    older->padding(Edges{15, 0, 0, 0});
    Box* olderStack =
        VStack(Qt::AlignLeft, 10,
               {titleRow(QStringLiteral("Large & older than a year"), QStringLiteral("Inspect before selecting"))});
    if (summary->oldest.empty()) {
        auto* none = new Text(QStringLiteral("No files older than a year in this scanned folder."), muted);
        olderStack->add(padded(none, Edges{15, 0, 15, 0}));
    }
    // The rows keep the summary's order. Their buttons go into inspectButtons_, and false makes
    // Inspect ask for Get Info.
    for (const AgeFile& file : summary->oldest) olderStack->add(fileRow(file, false, inspectButtons_));
    older->add(fillWidth(olderStack));
    body->add(fillWidth(older));
    syncSheet();
}

// Only records the choice in the loader; the sheet itself is made in syncSheet(). A month the
// summary lacks is passed as a record with nothing but its id set, so a blank cell can still open
// a sheet. Without a summary the call does nothing.
void ModificationAgeView::selectMonth(int monthKey) {
    const auto& summary = loader_.summary();
    if (!summary) return;
    const auto found = summary->months.find(monthKey);
    AgeMonth month;
    month.id = monthKey;
    loader_.setSelectedMonth(found == summary->months.end() ? month : found->second);
}

// Brings the sheet in line with the loader's selected month: none selected closes it, the same
// month leaves it, and another month closes the old sheet before a new one is built. Calling it
// again with nothing changed has no effect on an open sheet.
void ModificationAgeView::syncSheet() {
    const auto& month = loader_.selectedMonth();
    if (!month) {
        closeSheet();
        return;
    }
    // Compared by id alone, so a rebuild under an open sheet keeps that sheet and its scroll
    // position, along with the figures it was opened with.
    if (sheet_ && sheetMonth_ == month->id) return;
    closeSheet();
    QWidget* window = this->window();
    // Falls back to another window when this view's own cannot present. If there is none, the
    // month stays selected and the next rebuild tries again.
    if (!window || !Sheets::canPresent(window)) window = Sheets::parentWindowCandidate();
    if (!window) return;

    const QString title = qs(ModificationAge::monthTitle(month->id));
    Box* list = VStack(Qt::AlignHCenter, 0, {});
    // A local list, so the sheet's buttons do not turn up among inspectButtons(), which covers the
    // page alone.
    std::vector<QAbstractButton*> buttons;
    for (const AgeFile& file : month->largest) list->add(fileRow(file, true, buttons));
    if (month->largest.empty())
        list->add(padded(new Text(QStringLiteral("No files with a recorded modification date in this month."), muted),
                         Edges{25, 0, 25, 0}));
    auto* scroll = new ScrollView(list);
    scroll->setMinimumHeight(150);
    scroll->setMaximumHeight(380);
    auto* done = new SorvelButton(QStringLiteral("Done"), true);
    // Done clears the selection and does not end the sheet itself; that is left to syncSheet(),
    // the same path Inspect takes.
    connect(done, &QAbstractButton::clicked, this,
            lifetime_.guard([this](bool) { loader_.setSelectedMonth(std::nullopt); }));
    Box* content = VStack(
        Qt::AlignLeft, 16,
        {new Text(QStringLiteral("Modified in ") + title, {.size = 23, .weight = FontWeight::medium}),
         new Text(QString::number(month->count) + QStringLiteral(" files · ") + qs(ExploreText::bytes(month->bytes)) +
                      QStringLiteral(" recorded. Showing up to 100 largest files. Inspect selects a file in the "
                                     "native inspector."),
                  {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true}),
         fillWidth(scroll), fillWidth(HStack(Qt::AlignVCenter, 8, {Spacer{}, done}))});
    // Return is the sheet's default action.
    KeyHandling::onKeyPress(content, Qt::Key_Return, [done] {
        done->click();
        return true;
    });
    content->padding(26);
    content->setFixedWidth(550);
    content->background(SorvelPalette::card);
    Environment::setForeground(content, SorvelPalette::ink);
    sheetMonth_ = month->id;
    sheetContent_ = content;
    sheet_ = Sheets::present(window, content, lifetime_.guard([this](int) {
        // closeSheet() empties sheet_ before ending the sheet, so an empty pointer means that the
        // view closed it and has already reset the rest.
        if (!sheet_) return;
        // Reset before the selection is cleared, so that a syncSheet() set off by that finds no
        // sheet to end a second time.
        sheet_ = nullptr;
        sheetContent_ = nullptr;
        sheetMonth_.reset();
        // Dismissed by the user: the month is no longer selected.
        if (loader_.selectedMonth()) loader_.setSelectedMonth(std::nullopt);
    }));
    // Nothing was presented, so the month and content set just above are taken back; they are
    // meant to be set only along with a sheet.
    if (!sheet_) {
        sheetMonth_.reset();
        sheetContent_ = nullptr;
    }
}

void ModificationAgeView::inspect(const AgeFile& file, bool closingSheet) {
    services_.navigation.select(file.id);
    if (closingSheet) {
        // The file is not used after this call, since the button whose callback holds it may go
        // away with the sheet.
        loader_.setSelectedMonth(std::nullopt);
        return;
    }
    // Comes after the selection, so whoever handles the request follows a navigation that was
    // already told of the file.
    services_.notifications.post(Notifications::ShowGetInfo{file.id});
}

}  // namespace sorvel
