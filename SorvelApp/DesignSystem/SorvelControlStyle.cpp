#include "SorvelApp/DesignSystem/SorvelControlStyle.h"

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/SorvelPicker.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/SystemAppearance.h"
#include "SorvelApp/Toolkit/ThinScrollBar.h"

#include <QtCore/QTimer>
#include <QtGui/QWheelEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QAbstractScrollArea>
#include <QtWidgets/QAbstractSpinBox>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QStyleFactory>
#include <QtWidgets/QStyleOption>
#include <QtWidgets/QToolTip>

namespace sorvel {

namespace {

// Which stock control a widget is, for the palette and font it gets.
enum class Stock { none, picker, pickerList, menu, menuBar, header, tip, field, checkBox, fileDialog };

Stock stockKind(const QWidget* widget) {
    if (widget == nullptr) return Stock::none;
    if (qobject_cast<const QComboBox*>(widget)) return Stock::picker;
    // A search field without a frame lies on the surface of the row around it.
    if (const auto* field = qobject_cast<const QLineEdit*>(widget); field && !field->hasFrame()) return Stock::field;
    if (qobject_cast<const QMenu*>(widget)) return Stock::menu;
    if (qobject_cast<const QMenuBar*>(widget)) return Stock::menuBar;
    if (qobject_cast<const QHeaderView*>(widget)) return Stock::header;
    // The platform's own check box: its box is the card surface of its scheme, not the application's light base.
    if (qobject_cast<const QCheckBox*>(widget)) return Stock::checkBox;
    // The toolkit's own folder dialog, where the desktop offers none: its lists and fields take its palette.
    if (qobject_cast<const QFileDialog*>(widget)) return Stock::fileDialog;
    if (widget->inherits("QTipLabel")) return Stock::tip;
    if (widget->inherits("QComboBoxPrivateContainer")) return Stock::pickerList;
    if (qobject_cast<const QAbstractItemView*>(widget) && widget->window()->inherits("QComboBoxPrivateContainer"))
        return Stock::pickerList;
    return Stock::none;
}

// A control whose value a turn of the wheel would step.
bool stepsWithWheel(const QObject* object) {
    return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object);
}

// The wheel over a closed picker in a scrolling page scrolls the page, as the person meant, and leaves the value;
// outer pages take what an inner one at its end does not.
bool scrollPageInstead(QWidget* control, const QWheelEvent& wheel) {
    bool inPage = false;
    for (QWidget* parent = control->parentWidget(); parent; parent = parent->parentWidget()) {
        auto* page = qobject_cast<QAbstractScrollArea*>(parent);
        if (!page) continue;
        inPage = true;
        QWidget* viewport = page->viewport();
        QWheelEvent passed(viewport->mapFromGlobal(wheel.globalPosition()), wheel.globalPosition(), wheel.pixelDelta(),
                           wheel.angleDelta(), wheel.buttons(), wheel.modifiers(), wheel.phase(), wheel.inverted(),
                           wheel.source());
        passed.setAccepted(false);
        QCoreApplication::sendEvent(viewport, &passed);
        if (passed.isAccepted()) break;
    }
    return inPage;
}

constexpr DynamicColor disabledInk = SorvelPalette::ink.withOpacity(0.45);

// Pickers and their lists set their text at the user's text size; the others keep the platform's sizes.
// The window's menus and pop-up menus too, as the person's larger text is for everything but the menu bar, the
// toolkit's own folder dialog, whose labels, lists and buttons take its font, and column titles, which grow with the
// rows below them (a change of appearance must not set them back to the standard size).
bool followsTextSize(Stock kind) {
    return kind == Stock::picker || kind == Stock::pickerList || kind == Stock::menu || kind == Stock::fileDialog ||
           kind == Stock::header;
}

bool inFileDialog(const QWidget* widget) { return qobject_cast<const QFileDialog*>(widget->window()) != nullptr; }

ColorScheme drawnScheme(const QWidget* widget) {
    return widget ? Environment::of(widget).colorScheme : SystemAppearance::instance().colorScheme();
}

QColor resolved(const DynamicColor& color, const QWidget* widget) { return color.resolve(drawnScheme(widget)); }

double fontSize(Stock kind) {
    switch (kind) {
    case Stock::menu:
    case Stock::menuBar: return 13;
    case Stock::header:
    case Stock::tip: return 11;
    case Stock::picker:
    case Stock::pickerList:
    case Stock::field:
    case Stock::checkBox:
    case Stock::fileDialog:
    case Stock::none: break;
    }
    return 12;
}

bool isThin(const QWidget* widget) { return qobject_cast<const ThinScrollBar*>(widget) != nullptr; }

}  // namespace

