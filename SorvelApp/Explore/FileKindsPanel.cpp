/*
 * Lists a scan's file kinds by category and by kind, and turns clicks into highlight toggles and
 * colour picks. Clicks change only the shared navigation or session; the panel follows through its
 * two observers, one leading to rebuild, the other to showHighlight. A rebuild replaces the kind
 * rows only when their names or figures differ, while the category rows are made anew with each
 * showHighlight once kinds are listed. listed_ and kindRows_ run in parallel by index, and
 * swatches_ carries the colours of the wells from one set of rows to the next.
 */
#include "SorvelApp/Explore/FileKindsPanel.h"

#include "SorvelApp/DesignSystem/SorvelDivider.h"
#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Explore/Logic/FileKindsList.h"
#include "SorvelApp/Explore/Logic/KindLegend.h"
#include "SorvelApp/Session/Logic/ScanNavigation.h"
#include "SorvelApp/Session/Logic/ScanSession.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/Toolkit/Shape.h"
#include "platform/Lifetime.h"

#include <QtGui/QPainter>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QLayout>

#include <algorithm>

namespace sorvel {

namespace {

QColor qcolor(ColorRGB8 color) { return QColor(color.red, color.green, color.blue); }

class Circle : public QWidget {
public:
    Circle(QColor color, int side) : color_(color) { setFixedSize(side, side); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawEllipse(rect());
    }

private:
    QColor color_;
};

// The colour well: a rounded swatch that opens the colour picker (no opacity).
class ColorWell : public QAbstractButton {
public:
    ColorWell(QColor color, std::function<void(QColor)> picked, QWidget* parent)
        : QAbstractButton(parent), color_(color), picked_(std::move(picked)) {
        setFixedSize(28, 20);
        setCursor(Qt::PointingHandCursor);
        connect(this, &QAbstractButton::clicked, this, [this] {
            // The dialog runs its own loop: the well may be gone (the kinds rebuilt) when it returns.
            auto apply = lifetime_.guard([this](const QColor& chosen) {
                // A cancelled dialog returns an invalid colour, which must not reach the session.
                if (!chosen.isValid() || chosen == color_) return;
                color_ = chosen;
                update();
                // Comes last because the callback changes the session's kinds and may lead to new
                // rows replacing this well.
                picked_(chosen);
            });
            apply(QColorDialog::getColor(color_, window()));
        });
    }
    // Ended before the members go, so a dialog that returns later finds its guarded callback
    // switched off.
    ~ColorWell() override { lifetime_.end(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0, 0, 0, 40), 1));
        painter.setBrush(color_);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }

private:
    QColor color_;
    std::function<void(QColor)> picked_;
    Lifetime lifetime_;
};

void markSelected(QAbstractButton* row, bool selected) {
    // The selected trait for assistive technologies.
    row->setProperty("accessibleSelected", selected);
    Accessibility::setHint(row, QStringLiteral("Highlights these files in the treemap"));
    // Must come before setChecked, which Qt ignores on a button that is not checkable.
    row->setCheckable(true);
    row->setChecked(selected);
}

// One kind's row, drawn by a single widget whose only child is its colour well: a scan can hold hundreds
// of kinds, and the popover shows them all at once.
class KindRow : public QAbstractButton {
public:
    // The well must exist before restyle, which reads its height. The row has no parent yet, so
    // its fonts are worked out again when an environment change reaches it.
    KindRow(const FileKind& kind, std::int64_t total, QColor swatch, std::function<void(QColor)> picked)
        : name_(QString::fromStdString(kind.name)),
          figures_(QString::fromStdString(FileKindsList::kindFigures(kind, total))),
          well_(new ColorWell(swatch, std::move(picked), this)) {
        Accessibility::setLabel(well_, QStringLiteral("Color for ") + name_);
        Accessibility::setLabel(this, name_);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        restyle();
    }

    void setHighlighted(bool on) {
        if (isCheckable() && isChecked() == on) return;
        markSelected(this, on);
        restyle();
    }

