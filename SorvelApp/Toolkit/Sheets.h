// Sheets: content shown in a window-modal panel centred on its window, at most one per window,
// never taller than the window's screen allows nor than the window itself (its content scrolls inside).
#pragma once

#include "SorvelApp/Toolkit/DynamicColor.h"

#include <QtWidgets/QDialog>

#include <functional>
#include <optional>

namespace sorvel {

// The surface a sheet paints under its content: the design system's card colour.
inline constexpr DynamicColor sheetSurface{{0xFFFFFF}, {0x302C49}};
// The hairline round a sheet's edge, and the veil over the window while a sheet is on it.
inline constexpr DynamicColor sheetBorder{{0xCFCBDD}, {0x57517A}};
inline constexpr DynamicColor sheetScrim = DynamicColor{{0x14112A}, {0x000000}}.withOpacity(0.28);
// The soft shadow the panel casts on the veiled window: how far it spreads, how far it falls below the panel and
// its colour where it meets the panel's edge (deeper in the dark, where a light shadow would not read).
inline constexpr int sheetShadowBlur = 24;
inline constexpr int sheetShadowDrop = 8;
QColor sheetShadow(ColorScheme scheme);

// A sheet paints its own opaque rounded surface. Only where the screen is composited is the window
// translucent (smooth corners); elsewhere it is opaque and cut to the rounded shape by a mask, so no
// black shows around it.
class SheetWindow : public QDialog {
    Q_OBJECT

public:
    SheetWindow(QWidget* parentWindow, QWidget* content, double maximumHeight, double cornerRadius = 16);
    bool isTranslucent() const { return translucent_; }
    double cornerRadius() const { return cornerRadius_; }

    QWidget* content() const { return content_; }
    // Asked when the window system closes the sheet (its close shortcut, say); false keeps it up. Empty: it closes,
    // as a cancel.
    std::function<bool()> mayClose;
    double maximumContentHeight() const { return maximumHeight_; }
    // The tallest the panel is on its window now: the height limit, and the window's height less a margin above
    // and below, so that it never covers the window's title bar.
    int heightLimit() const;
    // Sizes the panel to what the content wants (within the height limit) and centres it.
    void fitToContent();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPoint centredTopLeft(QSize size) const;

    QWidget* content_;
    double maximumHeight_;
    double cornerRadius_;
    bool translucent_;
    bool refitPending_ = false;
    bool forwarding_ = false;
};

namespace Sheets {

// The least room kept between a sheet and its window's top and bottom edges.
inline constexpr int windowMargin = 12;

// The tallest a sheet may be on a screen whose visible area is that high: 80 points less, at least
// 300; 820 when there is no screen.
double maximumHeight(std::optional<double> visibleScreenHeight);
double maximumHeight(const QWidget* window);

// The window a sheet attaches to now: the active window, else the first visible ordinary window
// (dialogs, tool windows and sheets are skipped); nullptr when there is none.
QWidget* parentWindowCandidate();
bool isSheet(const QWidget* window);
SheetWindow* attachedSheet(const QWidget* window);
// Neither a sheet itself nor carrying one.
bool canPresent(const QWidget* window);

// Shows content as a sheet of window (the sheet owns content; it is deleted when the window
// cannot take a sheet now, and then nullptr is returned and nothing shows). didEnd runs once with
// the code the sheet ended with, after the window is free for the next sheet.
SheetWindow* present(QWidget* window, QWidget* content, std::function<void(int code)> didEnd,
                     std::optional<double> maximumHeight = std::nullopt, double cornerRadius = 16);
// Ends a sheet with a code (1 confirmed, 0 cancelled by convention).
void end(SheetWindow* sheet, int code);

}  // namespace Sheets

}  // namespace sorvel