SorvelControlStyle::SorvelControlStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QPalette SorvelControlStyle::controlPalette(ColorScheme scheme, bool menuBar) {
    const auto color = [scheme](const DynamicColor& member) { return member.resolve(scheme); };
    const QColor ink = color(SorvelPalette::ink);
    const QColor muted = color(SorvelPalette::inkMuted);
    // Dimmed ink, as on a disabled secondary button: the muted ink is nearly as bright as the ink in dark.
    const QColor dimmed = color(disabledInk);
    const QColor surface = color(menuBar ? SorvelPalette::canvas : SorvelPalette::card);
    const QColor line = color(SorvelPalette::line);
    QPalette palette;
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, surface);
        palette.setColor(group, QPalette::Base, surface);
        palette.setColor(group, QPalette::AlternateBase, color(SorvelPalette::fill));
        palette.setColor(group, QPalette::Button, surface);
        palette.setColor(group, QPalette::ToolTipBase, color(SorvelPalette::card));
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText,
                                QPalette::ToolTipText, QPalette::HighlightedText})
            palette.setColor(group, role, disabled && role != QPalette::ToolTipText ? dimmed : ink);
        palette.setColor(group, QPalette::PlaceholderText, muted);
        palette.setColor(group, QPalette::Highlight, color(SorvelPalette::violetTint));
        palette.setColor(group, QPalette::Link, color(SorvelPalette::violet));
        for (const auto role : {QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow})
            palette.setColor(group, role, line);
    }
    return palette;
}

void SorvelControlStyle::dress(QWidget* widget) {
    const Stock kind = stockKind(widget);
    if (kind == Stock::none) return;
    const ColorScheme scheme = drawnScheme(widget);
    QPalette palette = controlPalette(scheme, kind == Stock::menuBar);
    // Column titles are secondary text.
    if (kind == Stock::header) palette.setColor(QPalette::ButtonText, SorvelPalette::inkMuted.resolve(scheme));
    if (kind == Stock::field) {
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::Base, Qt::transparent);
    }
    if (widget->palette() != palette) widget->setPalette(palette);
    // A field keeps the size its screen gave it.
    if (kind == Stock::field) return;
    const double scale = followsTextSize(kind) ? Environment::of(widget).sorvelTextScale : 1.0;
    const QFont font = sorvelFont(fontSize(kind), std::nullopt, std::nullopt, scale);
    if (widget->font() != font) widget->setFont(font);
}

void SorvelControlStyle::install() {
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (application == nullptr) return;
    QApplication::setStyle(new SorvelControlStyle);
    const auto follow = [] {
        QToolTip::setPalette(controlPalette(SystemAppearance::instance().colorScheme()));
        QToolTip::setFont(sorvelFont(fontSize(Stock::tip)));
        for (QWidget* widget : QApplication::allWidgets()) dress(widget);
    };
    follow();
    // After the windows took the new scheme into their environment.
    QObject::connect(&SystemAppearance::instance(), &SystemAppearance::changed, application,
                     [application, follow] { QTimer::singleShot(0, application, follow); });
}

void SorvelControlStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    dress(widget);
    // Dressed again when the text size of their window changes.
    if (followsTextSize(stockKind(widget))) widget->installEventFilter(this);
    if (qobject_cast<QMenuBar*>(widget) || qobject_cast<QComboBox*>(widget)) widget->setAttribute(Qt::WA_Hover);
    if (stepsWithWheel(widget)) {
        // The wheel passing over it neither focuses it nor, in a scrolling page, changes it.
        if (widget->focusPolicy() == Qt::WheelFocus) widget->setFocusPolicy(Qt::StrongFocus);
        widget->installEventFilter(this);
    }
}

void SorvelControlStyle::unpolish(QWidget* widget) {
    widget->removeEventFilter(this);
    QProxyStyle::unpolish(widget);
}