    // height_ is kept by restyle, so the hint is correct only after that has run; the constructor
    // sees to it.
    QSize sizeHint() const override { return {wellSpace + 120, height_}; }
    QSize minimumSizeHint() const override { return {wellSpace + 40, height_}; }

protected:
    bool event(QEvent* event) override {
        if (!Environment::isChangeEvent(event)) return QAbstractButton::event(event);
        // The environment's own event type ends here as handled; other change events still go
        // through the base class first. Both can alter the text scale or colours, so the row
        // restyles either way.
        const bool handled = event->type() == Environment::changeEventType() || QAbstractButton::event(event);
        restyle();
        return handled;
    }
    void resizeEvent(QResizeEvent* event) override {
        QAbstractButton::resizeEvent(event);
        // Keeps the well centred at the left edge whenever restyle or the layout changes the row's
        // height.
        well_->move(0, (height() - well_->height()) / 2);
    }
    // The well takes its own clicks; the rest of the row is the button.
    bool hitButton(const QPoint& position) const override {
        // The well covers x from 0 to 27 and the button starts at 40, so a click in the 12 pixels
        // between them does nothing.
        return rect().contains(position) && position.x() >= wellSpace;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const ColorScheme scheme = Environment::of(this).colorScheme;
        if (isChecked()) {
            QColor accent = SorvelPalette::violet.resolve(scheme);
            accent.setAlphaF(0.15);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.fillPath(Shape::rounded(6).path(QRectF(rect())), accent);
        }
        // Both lines are cut to the space right of the well. Their positions use the same padding
        // and 2-pixel gap as the height in restyle, so the two must change together.
        const int width = this->width() - wellSpace;
        const QFontMetrics nameMetrics(nameFont_);
        const QFontMetrics figuresMetrics(figuresFont_);
        painter.setFont(nameFont_);
        painter.setPen(SorvelPalette::ink.resolve(scheme));
        painter.drawText(QRect(wellSpace, padding, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         nameMetrics.elidedText(name_, Qt::ElideRight, width));
        painter.setFont(figuresFont_);
        painter.setPen(SorvelPalette::inkMuted.resolve(scheme));
        painter.drawText(QRect(wellSpace, padding + nameMetrics.height() + 2, width, figuresMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, figuresMetrics.elidedText(figures_, Qt::ElideRight, width));
    }

private:
    static constexpr int wellSpace = 28 + 12;
    static constexpr int padding = 2;

    void restyle() {
        const double scale = Environment::of(this).sorvelTextScale;
        nameFont_ = sorvelFont(12, isChecked() ? FontWeight::semibold : FontWeight::regular, std::nullopt, scale);
        figuresFont_ = sorvelFont(11, std::nullopt, std::nullopt, scale);
        // Text heights of 15 and 14 give 15 + 2 + 14 = 31, more than the well's 20, so the row is
        // 31 + 4 = 35 high. With very small text the well decides, giving 24.
        const int height =
            std::max(well_->height(), QFontMetrics(nameFont_).height() + 2 + QFontMetrics(figuresFont_).height()) +
            2 * padding;
        // Setting the height only on a real change avoids a needless layout pass for each row.
        if (height != height_) {
            height_ = height;
            setFixedHeight(height);
        }
        update();
    }

    QString name_;
    QString figures_;
    ColorWell* well_;
    QFont nameFont_;
    QFont figuresFont_;
    int height_ = 0;
};

// Empties the stack, leaving the box itself for new rows. Callers must also drop their own
// pointers to the removed widgets.
void removeRows(Box* stack) {
    while (QLayoutItem* item = stack->stackLayout()->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden at once because deleteLater leaves the widget alive until the event loop
            // runs. Deletion is put off since the click that led here may come from one of these
            // very rows.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands over the layout item, and deleting it does not delete the widget it held.
        delete item;
    }
}

// Compares in order, and lists of different length are unequal. The colour is left out on purpose,
// so picking one does not count as a change of rows.
bool sameRows(const std::vector<FileKind>& a, const std::vector<FileKind>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const FileKind& x, const FileKind& y) {
        return x.id == y.id && x.name == y.name && x.totalSize == y.totalSize && x.fileCount == y.fileCount &&
               x.category == y.category;
    });
}

}  // namespace

