#include "SorvelApp/Explore/EmptyStateView.h"

#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/DesignSystem/Text.h"

#include <QtGui/QShortcut>

#include <algorithm>
#include <cmath>

namespace sorvel {

namespace {

constexpr double invitationPadding = 35;
constexpr double invitationSpacing = 16;
// Between the symbol, the title, the text and the buttons.
constexpr int invitationGaps = 3;
// Past this the invitation scrolls instead.
constexpr double leastInvitationRoom = 0.3;

double invitationPaddingAt(double share) { return std::floor(invitationPadding * share); }
int invitationSpacingAt(double share) { return static_cast<int>(std::floor(invitationSpacing * share)); }
int invitationRoomAt(double share) {
    return static_cast<int>(2 * invitationPaddingAt(share)) + invitationGaps * invitationSpacingAt(share);
}

}  // namespace

EmptyStateView::EmptyStateView(std::function<void()> onHome, std::function<void()> onChoose, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignHCenter, 0, parent) {
    auto* symbol = new SymbolView("folder.fill", 54, SorvelPalette::series[0]);
    Accessibility::setHidden(symbol);
    auto* title = new Text(QStringLiteral("See what makes up your space."), {.size = 22, .weight = FontWeight::medium});
    auto* text =
        new Text(QStringLiteral("Sorvel reads your Home folder, or any folder you choose, and draws a map of what "
                                "takes up the most room. Nothing is moved or deleted."),
                 {.size = 13, .color = SorvelPalette::inkMuted, .wraps = true, .alignment = Qt::AlignHCenter});
    // Its full measure whatever the text size: squeezed between the spacers it wrapped into a narrow column.
    text->setFixedWidth(420);
    home_ = new SorvelButton(QStringLiteral("Scan your Home folder"), true);
    choose_ = new SorvelButton(QStringLiteral("Choose a folder…"), false);
    connect(home_, &QAbstractButton::clicked, this, [onHome] {
        if (onHome) onHome();
    });
    connect(choose_, &QAbstractButton::clicked, this, [onChoose] {
        if (onChoose) onChoose();
    });
    // Return is the default action while the empty state is shown, wherever the window's focus sits.
    for (const QKeySequence& key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)})
        connect(new QShortcut(key, this), &QShortcut::activated, home_, &QAbstractButton::click);
    content_ = new Box(Axis::vertical, Qt::AlignHCenter, invitationSpacing);
    content_->addSpacer(0);
    content_->add(symbol);
    content_->add(title);
    // Centred as a block: a wrapping text would otherwise take the stack's leading edge.
    content_->add(fillWidth(HStack(Qt::AlignTop, 0, {Spacer{0}, text, Spacer{0}})));
    content_->add(HStack(Qt::AlignVCenter, 10, {home_, choose_}));
    content_->addSpacer(0);
    content_->padding(invitationPadding);
    // Squeezed into a short area (a short window, a larger text size), its text was cut under the buttons.
    auto* scroll = new ScrollView(content_);
    // No stop of its own on the way to the buttons.
    scroll->setFocusPolicy(Qt::NoFocus);
    add(scroll);
    content_->installEventFilter(this);
    background(SorvelPalette::fill);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void EmptyStateView::resizeEvent(QResizeEvent* event) {
    Box::resizeEvent(event);
    fitRoom();
}

bool EmptyStateView::eventFilter(QObject* watched, QEvent* event) {
    // The text size changed what the invitation needs.
    if (watched == content_ && event->type() == QEvent::LayoutRequest) fitRoom();
    return Box::eventFilter(watched, event);
}

int EmptyStateView::leastHeight(int width) const {
    return content_->heightForWidth(width) - invitationRoomAt(roomShare_) + invitationRoomAt(leastInvitationRoom);
}

void EmptyStateView::fitRoom() {
    // In a short area the room around and between the parts gives way first, all alike; only past that does the
    // invitation scroll.
    const int bare = content_->heightForWidth(width()) - invitationRoomAt(roomShare_);
    const double share =
        std::clamp(std::floor(100.0 * (height() - bare) / invitationRoomAt(1.0)) / 100.0, leastInvitationRoom, 1.0);
    if (share == roomShare_) return;
    roomShare_ = share;
    content_->padding(Edges::symmetric(invitationPadding, invitationPaddingAt(share)));
    content_->stackLayout()->setSpacing(invitationSpacingAt(share));
}

}  // namespace sorvel
