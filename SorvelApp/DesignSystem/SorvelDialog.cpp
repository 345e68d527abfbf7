/*
 * Builds and runs a confirmation or notice card: the intent picks an IntentLook, which decides the
 * header, the buttons, the first focus and what Return and Escape answer. The constructor puts
 * header and body in a scroll view above a divider and an action row, so the actions stay in view
 * when the contents are taller than the dialog may be. Buttons and keys lead to submit(), which
 * lets the first answer through and ignores later ones. Showing the dialog, opening the list and
 * layout or environment changes lead to measure(), which keeps the minimum height in step with the
 * contents. The item list adds its rows in batches as it is scrolled.
 */
#include "SorvelApp/DesignSystem/SorvelDialog.h"
#include "SorvelApp/DesignSystem/SorvelDivider.h"

#include "SorvelApp/DesignSystem/ButtonPainting.h"
#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelSymbols.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/ClipShape.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/KeyHandling.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/DesignSystem/Text.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QtMath>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace sorvel {

namespace {

// A 1-point line across the dialog.
// The disclosure control of the item list: a chevron that turns down when open, and the label.
class DisclosureButton : public PressableButton {
public:
    explicit DisclosureButton(const QString& label) {
        setText(label);
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // Room for a square chevron as high as the font, a gap of 6 and the label. paintEvent() places
    // the label at the same offset, so the two must change together.
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        return QSize(qCeil(metrics.height() + 6 + metrics.horizontalAdvance(text())), qCeil(metrics.height() + 6));
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The font is stored on the widget because sizeHint() and paintEvent() both measure with
    // font(); a new text scale therefore changes size and drawing alike.
    void environmentChanged() override {
        setFont(sorvelFont(12, FontWeight::medium, std::nullopt, environment().sorvelTextScale));
        PressableButton::environmentChanged();
    }

    void paintEvent(QPaintEvent*) override {
        const EnvironmentValues env = environment();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isDown() ? 0.7 : 1.0);
        const QFontMetricsF metrics(font());
        const double side = metrics.height();
        const QImage chevron = SorvelSymbols::render(isChecked() ? "chevron.down" : "chevron.right", side,
                                                     SorvelPalette::violet.resolve(env.colorScheme),
                                                     devicePixelRatioF(), FontWeight::semibold);
        painter.drawImage(QRectF(0, (height() - side) / 2.0, side, side), chevron);
        painter.setFont(font());
        painter.setPen(SorvelPalette::ink.resolve(env.colorScheme));
        painter.drawText(QRectF(side + 6, 0, width() - side - 6, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        if (hasFocus()) {
            QColor ring = SorvelPalette::violet.resolve(env.colorScheme);
            ring.setAlphaF(0.5f);
            painter.setPen(QPen(ring, 1.5));
            // The inset of 0.75 is half the pen's width of 1.5, which keeps the whole stroke
            // inside the widget instead of having its outer half cut off.
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 5, 5);
        }
    }
};

// The list of items: rows are made as they scroll into view.
class ItemList : public ScrollView {
public:
    // Makes the first 12 rows at once, even while the list is still hidden. The height comes from
    // the item count rather than the rows' real heights, so wrapped names and paths are reached by
    // scrolling.
    explicit ItemList(const std::vector<SorvelDialog::Item>& items)
        : ScrollView(new sorvel::Box(sorvel::Box::Axis::vertical, Qt::AlignLeft, 0)), items_(items) {
        rows_ = static_cast<sorvel::Box*>(widget());
        // The marker and the spacer stay the last two entries of the layout; appendRows() counts
        // back from the end by two and would misplace rows if anything were added after them.
        rows_->add(new QWidget);  // end marker keeps rows at the top
        rows_->addSpacer();
        setFixedHeight(qRound(SorvelDialog::itemListHeight(items.size())));
        appendRows(initialBatch);
        // Coming within 40 of the end of the scroll range adds the next 24 rows, before the user
        // runs out of them.
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
            if (value >= verticalScrollBar()->maximum() - 40) appendRows(batch);
        });
        // With a maximum of 0 the rows made so far fit the viewport and the bar cannot move, so
        // valueChanged would not ask for more; this adds the next batch instead.
        connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
            if (maximum == 0) appendRows(batch);
        });
        clipShape(this, sorvel::Shape::rounded(12));
    }

    std::size_t builtRows() const { return built_; }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(sorvel::Shape::rounded(12).path(QRectF(viewport()->rect())),
                         SorvelPalette::fill.resolve(Environment::of(this).colorScheme));
        // The painter must be ended before the base class paints, since Qt allows one active
        // painter on a widget at a time.
        painter.end();
        ScrollView::paintEvent(event);
    }