// The header and body_ are built before the first rebuild, which fills body_ and sets the
// visibility of showAll_.
FileKindsPanel::FileKindsPanel(const ExploreServices& services, QWidget* parent) : View(parent), services_(services) {
    auto* title = new Text(QStringLiteral("File kinds"), {.size = 13, .weight = FontWeight::semibold});
    Accessibility::setHeader(title);
    auto* showAll = new SorvelLinkButton(QStringLiteral("Show all"));
    connect(showAll, &QAbstractButton::clicked, this, [this] { services_.navigation.clearHighlight(); });
    showAll_ = showAll;
    Box* header = HStack(Qt::AlignVCenter, 8, {title, Spacer{}, showAll});
    header->padding(Edges::symmetric(12, 10));
    body_ = VStack(Qt::AlignLeft, 0, {});
    Box* panel = VStack(Qt::AlignLeft, 0, {fillWidth(header), sorvelDivider(), fillWidth(body_)});
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    // A picked colour stays in its well: colours alone never rebuild the rows.
    Observe::changes(this, services_.session.kinds, [this] { rebuild(); });
    Observe::changes(this, services_.navigation.highlightedKinds, [this] { showHighlight(); });
    rebuild();
}

void FileKindsPanel::pickColor(std::int32_t kindID, const QColor& color) {
    // The dialog may hand back a colour in another model such as HSV; the channels below are read
    // as RGB fractions from 0 to 1.
    const QColor srgb = color.toRgb();
    // Stored before the session is told, since that may start a rebuild that reads swatches_.
    swatches_[kindID] = srgb;
    services_.session.setColor(FileKindsList::colorBytes(srgb.redF(), srgb.greenF(), srgb.blueF()), kindID);
}

void FileKindsPanel::rebuild() {
    const auto& kinds = services_.session.kinds.get();
    std::vector<FileKind> listed = FileKindsList::listedKinds(kinds);
    // The same kinds with the same figures (a colour was picked): the rows stay as they are.
    if (built_ && sameRows(listed, listed_)) {
        // Still needed when the rows stay: it refreshes the category rows from the current kinds
        // and the highlight.
        showHighlight();
        return;
    }
    listed_ = std::move(listed);
    removeRows(body_);
    // These still point at widgets now due for deletion, so they are cleared before anything can
    // use them.
    categoryRows_.clear();
    kindRows_.clear();
    categoryList_ = nullptr;
    emptyText_ = nullptr;
    // Stays false for an empty scan, which makes showHighlight stop early and the next rebuild
    // start afresh.
    built_ = !kinds.empty();

    if (kinds.empty()) {
        // Picked colours end with the kinds they belonged to; the next kinds start with their own.
        swatches_.clear();
        // This branch returns before showHighlight, so the button's visibility is set here.
        showAll_->setVisible(!services_.navigation.highlightedKinds.get().empty());
        emptyText_ = new Text(QStringLiteral("Scan a folder to see its file kinds."),
                              {.size = 12, .color = SorvelPalette::inkMuted, .alignment = Qt::AlignCenter});
        Box* empty = VStack(Qt::AlignHCenter, 0, {Spacer{}, emptyText_, Spacer{}});
        empty->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        body_->add(empty);
        return;
    }

    // Summed over the session's kinds, not listed_, and used for the kind rows here;
    // rebuildCategories takes the same sum, so shares in both sections have one base.
    const std::int64_t total = FileKindsList::total(kinds);
    Box* list = VStack(Qt::AlignLeft, 4, {});
    list->padding(Edges::symmetric(12, 8));
    list->add(new Text(QStringLiteral("By category"),
                       {.size = 11, .weight = FontWeight::semibold, .color = SorvelPalette::inkMuted}));
    categoryList_ = VStack(Qt::AlignLeft, 4, {});
    list->add(fillWidth(categoryList_));
    list->addSpace(8);
    list->add(new Text(QStringLiteral("By kind"),
                       {.size = 11, .weight = FontWeight::semibold, .color = SorvelPalette::inkMuted}));
    // Collects the swatches of the listed kinds only. If swatches_ holds ids 3 and 7 and the list
    // has 3 and 9, then 3 keeps its swatch, 9 takes kind.color and 7 is dropped.
    std::map<std::int32_t, QColor> kept;
    kindRows_.reserve(listed_.size());
    for (const FileKind& kind : listed_) {
        const auto known = swatches_.find(kind.id);
        const QColor swatch = known != swatches_.end() ? known->second : qcolor(kind.color);
        kept[kind.id] = swatch;
        // Copied because kind refers into listed_, which a later rebuild replaces while the
        // callbacks may still exist.
        const std::int32_t id = kind.id;
        auto* row = new KindRow(kind, total, swatch, [this, id](QColor picked) { pickColor(id, picked); });
        connect(row, &QAbstractButton::clicked, this, [this, id] { services_.navigation.toggleHighlight(id); });
        kindRows_.push_back(row);
        list->add(fillWidth(row));
    }
    // Swapped in after the loop, which still looks up the old swatches.
    swatches_ = std::move(kept);
    list->addSpacer(0);
    body_->add(fillWidth(new ScrollView(list)));
    // Fills the category list, empty until now, and gives the new kind rows their first highlight
    // state.
    showHighlight();
}

