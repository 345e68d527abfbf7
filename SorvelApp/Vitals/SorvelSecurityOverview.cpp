/*
 * Lays out the security overview and keeps it in step with the store. A click on the check button
 * goes to the store, and the store's changes come back through refresh(), which rewrites the
 * status line, the button, the cards and the firewall note. Information about a control opens in
 * one popover at a time, tracked by panel_ and infoControl_. Opening settings or guidance closes
 * that popover first, then reports the outcome in the hand-off line.
 */
#include "SorvelApp/Vitals/SorvelSecurityOverview.h"

#include "SorvelApp/Vitals/Logic/SorvelSecurityOverviewStore.h"
#include "SorvelApp/DesignSystem/SorvelFadeUp.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPillButton.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/Observe.h"
#include "SorvelApp/Toolkit/PlainButton.h"
#include "SorvelApp/Toolkit/Popover.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/Vitals/Logic/SecurityOverviewPresenter.h"
#include "SorvelApp/Vitals/SecurityControlCard.h"
#include "SorvelApp/Shared/SystemURLOpener.h"

#include <QtCore/QTimer>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace sorvel {

namespace {

// The width four cards of their ideal width need side by side.
constexpr int oneRowWidth = 4 * 150 + 3 * 10;

QString controlTitle(SecurityControl control) { return QString::fromUtf8(SecurityControls::title(control)); }

}  // namespace