private:
    static constexpr std::size_t initialBatch = 12;
    static constexpr std::size_t batch = 24;

    // Makes up to count further rows, going on from built_. With 50 items the calls bring the
    // total to 12, 36 and then 50; after that end equals built_ and a call does nothing, so the
    // scroll bar's signals may call it freely.
    void appendRows(std::size_t count) {
        auto* layout = static_cast<QBoxLayout*>(rows_->stackLayout());
        const std::size_t end = std::min(items_.size(), built_ + count);
        for (; built_ < end; ++built_) {
            const SorvelDialog::Item& item = items_[built_];
            auto* name = new Text(item.name, {.size = 12, .weight = FontWeight::semibold, .wraps = true});
            Text* path = nullptr;
            if (item.path) {
                path = new Text(*item.path,
                                {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true, .selectable = true});
            }
            sorvel::Box* row = VStack(Qt::AlignLeft, 5, {name, path});
            row->padding(12);
            fillWidth(row);
            Accessibility::setRole(row, QAccessible::ListItem);
            // The row speaks for both texts as "name, path", and they are hidden from assistive
            // technology so that they are not read out twice.
            Accessibility::setLabel(row, item.path ? item.name + QStringLiteral(", ") + *item.path : item.name);
            Accessibility::setHidden(name);
            if (path != nullptr) Accessibility::setHidden(path);
            // Before the end marker and the spacer.
            const int at = layout->count() - 2;
            // The layout starts with two entries, so the first row goes in at 0 and its divider at
            // 1; the count is then 4 and the next row goes in at 2, which keeps the items in
            // order.
            layout->insertWidget(at, row);
            layout->insertWidget(at + 1, sorvelDivider());
        }
    }

    std::vector<SorvelDialog::Item> items_;
    sorvel::Box* rows_;
    std::size_t built_ = 0;
};

}  // namespace

// Confirm button

