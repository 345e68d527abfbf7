/*
 * Shows the current appearance setting as a round icon button and opens a menu to choose another.
 * A click pops up the menu, and picking a row passes its stored value to the `chosen` callback.
 * The button doesn't apply the choice itself: icon, tooltip, accessibility hint and checked row
 * are brought in line by setAppearance(), which the owner calls with the stored value. Values
 * other than "system" and "dark" are shown as Light throughout.
 */
#include "SorvelApp/Frame/AppearanceMenuButton.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SymbolView.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Shape.h"

#include <QtGui/QActionGroup>
#include <QtGui/QPainter>
#include <QtWidgets/QMenu>
#include <QtWidgets/QVBoxLayout>

namespace sorvel {

// The first text is the value handed to `chosen`, the second the name in the menu. The values must
// match the strings compared in symbolName(), choiceName() and setAppearance().
const AppearanceMenuButton::Choice AppearanceMenuButton::choices[3] = {
    {"system", "Match System"},
    {"light", "Light"},
    {"dark", "Dark"},
};

AppearanceMenuButton::AppearanceMenuButton(QWidget* parent) : PressableButton(parent) {
    setObjectName(QStringLiteral("appearance-menu"));
    setFixedSize(32, 32);
    setHitShape(Shape::circle());
    // Tab focus alone means a mouse click doesn't give the button focus, so clicking it doesn't
    // bring up the focus ring drawn in paintEvent().
    setFocusPolicy(Qt::TabFocus);
    Accessibility::setLabel(this, QStringLiteral("Appearance"));

    symbol_ = new SymbolView("circle.lefthalf.filled", 13, SorvelPalette::ink, FontWeight::medium);
    // Lets clicks on the icon fall through to the button; otherwise the child widget covering its
    // middle would receive them.
    symbol_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(symbol_, 0, Qt::AlignCenter);

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("appearance-picker"));
    // A heading row of its own: the control style draws no section titles, which left an empty first row.
    menu_->addAction(QStringLiteral("Appearance"))->setEnabled(false);
    auto* group = new QActionGroup(menu_);
    // Checking one row unchecks the others, which lets setAppearance() set just the row it wants.
    // The heading stays outside the group.
    group->setExclusive(true);
    for (const Choice& choice : choices) {
        QAction* action = menu_->addAction(QString::fromUtf8(choice.name));
        action->setCheckable(true);
        action->setData(QString::fromUtf8(choice.value.data(), static_cast<qsizetype>(choice.value.size())));
        group->addAction(action);
        // triggered() comes from the user's pick and not from setChecked(), so setAppearance() can
        // check a row without calling `chosen` again. The captured value is a view of a string
        // literal and stays valid.
        connect(action, &QAction::triggered, this, [this, value = choice.value] {
            if (chosen) chosen(value);
        });
    }
    connect(this, &QAbstractButton::clicked, this, &AppearanceMenuButton::showMenu);
    // Comes last because it needs the icon and the menu rows to exist.
    setAppearance("system");
}

std::string_view AppearanceMenuButton::symbolName(std::string_view stored) {
    if (stored == "system") return "circle.lefthalf.filled";
    if (stored == "dark") return "moon.fill";
    return "sun.max.fill";
}

QString AppearanceMenuButton::choiceName(std::string_view stored) {
    if (stored == "system") return QStringLiteral("Match System");
    if (stored == "dark") return QStringLiteral("Dark");
    return QStringLiteral("Light");
}

// Example: "sepia" is kept in appearance_ as given, but gets the sun icon in the ink colour, the
// name Light and a check on the "light" row.
void AppearanceMenuButton::setAppearance(std::string stored) {
    appearance_ = std::move(stored);
    symbol_->setName(std::string(symbolName(appearance_)));
    symbol_->setColor(appearance_ == "dark" ? SorvelPalette::violet : SorvelPalette::ink);
    const QString name = choiceName(appearance_);
    setToolTip(QStringLiteral("Appearance: ") + name);
    // The current choice, read after the label.
    Accessibility::setHint(this, name);
    // The row that stands for the stored value: an unknown value reads as Light.
    const std::string_view shown =
        appearance_ == "system" || appearance_ == "dark" ? std::string_view(appearance_) : std::string_view("light");
    if (QAction* row = action(shown)) row->setChecked(true);
    update();
}

QAction* AppearanceMenuButton::action(std::string_view value) const {
    const QString wanted = QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
    for (QAction* candidate : menu_->actions()) {
        // The heading carries no data and reads as an empty string, so it matches none of the
        // three values.
        if (!candidate->isSeparator() && candidate->data().toString() == wanted) return candidate;
    }
    return nullptr;
}

// Opens 4 pixels below the button's left edge: with a height of 32 that is (0, 36) in its own
// coordinates. popup() returns at once, and the pick arrives later through triggered().
void AppearanceMenuButton::showMenu() { menu_->popup(mapToGlobal(QPoint(0, height() + 4))); }

void AppearanceMenuButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Colours are resolved at each paint, so a repaint after a change of scheme picks up the new
    // ones.
    const ColorScheme scheme = environment().colorScheme;
    const QRectF bounds(rect());
    painter.fillPath(Shape::circle().path(bounds), SorvelPalette::card.resolve(scheme));
    painter.setPen(QPen(SorvelPalette::line.resolve(scheme), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(Shape::circle().strokeBorderPath(bounds, 1));
    // Drawn last so that the wider violet ring lies over the thin border.
    if (hasFocus()) {
        painter.setPen(QPen(SorvelPalette::violet.resolve(scheme), 2));
        painter.drawPath(Shape::circle().strokeBorderPath(bounds, 2));
    }
}

}  // namespace sorvel
