// The design system's look for the stock controls the screens use (pop-up pickers and their lists, menus, the
// menu bar, tooltips, column headers, the slim scroll indicator): the palette's surfaces, ink, lines and violet
// tint in place of the platform's blue, in light and dark, with the app's typeface. A proxy over the platform's
// style that paints them itself and hands them the palette once, when they are first shown and when the
// appearance changes; no style sheet, so a new widget costs no style matching.
#pragma once

#include "SorvelApp/Toolkit/DynamicColor.h"

#include <QtGui/QPalette>
#include <QtWidgets/QProxyStyle>

namespace sorvel {

class SorvelControlStyle : public QProxyStyle {
    Q_OBJECT

public:
    SorvelControlStyle();

    // The palette of the stock controls in one colour scheme; the menu bar's surface is the canvas.
    static QPalette controlPalette(ColorScheme scheme, bool menuBar = false);
    // Makes the style the application's, now and for every window; the stock controls follow the appearance.
    static void install();

    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
    void unpolish(QWidget* widget) override;
    using QProxyStyle::unpolish;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override;

    // Hands a stock control its palette and font for the scheme (and, for pickers, the text size) it is drawn in now.
    static void dress(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace sorvel