bool SorvelControlStyle::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel && stepsWithWheel(watched) &&
        scrollPageInstead(static_cast<QWidget*>(watched), *static_cast<QWheelEvent*>(event)))
        return true;
    if (event->type() == Environment::changeEventType()) {
        if (auto* widget = qobject_cast<QWidget*>(watched)) dress(widget);
    }
    return QProxyStyle::eventFilter(watched, event);
}

int SorvelControlStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
    case PM_ScrollBarExtent:
        if (isThin(widget)) return 10;
        break;
    case PM_ScrollBarSliderMin:
        if (isThin(widget)) return 28;
        break;
    case PM_MenuHMargin:
    case PM_MenuVMargin: return 4;
    case PM_MenuPanelWidth: return 1;
    // The bar draws its own bottom line; no frame lets the window's background show around it.
    case PM_MenuBarPanelWidth: return 0;
    case PM_MenuBarItemSpacing: return 0;
    case PM_MenuBarHMargin: return 6;
    case PM_MenuBarVMargin: return 2;
    default: break;
    }
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QSize SorvelControlStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                           const QWidget* widget) const {
    switch (type) {
    case CT_ComboBox: return pickerSize({size.width(), option->fontMetrics.height()});
    case CT_MenuBarItem: return size.grownBy(QMargins(10, 4, 10, 4));
    case CT_MenuItem: {
        const QSize stock = QProxyStyle::sizeFromContents(type, option, size, widget);
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (item && item->menuItemType == QStyleOptionMenuItem::Separator) return {stock.width(), 9};
        return {stock.width() + 8, std::max(stock.height(), option->fontMetrics.height() + 10)};
    }
    default: break;
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

QRect SorvelControlStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const {
    switch (element) {
    // The sort arrow sits in the section's right padding, clear of a right-aligned title.
    case SE_HeaderArrow: {
        const QRect& section = option->rect;
        return {section.right() - 4 - 8 + 1, section.center().y() - 4, 8, 8};
    }
    case SE_HeaderLabel: return option->rect.adjusted(4, 2, -16, -2);
    default: break;
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

QRect SorvelControlStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                         const QWidget* widget) const {
    if (control == CC_ScrollBar && isThin(widget)) {
        const auto* slider = qstyleoption_cast<const QStyleOptionSlider*>(option);
        switch (sub) {
        case SC_ScrollBarGroove: return ThinScrollBar::groove(option->rect);
        case SC_ScrollBarSlider: return slider ? ThinScrollBar::handle(*slider) : QRect();
        case SC_ScrollBarAddPage:
        case SC_ScrollBarSubPage: {
            if (!slider) return {};
            const QRect groove = ThinScrollBar::groove(option->rect);
            const QRect handle = ThinScrollBar::handle(*slider);
            return sub == SC_ScrollBarSubPage
                       ? QRect(groove.x(), groove.y(), groove.width(), handle.y() - groove.y())
                       : QRect(groove.x(), handle.bottom() + 1, groove.width(), groove.bottom() - handle.bottom());
        }
        default: return {};
        }
    }
    if (control == CC_ComboBox && sub == SC_ComboBoxEditField) return option->rect.adjusted(8, 3, -22, -3);
    if (control == CC_ComboBox && sub == SC_ComboBoxArrow)
        return {option->rect.right() - 21, option->rect.y(), 22, option->rect.height()};
    return QProxyStyle::subControlRect(control, option, sub, widget);
}

void SorvelControlStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                       const QWidget* widget) const {
    switch (element) {
    case PE_PanelMenu:
    case PE_FrameMenu:
    case PE_PanelTipLabel:
        painter->save();
        painter->setPen(QPen(resolved(SorvelPalette::line, widget), 1));
        painter->setBrush(element == PE_FrameMenu ? QBrush(Qt::NoBrush)
                                                  : QBrush(resolved(SorvelPalette::card, widget)));
        painter->drawRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
        return;
    case PE_PanelMenuBar: return;
    case PE_PanelLineEdit: {
        // The folder dialog's own fields: the stock panel is the dialog's card colour, and its outline, darkened
        // from that card, vanished in dark. The app's field look instead: the fill inside a hairline.
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        if (frame == nullptr || frame->lineWidth <= 0 || widget == nullptr || !inFileDialog(widget)) break;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const bool focused = (option->state & State_HasFocus) != 0;
        painter->setPen(QPen(resolved(focused ? SorvelPalette::violet : SorvelPalette::line, widget), 1));
        painter->setBrush(resolved(SorvelPalette::fill, widget));
        painter->drawRoundedRect(QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter->restore();
        return;
    }
    default: break;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void SorvelControlStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const {
    switch (element) {
    case CE_MenuBarEmptyArea: {
        painter->fillRect(option->rect, resolved(SorvelPalette::canvas, widget));
        painter->fillRect(QRect(option->rect.left(), option->rect.bottom(), option->rect.width(), 1),
                          resolved(SorvelPalette::line, widget));
        return;
    }
    case CE_MenuBarItem: {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (!item) break;
        painter->save();
        // The bar does not fill its own background: the item lies on the canvas like the empty area.
        painter->fillRect(item->rect, resolved(SorvelPalette::canvas, widget));
        painter->setRenderHint(QPainter::Antialiasing);
        const bool lit = (item->state & State_Selected) && (item->state & (State_Sunken | State_MouseOver));
        if (lit) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(resolved(SorvelPalette::violetTint, widget));
            painter->drawRoundedRect(QRectF(item->rect).adjusted(0, 2, 0, -2), 6, 6);
        }
        painter->setPen(resolved(item->state & State_Enabled ? SorvelPalette::ink : disabledInk, widget));
        painter->setFont(item->font);
        painter->drawText(item->rect, Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine, item->text);
        painter->restore();
        return;
    }
    case CE_MenuItem: {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (item && item->menuItemType == QStyleOptionMenuItem::Separator) {
            painter->fillRect(QRect(item->rect.left() + 6, item->rect.center().y(), item->rect.width() - 12, 1),
                              resolved(SorvelPalette::line, widget));
            return;
        }
        if (item && (item->state & State_Selected) && (item->state & State_Enabled)) {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(resolved(SorvelPalette::violetTint, widget));
            painter->drawRoundedRect(QRectF(item->rect).adjusted(0, 0, 0, 0), 5, 5);
            painter->restore();
            // The stock item draws its text and marks on the tint, without its own highlight.
            QStyleOptionMenuItem plain = *item;
            plain.state &= ~State_Selected;
            QProxyStyle::drawControl(element, &plain, painter, widget);
            return;
        }
        break;
    }
    // The title keeps its place whether or not the column is the sorted one; the arrow takes the right padding.
    case CE_Header: {
        const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
        if (!header) break;
        drawControl(CE_HeaderSection, header, painter, widget);
        QStyleOptionHeader label = *header;
        label.rect = subElementRect(SE_HeaderLabel, header, widget);
        label.sortIndicator = QStyleOptionHeader::None;
        QProxyStyle::drawControl(CE_HeaderLabel, &label, painter, widget);
        if (header->sortIndicator != QStyleOptionHeader::None) {
            QStyleOptionHeader arrow = *header;
            arrow.rect = subElementRect(SE_HeaderArrow, header, widget);
            drawPrimitive(PE_IndicatorHeaderArrow, &arrow, painter, widget);
        }
        return;
    }
    case CE_HeaderSection: {
        painter->fillRect(option->rect, resolved(SorvelPalette::card, widget));
        painter->fillRect(QRect(option->rect.left(), option->rect.bottom(), option->rect.width(), 1),
                          resolved(SorvelPalette::line, widget));
        return;
    }
    case CE_HeaderEmptyArea: painter->fillRect(option->rect, resolved(SorvelPalette::card, widget)); return;
    default: break;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void SorvelControlStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                            QPainter* painter, const QWidget* widget) const {
    if (control == CC_ComboBox) {
        const auto* box = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        if (box && !box->editable) {
            // The stock label draws the choice.
            paintPicker(*painter, option->rect, QString(), QFont(),
                        PickerLook{.scheme = drawnScheme(widget),
                                   .enabled = (option->state & State_Enabled) != 0,
                                   .hovered = (option->state & State_MouseOver) != 0,
                                   .focused = (option->state & State_HasFocus) != 0});
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

int SorvelControlStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                                  QStyleHintReturn* returnData) const {
    // The picker's list opens below it, as a list, not over it as a menu.
    if (hint == SH_ComboBox_Popup) return 0;
    if (hint == SH_Menu_FlashTriggeredItem) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

}  // namespace sorvel