SorvelDialogActionButton::SorvelDialogActionButton(const QString& title, bool destructive, QWidget* parent)
    : PressableButton(parent), destructive_(destructive) {
    setText(title);
    setHitShape(Shape::capsule());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The dark scheme uses light fills and the light scheme deep ones. labelColor() turns the other
// way, dark ink on the light fills and white on the deep ones, so a change to one needs a look at
// the other.
QColor SorvelDialogActionButton::fillColor() const {
    const bool dark = environment().colorScheme == ColorScheme::dark;
    if (destructive_) return Rgb{dark ? 0xF5A98Du : 0xB42318u}.color();
    return Rgb{dark ? 0xA89AEDu : 0x5752C5u}.color();
}

QColor SorvelDialogActionButton::labelColor() const {
    return environment().colorScheme == ColorScheme::dark ? Rgb{0x29263E}.color() : QColor(Qt::white);
}

// Leaves 16 points at either side of the title and 9 above and below. It must measure with the
// same font that paintEvent() hands to the capsule, or the title would no longer fit its button.
QSize SorvelDialogActionButton::sizeHint() const {
    const QFontMetricsF metrics(sorvelFont(12, FontWeight::semibold, std::nullopt, environment().sorvelTextScale));
    return QSize(qCeil(metrics.horizontalAdvance(text()) + 32), qCeil(metrics.height() + 18));
}

void SorvelDialogActionButton::paintEvent(QPaintEvent*) {
    const EnvironmentValues env = environment();
    QPainter painter(this);
    CapsuleButtonLook look;
    look.fill = fillColor();
    look.text = labelColor();
    look.font = sorvelFont(12, FontWeight::semibold, std::nullopt, env.sorvelTextScale);
    look.opacity = isDown() ? 0.75 : 1.0;
    look.focusRing = hasFocus();
    look.focusColor = env.colorScheme == ColorScheme::dark ? QColor(Qt::white) : Rgb{0x29263E}.color();
    paintCapsuleButton(painter, QRectF(rect()), text(), look);
}

// Rules

SorvelDialog::IntentLook SorvelDialog::look(Intent intent) {
    switch (intent) {
    case Intent::destructive:
        return {"exclamationmark.shield",
                tr("CONFIRM REMOVAL"),
                true,
                true,
                false,
                false,
                false,
                tr("Permanently removes the selected items. Cannot be undone.")};
    case Intent::neutral: return {"checkmark.shield", tr("CONFIRM"), true, false, false, false, false, QString()};
    case Intent::information: return {"info.circle", tr("PLEASE NOTE"), false, false, true, true, true, QString()};
    }
    // Reached only by a value outside the enumeration, which is treated as neutral.
    return look(Intent::neutral);
}

// One item gives "Review 1 selected item"; other counts, zero included, take the plural.
QString SorvelDialog::reviewLabel(std::size_t count) {
    return tr("Review ") + QString::number(count) + tr(" selected ") + (count == 1 ? tr("item") : tr("items"));
}

// Three items give 216 points; four would give 288 and are held at 220, from where the list
// scrolls.
double SorvelDialog::itemListHeight(std::size_t count) { return std::min(72.0 * static_cast<double>(count), 220.0); }

// A given height is taken as it is, without the floor of 300. Otherwise a visible height of 900
// gives 820, and one of 350 gives 300 rather than 270.
double SorvelDialog::maximumHeight(std::optional<double> given, std::optional<double> mainScreenVisibleHeight) {
    if (given) return *given;
    if (!mainScreenVisibleHeight) return 820.0;
    return std::max(*mainScreenVisibleHeight - 80.0, 300.0);
}

// The extra point is the divider between the two parts. Contents of 300 and actions of 60 give
// 361; contents of 900 would give 961 and are held at a maximum of 820.
std::optional<double> SorvelDialog::minimumHeightFor(double contentsHeight, double actionsHeight, double maximum) {
    if (contentsHeight <= 0 || actionsHeight <= 0) return std::nullopt;
    return std::min(contentsHeight + actionsHeight + 1.0, maximum);
}

// A window 400 wide gives 376. Below 324 the floor of 300 wins and the margins shrink.
double SorvelDialog::widthWithin(double windowWidth) { return std::max(windowWidth - 2 * 12, 300.0); }

// The dialog

SorvelDialog::SorvelDialog(Configuration configuration, QWidget* parent)
    : View(parent), configuration_(std::move(configuration)), look_(look(configuration_.intent)) {
    std::optional<double> screenHeight;
    if (QScreen* screen = QGuiApplication::primaryScreen()) screenHeight = screen->availableGeometry().height();
    maximumHeight_ = maximumHeight(configuration_.maximumHeight, screenHeight);
    // A given maximum can narrow the dialog but not widen it: 376 gives 376, while 600 still gives
    // 510.
    width_ = std::min(dialogWidth, configuration_.maximumWidth.value_or(dialogWidth));

    Environment::setForeground(this, SorvelPalette::ink);
    contents_ = VStack(Qt::AlignLeft, 0, {buildHeader(), buildBody()});
    contentsScroll_ = new ScrollView(contents_);
    actionRow_ = buildActions();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch gives spare height to the contents, so the divider and the action row keep their
    // own height at the bottom.
    layout->addWidget(contentsScroll_, 1);
    layout->addWidget(sorvelDivider());
    layout->addWidget(actionRow_);

    setFixedWidth(static_cast<int>(width_));
    setMaximumHeight(static_cast<int>(maximumHeight_));
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    // Return: the button with the default action; Escape: the dialog's own answer.
    KeyHandling::onKeyPress(this, Qt::Key_Return, [this] {
        submit(look_.returnConfirms ? configuration_.confirm : configuration_.cancel);
        return true;
    });
    KeyHandling::onExitCommand(
        this, [this] { submit(look_.escapeConfirms ? configuration_.confirm : configuration_.cancel); });
}

// Sets title_, headerBand_ and, if the configuration has a summary, summary_, which otherwise
// stays null for callers of summaryText().
Box* SorvelDialog::buildHeader() {
    auto* symbol = new SymbolView(std::string(look_.symbol), 18, SorvelPalette::violet);
    Accessibility::setHidden(symbol);
    auto* brand = new Text(tr("SORVEL"),
                           {.size = 11, .weight = FontWeight::bold, .tracking = 1.5, .color = SorvelPalette::violet});
    auto* label =
        new Text(look_.headerLabel, {.size = 11, .weight = FontWeight::semibold, .color = SorvelPalette::violet});
    Box* eyebrow = HStack(Qt::AlignVCenter, 9, {symbol, brand, Spacer{}, label});
    fillWidth(eyebrow);

    title_ = new Text(configuration_.title, {.size = 22, .weight = FontWeight::semibold, .wraps = true});
    Accessibility::setHeader(title_);
    if (configuration_.summary) {
        summary_ =
            new Text(*configuration_.summary,
                     {.size = 13, .weight = FontWeight::semibold, .color = SorvelPalette::violet, .wraps = true});
    }
    headerBand_ = VStack(Qt::AlignLeft, 14, {eyebrow, title_, summary_});
    headerBand_->padding(24)->background(SorvelPalette::fill);
    fillWidth(headerBand_);
    return headerBand_;
}

// The disclosure button and the list are made only when there are items; without them disclosure_
// and itemList_ stay null, which setExpanded() allows for.
Box* SorvelDialog::buildBody() {
    auto* message = new Text(configuration_.message, {.size = 13, .wraps = true, .selectable = true});
    Box* body = VStack(Qt::AlignLeft, 18, {message});
    if (!configuration_.items.empty()) {
        auto* disclosure = new DisclosureButton(reviewLabel(configuration_.items.size()));
        disclosure_ = disclosure;
        itemList_ = new ItemList(configuration_.items);
        fillWidth(itemList_);
        // Starts closed to match the unchecked button; showEvent() then applies the configured
        // state.
        itemList_->setVisible(false);
        connect(disclosure, &QAbstractButton::toggled, this, [this](bool on) { setExpanded(on); });
        body->add(fillWidth(VStack(Qt::AlignLeft, 10, {disclosure, itemList_})));
    }
    body->padding(24);
    fillWidth(body);
    return body;
}

// Cancel and the alternative stay null when the look or the configuration leaves them out, so
// users of those pointers must check them. The confirm button is made in every case.
Box* SorvelDialog::buildActions() {
    const bool destructive = configuration_.intent == Intent::destructive;
    if (look_.showsCancel) {
        cancelButton_ = new SorvelButton(configuration_.cancelTitle, false);
        cancelButton_->setFocusPolicy(Qt::StrongFocus);
        connect(cancelButton_, &QAbstractButton::clicked, this, [this] { submit(configuration_.cancel); });
        KeyHandling::onKeyPress(cancelButton_, Qt::Key_Space, [this] {
            submit(configuration_.cancel);
            return true;
        });
        // Escape on this button cancels outright. That agrees with the dialog's own handler,
        // because the one intent whose Escape confirms has no Cancel button.
        KeyHandling::onExitCommand(cancelButton_, [this] { submit(configuration_.cancel); });
    }
    confirmButton_ = new SorvelDialogActionButton(configuration_.action, destructive);
    confirmButton_->setFocusPolicy(Qt::StrongFocus);
    Accessibility::setHint(confirmButton_, look_.confirmHint);
    connect(confirmButton_, &QAbstractButton::clicked, this, [this] { submit(configuration_.confirm); });
    KeyHandling::onKeyPress(confirmButton_, Qt::Key_Space, [this] {
        submit(configuration_.confirm);
        return true;
    });
    if (configuration_.alternativeTitle) {
        alternativeButton_ = new SorvelButton(*configuration_.alternativeTitle, false);
        alternativeButton_->setFocusPolicy(Qt::StrongFocus);
        connect(alternativeButton_, &QAbstractButton::clicked, this, [this] { submit(configuration_.alternative); });
        KeyHandling::onKeyPress(alternativeButton_, Qt::Key_Space, [this] {
            submit(configuration_.alternative);
            return true;
        });
    }
    Box* row = HStack(Qt::AlignVCenter, 12, {alternativeButton_, Spacer{0}, cancelButton_, confirmButton_});
    row->padding(Edges::symmetric(24, 18));
    fillWidth(row);
    return row;
}

QWidget* SorvelDialog::itemList() const { return itemList_; }

// Works from a click and from code. If the button disagrees, setChecked() emits toggled and enters
// this method again with the same value; the button then agrees, so the nesting ends after one
// step.
void SorvelDialog::setExpanded(bool expanded) {
    expanded_ = expanded;
    if (disclosure_ != nullptr && disclosure_->isChecked() != expanded) disclosure_->setChecked(expanded);
    if (itemList_ != nullptr) itemList_->setVisible(expanded);
    // Must follow the change of visibility, because layouts leave hidden widgets out of the height
    // being measured.
    measure();
    updateGeometry();
}

// Sets the flag and disables the row before calling the answer, so an answer that leads back here,
// or a key press arriving after a click, has no effect. An empty answer still counts as given.
void SorvelDialog::submit(const std::function<void()>& answer) {
    if (submitted_) return;
    submitted_ = true;
    actionRow_->setEnabled(false);
    if (answer) answer();
}

// Records both heights and raises or lowers the minimum height to suit. It returns early while the
// constructor has not yet made both parts.
void SorvelDialog::measure() {
    if (contents_ == nullptr || actionRow_ == nullptr) return;
    contentsHeight_ = contents_->heightForWidth(static_cast<int>(width_));
    // heightForWidth() is -1 when the layout has no height that depends on width; the size hint
    // stands in then.
    if (contentsHeight_ <= 0) contentsHeight_ = contents_->sizeHint().height();
    actionsHeight_ = actionRow_->sizeHint().height();
    if (const auto minimum = minimumHeightFor(contentsHeight_, actionsHeight_, maximumHeight_)) {
        setMinimumHeight(static_cast<int>(*minimum));
    }
}

// Ignores the width offered, since the dialog's width is fixed at width_. The result is contents,
// one point of divider and actions, held at the maximum; beyond that the contents scroll.
int SorvelDialog::heightForWidth(int) const {
    if (contents_ == nullptr || actionRow_ == nullptr) return 0;
    const double contents = contents_->heightForWidth(static_cast<int>(width_));
    const double natural =
        (contents > 0 ? contents : contents_->sizeHint().height()) + 1 + actionRow_->sizeHint().height();
    return static_cast<int>(std::min(natural, maximumHeight_));
}

QSize SorvelDialog::sizeHint() const {
    return QSize(static_cast<int>(width_), heightForWidth(static_cast<int>(width_)));
}

QSize SorvelDialog::minimumSizeHint() const { return QSize(static_cast<int>(width_), minimumHeight()); }

// Each show event puts the list back to its configured state and the focus back on the starting
// button, so a choice made earlier by the user is not kept.
void SorvelDialog::showEvent(QShowEvent* event) {
    View::showEvent(event);
    setExpanded(configuration_.initiallyExpanded);
    // Without a Cancel button the focus has to go to confirm, whatever the look says.
    if (look_.confirmFocusedFirst || cancelButton_ == nullptr) {
        confirmButton_->setFocus(Qt::OtherFocusReason);
    } else {
        cancelButton_->setFocus(Qt::OtherFocusReason);
    }
}

bool SorvelDialog::event(QEvent* event) {
    const bool handled = View::event(event);
    // New text sizes, wrapping or visibility inside the dialog can change its heights, so the
    // minimum is worked out again after the base class has handled the event.
    if (event->type() == QEvent::LayoutRequest || Environment::isChangeEvent(event)) measure();
    return handled;
}

void SorvelDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), SorvelPalette::card.resolve(colorScheme()));
}

}  // namespace sorvel