SorvelSecurityOverview::SorvelSecurityOverview(SorvelSecurityOverviewStore& store,
                                               std::optional<QString> handoffMessage,
                                               std::optional<SecurityControl> infoControl, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 14, parent),
      store_(store),
      openURL_(openSystemURL),
      now_([] { return std::chrono::system_clock::now(); }),
      handoffMessage_(std::move(handoffMessage)),
      infoControl_(infoControl),
      statusLine_(new Text({}, TextStyle{.size = 13, .weight = FontWeight::semibold, .wraps = true})),
      check_(new SorvelPillButton(QStringLiteral("Check now"), true, true)),
      cardGrid_(new QWidget),
      firewallNote_(nullptr),
      handoff_(new Text({}, TextStyle{.size = 11, .color = SorvelPalette::inkMuted, .wraps = true})),
      statusTimer_(new QTimer(this)) {
    setObjectName(QStringLiteral("securityOverview"));
    Accessibility::setHint(check_, qs(SecurityOverviewPresenter::checkHint));
    connect(check_, &QAbstractButton::clicked, this, [this] { store_.check(); });

    auto* summary =
        VStack(Qt::AlignLeft, 2,
               {statusLine_, new Text(qs(SecurityOverviewPresenter::note),
                                      TextStyle{.size = 12, .color = SorvelPalette::inkMuted, .wraps = true})});
    fillWidth(summary);
    add(fillWidth(HStack(Qt::AlignVCenter, 12, {summary, check_})));

    auto* grid = new QGridLayout(cardGrid_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        const SecurityControl control = SecurityControls::allCases[i];
        // The cards get their parent when arrangeCards() puts them in the grid, so that call must
        // follow this loop.
        cards_[i] = new SecurityControlCard(control, [this, control] { showInfo(control); });
    }
    arrangeCards();
    add(fillWidth(cardGrid_));

    auto* settings = SorvelLinkButton::textLink(QStringLiteral("Open Firewall settings"), SorvelPalette::amber, 12);
    connect(settings, &QAbstractButton::clicked, this, [this] {
        openSettings(SecurityControl::firewall, std::string(*SecurityControls::settingsURL(SecurityControl::firewall)));
    });
    auto* note = new SorvelNotice(qs(SecurityOverviewPresenter::firewallNote), "", SorvelNotice::Tone::warning);
    note->setAction(settings);
    firewallNote_ = note;
    // enters each time it is shown again
    SorvelFadeUp::apply(firewallNote_, 0);
    add(firewallNote_);
    add(handoff_);
    addSpacer();
    padding(Edges::symmetric(18, 16));

    // The relative time grows old without any change in the store, so the line is rebuilt every 30
    // seconds, which keeps its minutes at most about half a minute behind.
    statusTimer_->setInterval(30'000);
    connect(statusTimer_, &QTimer::timeout, this, [this] { refreshStatusLine(); });
    statusTimer_->start();
    Observe::changes(this, store_.snapshot, store_.progress, [this] { refresh(); });
    // Fills the widgets from what the store already holds. It comes after the firewall note is
    // created because refresh() uses it.
    refresh();
    setHandoff(handoffMessage_);
}

// Must happen while this class's members still exist: a popover's destroyed handler reads panel_
// and resets infoControl_, which are gone by the time the base classes delete their children.
SorvelSecurityOverview::~SorvelSecurityOverview() { discardPopovers(this); }

void SorvelSecurityOverview::setClock(std::function<std::chrono::system_clock::time_point()> now) {
    now_ = std::move(now);
    // Rebuilds the line at once, as it would otherwise show the old clock's time until the next
    // timer tick or store change.
    refreshStatusLine();
}

SecurityControlCard* SorvelSecurityOverview::card(SecurityControl control) const {
    for (auto* card : cards_)
        if (card->control() == control) return card;
    return nullptr;
}

void SorvelSecurityOverview::refresh() {
    const auto& progress = *store_.progress;
    refreshStatusLine();
    check_->setText(qs(SecurityOverviewPresenter::buttonTitle(*store_.snapshot)));
    check_->setEnabled(!progress.running);
    for (auto* card : cards_) card->show(progress.phase(card->control()), progress.reading(card->control()));
    const bool note = SecurityOverviewPresenter::showsFirewallNote(progress);
    firewallNote_->setVisible(note);
}

void SorvelSecurityOverview::refreshStatusLine() {
    statusLine_->setText(qs(SecurityOverviewPresenter::statusLine(*store_.progress, *store_.snapshot, now_())));
    statusLine_->setToolTip(qs(SecurityOverviewPresenter::statusTip(*store_.snapshot)));
}

void SorvelSecurityOverview::arrangeCards() {
    // The 36 is the left and right padding of 18 each, so one row needs 630 + 36 = 666; below that
    // the cards go two by two. A width of zero or less counts as one row.
    const bool oneRow = width() <= 0 || contentsRect().width() - 36 >= oneRowWidth;
    // Runs on each resize, so the grid is only rebuilt when the choice changes; arranged_ lets the
    // first call through whatever oneRow_ holds.
    if (arranged_ && oneRow == oneRow_) return;
    arranged_ = true;
    oneRow_ = oneRow;
    auto* grid = static_cast<QGridLayout*>(cardGrid_->layout());
    for (auto* card : cards_) grid->removeWidget(card);
    for (int i = 0; i < 4; ++i) {
        if (oneRow)
            grid->addWidget(cards_[static_cast<std::size_t>(i)], 0, i);
        else
            grid->addWidget(cards_[static_cast<std::size_t>(i)], i / 2, i % 2);
    }
    // In the two-column layout columns 2 and 3 are empty, and a stretch left from one row would
    // still give them width.
    for (int column = 0; column < 4; ++column) grid->setColumnStretch(column, oneRow || column < 2 ? 1 : 0);
}

void SorvelSecurityOverview::resizeEvent(QResizeEvent* event) {
    Box::resizeEvent(event);
    arrangeCards();
}

void SorvelSecurityOverview::showEvent(QShowEvent* event) {
    Box::showEvent(event);
    // Opens a popover that was asked for before the view could be seen; panel_ keeps a later show
    // from opening a second.
    if (infoControl_ && !panel_) showInfo(*infoControl_);
}

void SorvelSecurityOverview::showInfo(SecurityControl control) {
    closeInfo();
    // Set after closeInfo(), which clears it. If the view is hidden, this value is all that
    // remains of the request, and showEvent() acts on it.
    infoControl_ = control;
    SecurityControlCard* anchor = card(control);
    if (!anchor || !isVisible()) return;
    auto* panel = new Popover(this);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(infoContent(control));
    panel_ = panel;
    connect(panel, &QObject::destroyed, this, [this, panel] {
        // An old popover may be destroyed after its successor has opened. panel_ then points at
        // the newer one, and the control it shows must not be forgotten.
        if (panel_ == panel || !panel_) infoControl_.reset();
    });
    panel->adjustSize();
    // Above the information button, its edge towards it; inside the window, which the last card's would overhang.
    QWidget* button = anchor->infoButton();
    const QPoint corner = button->mapToGlobal(QPoint(button->width() / 2 - panel->width() / 2, 0));
    const QRect frame = window()->frameGeometry();
    int x = corner.x();
    // The test keeps std::clamp's lower bound from passing its upper one. A panel 332 wide in a
    // frame 349 wide from 0 gives 8 for both, as right() is 348; any narrower frame leaves x
    // alone.
    if (frame.width() > panel->width() + 16) x = std::clamp(x, frame.left() + 8, frame.right() - 8 - panel->width());
    panel->move(x, corner.y() - panel->height() - 6);
    panel->show();
}

QWidget* SorvelSecurityOverview::infoContent(SecurityControl control) {
    const SecurityReading* reading = store_.progress->reading(control);
    auto* title = new Text(controlTitle(control), TextStyle{.size = 13, .weight = FontWeight::semibold});
    Accessibility::setHeader(title);
    auto* column = VStack(Qt::AlignLeft, 10, {title});
    if (reading) column->add(new Text(QString::fromStdString(reading->detail), TextStyle{.size = 12, .wraps = true}));
    column->add(new Text(QString::fromUtf8(SecurityControls::explanation(control)),
                         TextStyle{.size = 12, .color = SorvelPalette::inkMuted, .wraps = true}));
    auto* buttons = HStack(Qt::AlignVCenter, 8, {});
    if (const auto url = SecurityControls::settingsURL(control)) {
        auto* settings = new SorvelPillButton(QStringLiteral("Open System Settings"), false, true);
        // The target is copied into the handler, as url ends with this block and the click comes
        // later.
        connect(settings, &QAbstractButton::clicked, this,
                [this, control, target = std::string(*url)] { openSettings(control, target); });
        buttons->add(settings);
    }
    auto* guidance = new SorvelPillButton(QStringLiteral("Apple guidance"), false, true);
    connect(guidance, &QAbstractButton::clicked, this, [this, control] { openGuidance(control); });
    buttons->add(guidance);
    buttons->addSpacer();
    column->add(buttons);
    column->padding(16);
    // Leaves 300 for the text inside a padding of 16 on each side.
    column->setFixedWidth(300 + 32);
    Environment::setForeground(column, SorvelPalette::ink);
    return column;
}

void SorvelSecurityOverview::closeInfo() {
    if (panel_) {
        QWidget* panel = panel_;
        // Cleared before close(), so that a handler run by closing sees no open panel.
        panel_ = nullptr;
        panel->close();
    }
    infoControl_.reset();
}

void SorvelSecurityOverview::openSettings(SecurityControl control, const std::string& url) {
    closeInfo();
    openURL_(url, this, [this, control](bool opened) {
        setHandoff(qs(SecurityOverviewPresenter::settingsMessage(opened, control)));
    });
}

void SorvelSecurityOverview::openGuidance(SecurityControl control) {
    closeInfo();
    openURL_(SecurityControls::supportURL(control), this, [this](bool opened) {
        const auto message = SecurityOverviewPresenter::guidanceMessage(opened);
        // A page that opened also clears a message left from an earlier attempt.
        setHandoff(message ? std::optional(qs(*message)) : std::nullopt);
    });
}

void SorvelSecurityOverview::setHandoff(std::optional<QString> message) {
    handoffMessage_ = std::move(message);
    handoff_->setText(handoffMessage_.value_or(QString()));
    handoff_->setVisible(handoffMessage_.has_value());
}

}  // namespace sorvel
