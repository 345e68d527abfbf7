/*
 * Builds the two views of a finished cleanup from one outcome. The card turns the outcome into
 * labels and a hidden item list in its constructor and keeps no reference to it. The notice owns
 * its copy of the outcome, because each opening of the details builds a fresh card from it.
 * showDetails() puts that card in a popover, and fitDetails() sizes and places it, first before it
 * is shown and again whenever the list is opened or closed.
 */
#include "SorvelApp/Cleanup/CleanupResultNotice.h"

#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/Popover.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "platform/SharedFormatters.h"

#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace sorvel {

namespace {

// The tick needs every entry deleted, so a partly successful run gets the exclamation mark, for
// example "exclamationmark.circle.fill" when filled. The icon is hidden from accessibility because
// the headline beside it already says the result in words.
SymbolView* statusIcon(const CleanupOutcome& outcome, bool filled, double size) {
    const bool good = CleanupResultText::allDeleted(outcome);
    const std::string name =
        std::string(good ? "checkmark.circle" : "exclamationmark.circle") + (filled ? ".fill" : "");
    auto* icon = new SymbolView(name, size, good ? SorvelPalette::violet : SorvelPalette::coralInk);
    Accessibility::setHidden(icon);
    return icon;
}

}  // namespace

CleanupFeedbackCard::CleanupFeedbackCard(const CleanupOutcome& outcome, QWidget* parent) : View(parent) {
    using namespace CleanupResultText;
    headline_ =
        new Text(qs(CleanupResultText::headline(outcome)), {.size = 16, .weight = FontWeight::semibold, .wraps = true});
    Accessibility::setHeader(headline_);
    const auto requested = static_cast<std::int64_t>(outcome.entries.size());
    auto* sentence =
        new Text(qs(HomeCleanupFinishedCopy::detail(outcome.deletedCount(), requested, unconfirmedCount(outcome))),
                 {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true});
    Box* texts = VStack(Qt::AlignLeft, 4, {headline_, sentence});
    // The general sentence above takes three counts and cannot tell that the run was stopped, so
    // the note is added as a line of its own.
    if (stopped(outcome))
        texts->add(
            new Text(QString::fromUtf8(stoppedNote), {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true}));
    Box* first = HStack(Qt::AlignTop, 12, {statusIcon(outcome, true, 26), texts, Spacer{0}});

    // An outcome without entries is not allDeleted, so it gets the second label too.
    auto* disclosure = new SorvelLinkButton(allDeleted(outcome) ? QStringLiteral("Show what was deleted")
                                                                : QStringLiteral("Show what stayed and why"));
    disclosure->setCheckable(true);
    disclosure_ = disclosure;
    Box* lines = VStack(Qt::AlignLeft, 6, {});
    for (const std::string& line : outcome.detailLines())
        lines->add(fillWidth(new Text(qs(line), {.size = 11, .wraps = true, .selectable = true})));
    lines->addSpacer(0);
    lines->padding(Edges{6, 0, 0, 0});
    auto* scroll = new ScrollView(lines);
    // Uses the standard text size for now; environmentChanged() replaces the limit with one for
    // the actual scale.
    scroll->setMaximumHeight(itemListHeight(1.0));
    scroll->setVisible(false);
    list_ = scroll;
    // Connected in the constructor, ahead of the connection showDetails() makes to the same
    // signal. Qt calls slots in connection order, so the list is already shown or hidden when
    // fitDetails() measures the popover.
    connect(disclosure, &QAbstractButton::toggled, scroll, &QWidget::setVisible);

    Box* card = VStack(Qt::AlignLeft, 10, {fillWidth(first), disclosure, fillWidth(scroll)});
    card->padding(16)->background(SorvelPalette::violetTint, Shape::rounded(16));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(card);
}

int CleanupFeedbackCard::itemListHeight(double textScale) {
    // A scale of 1.5 gives 165; a scale of 0.8 is raised to 1.0 and gives 110, so smaller text
    // never shrinks the list's limit.
    return static_cast<int>(std::lround(110 * std::max(textScale, 1.0)));
}

