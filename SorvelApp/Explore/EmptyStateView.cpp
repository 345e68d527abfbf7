#include "SorvelApp/Explore/EmptyStateView.h"

#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/DesignSystem/Text.h"

#include <QtGui/QShortcut>

namespace sorvel {

EmptyStateView::EmptyStateView(std::function<void()> onHome, std::function<void()> onChoose, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignHCenter, 16, parent) {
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
    addSpacer(0);
    add(symbol);
    add(title);
    // Centred as a block: a wrapping text would otherwise take the stack's leading edge.
    add(fillWidth(HStack(Qt::AlignTop, 0, {Spacer{0}, text, Spacer{0}})));
    add(HStack(Qt::AlignVCenter, 10, {home_, choose_}));
    addSpacer(0);
    padding(35);
    background(SorvelPalette::fill);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

}  // namespace sorvel