void FileKindsPanel::rebuildCategories() {
    // There is no category list while the empty message is shown.
    if (categoryList_ == nullptr) return;
    removeRows(categoryList_);
    categoryRows_.clear();
    const auto& kinds = services_.session.kinds.get();
    const auto& highlighted = services_.navigation.highlightedKinds.get();
    const std::int64_t total = FileKindsList::total(kinds);
    for (const auto& entry : KindLegend::entries(kinds)) {
        const bool on = FileKindsList::isHighlighted(entry.category, kinds, highlighted);
        auto* name = new Text(qs(title(entry.category)),
                              {.size = 12, .weight = on ? FontWeight::semibold : FontWeight::regular});
        auto* figures = new Text(QString::fromStdString(FileKindsList::categoryFigures(entry, total)),
                                 {.size = 11, .design = FontDesign::monospaced, .color = SorvelPalette::inkMuted});
        auto* row = new PlainButton(
            HStack(Qt::AlignVCenter, 10, {new Circle(qcolor(color(entry.category)), 12), name, Spacer{}, figures}));
        // The row's content is a set of separate widgets, so the button is given the category's
        // title as its spoken name.
        Accessibility::setLabel(row, qs(title(entry.category)));
        markSelected(row, on);
        const KindCategory category = entry.category;
        // The kinds are read at the moment of the click, not captured, so the toggle works on the
        // session's current ones.
        connect(row, &QAbstractButton::clicked, this,
                [this, category] { services_.navigation.toggleHighlight(category, services_.session.kinds.get()); });
        categoryRows_.push_back(row);
        categoryList_->add(fillWidth(row));
    }
}

void FileKindsPanel::showHighlight() {
    const auto& highlighted = services_.navigation.highlightedKinds.get();
    // Set before the early return, so the button follows the highlight even when no kinds are
    // listed.
    showAll_->setVisible(!highlighted.empty());
    if (!built_) return;
    rebuildCategories();
    // The index pairs each row with its kind, and the double bound keeps it inside both lists. The
    // cast holds because rebuild puts only KindRow objects into kindRows_.
    for (std::size_t index = 0; index < kindRows_.size() && index < listed_.size(); ++index)
        static_cast<KindRow*>(kindRows_[index])
            ->setHighlighted(FileKindsList::isHighlighted(listed_[index], highlighted));
}

}  // namespace sorvel