void CleanupFeedbackCard::environmentChanged() {
    list_->setMaximumHeight(itemListHeight(environment().sorvelTextScale));
    View::environmentChanged();
}

// The parameter is moved into outcome_ before the body runs, so everything below has to read the
// member and not the emptied argument.
CleanupResultNotice::CleanupResultNotice(CleanupOutcome outcome, std::function<void()> dismiss, QWidget* parent)
    : View(parent), outcome_(std::move(outcome)), onDismiss_(std::move(dismiss)) {
    setAccessibleName(QStringLiteral("Cleanup result"));
    headline_ = new Text(qs(CleanupResultText::headline(outcome_)), {.size = 12, .weight = FontWeight::medium});
    auto* details = new SorvelLinkButton(QStringLiteral("Details"));
    details_ = details;
    connect(details, &QAbstractButton::clicked, this, [this] { showDetails(); });
    auto* close = new PlainButton(new SymbolView("xmark", 11, SorvelPalette::inkMuted));
    Accessibility::setLabel(close, QStringLiteral("Dismiss cleanup result"));
    close->setCursor(Qt::PointingHandCursor);
    dismiss_ = close;
    // The notice does not hide or delete itself; that is left to the callback. The test matters
    // because calling an empty std::function throws.
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (onDismiss_) onDismiss_();
    });
    Box* strip = HStack(Qt::AlignVCenter, 12, {statusIcon(outcome_, false, 13), headline_, Spacer{0}, details, close});
    strip->padding(12)->background(SorvelPalette::violetTint, Shape::rounded(12));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(strip);
}

CleanupResultNotice::~CleanupResultNotice() {
    // Ended before the popovers are discarded, so that the destroyed handler connected in
    // showDetails() does not write to popover_ while this view is being torn down.
    lifetime_.end();
    discardPopovers(this);
}

QWidget* CleanupResultNotice::detailsPopover() const { return popover_; }

void CleanupResultNotice::showDetails() {
    // One popover at a time: a further request while it is open changes nothing.
    if (popover_) return;
    // The popover paints its own rounded card surface around the card's rounded tint.
    auto* popover = new Popover(this, 18);
    auto* layout = new QVBoxLayout(popover);
    layout->setContentsMargins(11, 11, 11, 11);
    auto* card = new CleanupFeedbackCard(outcome_);
    // A fixed width lets the sentences wrap predictably, so opening the list changes the card's
    // height and not its width.
    card->setFixedWidth(460);
    layout->addWidget(card);
    popover_ = popover;
    // popover_ is a plain pointer, so it has to be cleared when the popover goes. Otherwise
    // detailsPopover() would return a dangling pointer and the early return above would keep the
    // details from opening again.
    connect(popover, &QObject::destroyed, this, lifetime_.guard([this](QObject*) { popover_ = nullptr; }));
    // The list opens inside the popover, which grows for it rather than squeezing the card's sentences.
    connect(card->disclosure(), &QAbstractButton::toggled, popover, [this] { fitDetails(); });
    // Done before show(), so the popover first appears at its final size and place.
    fitDetails();
    popover->show();
}

void CleanupResultNotice::fitDetails() {
    if (popover_ == nullptr) return;
    // Brings the layout up to date at once, so that adjustSize() works from the list's present
    // visibility and not from a size computed before the toggle.
    popover_->layout()->activate();
    // Has to come before the move, which uses the new width and height. With a button 60 wide and
    // a popover 482 wide, x is -422 from the button's left edge, which lines up the right edges; y
    // leaves a gap of 4 above the button.
    popover_->adjustSize();
    // Above the button (the notice sits at the window's bottom), inside the screen.
    popover_->moveWithinScreen(
        details_->mapToGlobal(QPoint(details_->width() - popover_->width(), -popover_->height() - 4)));
}

}  // namespace sorvel
