#include "SorvelApp/Toolkit/Sheets.h"

#include "SorvelApp/Toolkit/RoundedCover.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/Overlay.h"
#include "SorvelApp/Toolkit/RoundedWindow.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/Toolkit/Shape.h"

#include <QtCore/QPointer>
#include <QtGui/QCloseEvent>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace sorvel {

namespace {
constexpr const char* isSheetKey = "_sorvel_isSheet";
constexpr const char* attachedSheetKey = "_sorvel_attachedSheet";

// The sheet's edge, drawn above its content so the panel stands apart from the page around it.
class SheetBorder : public Overlay {
public:
    SheetBorder(QWidget* sheet, double radius) : Overlay(sheet), radius_(radius) {
        setObjectName(QStringLiteral("sheet-border"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(sheetBorder.resolve(Environment::of(this).colorScheme), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(Shape::rounded(radius_).strokeBorderPath(QRectF(rect()), 1));
    }

private:
    double radius_;
};

// Dims the window under a sheet, so the page stays visible but reads as set aside, and casts the sheet's shadow
// onto it. The shadow lives here rather than in the sheet's own window: without a compositor that window is opaque
// and could not paint a soft edge over the page.
class SheetScrim : public Overlay {
public:
    SheetScrim(QWidget* window, SheetWindow* sheet) : Overlay(window), sheet_(sheet), watchedSheet_(sheet) {
        setObjectName(QStringLiteral("sheet-scrim"));
        sheet->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == watchedSheet_ &&
            (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show))
            update();
        return Overlay::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const ColorScheme scheme = Environment::of(this).colorScheme;
        painter.fillRect(rect(), sheetScrim.resolve(scheme));
        if (!sheet_ || !sheet_->isVisible()) return;
        const QRect panel(mapFromGlobal(sheet_->geometry().topLeft()), sheet_->size());
        const QSize size = panel.size() + QSize(2 * sheetShadowBlur, 2 * sheetShadowBlur);
        if (shadow_.isNull() || shadow_.size() != size || shadowScheme_ != scheme) {
            shadow_ = shadowImage(panel.size(), sheet_->cornerRadius(), sheetShadow(scheme));
            shadowScheme_ = scheme;
        }
        painter.drawImage(panel.topLeft() + QPoint(-sheetShadowBlur, -sheetShadowBlur + sheetShadowDrop), shadow_);
    }

private:
    // The panel's outline spread outwards in rings that fade with the distance from its edge.
    static QImage shadowImage(QSize panel, double radius, const QColor& colour) {
        QImage image(panel + QSize(2 * sheetShadowBlur, 2 * sheetShadowBlur), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const QRectF inner(sheetShadowBlur, sheetShadowBlur, panel.width(), panel.height());
        for (int ring = sheetShadowBlur; ring >= 0; --ring) {
            const double falloff = 1.0 - static_cast<double>(ring) / (sheetShadowBlur + 1);
            QColor shade = colour;
            shade.setAlphaF(colour.alphaF() * falloff * falloff);
            painter.setBrush(shade);
            painter.drawPath(Shape::rounded(radius + ring).path(inner.adjusted(-ring, -ring, ring, ring)));
        }
        return image;
    }

    QPointer<SheetWindow> sheet_;
    // Compared only, never followed: the sheet still sends events while its destructors run, when it no longer is a
    // SheetWindow that `sheet_` could name.
    const QObject* watchedSheet_;
    QImage shadow_;
    ColorScheme shadowScheme_ = ColorScheme::light;
};
}  // namespace

QColor sheetShadow(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? Rgb{0x000000}.color(0.6) : Rgb{0x1E1B33}.color(0.26);
}

SheetWindow::SheetWindow(QWidget* parentWindow, QWidget* content, double maximumHeight, double cornerRadius)
    : QDialog(parentWindow, Qt::Dialog | Qt::FramelessWindowHint),
      content_(content),
      maximumHeight_(maximumHeight),
      cornerRadius_(cornerRadius),
      translucent_(RoundedWindow::prepare(this)) {
    setProperty(isSheetKey, true);
    setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Content taller than the sheet may be scrolls inside it.
    auto* scroll = new ScrollView(content);
    scroll->setFixedWidth(
        std::max({content->minimumSizeHint().width(), content->sizeHint().width(), content->minimumWidth()}));
    layout->addWidget(scroll);
    // Translucent, the corners are cleared by a cover above the content (no graphics effect, which would
    // nest with the content's own); opaque, the window's mask cuts them.
    if (translucent_) new RoundedCover(this, std::nullopt, cornerRadius_);
    new SheetBorder(this, cornerRadius_);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    setMaximumHeight(static_cast<int>(std::floor(maximumHeight)));
    // The scroll view keeps the content's wishes to itself: listen to the content directly; and to the window,
    // whose height bounds the panel's.
    content_->installEventFilter(this);
    if (parentWindow != nullptr) parentWindow->installEventFilter(this);
    if (QWidget* holder = content_->parentWidget()) holder->installEventFilter(this);
}

bool SheetWindow::eventFilter(QObject* watched, QEvent* event) {
    const bool windowResized = watched == parentWidget() && event->type() == QEvent::Resize;
    if ((event->type() == QEvent::LayoutRequest || windowResized) && !refitPending_) {
        refitPending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                refitPending_ = false;
                fitToContent();
            },
            Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

void SheetWindow::paintEvent(QPaintEvent*) {
    RoundedWindow::paintSurface(this, translucent_, cornerRadius_,
                                sheetSurface.resolve(Environment::of(this).colorScheme));
}

void SheetWindow::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    RoundedWindow::fitMask(this, translucent_, cornerRadius_);
}

int SheetWindow::heightLimit() const {
    int limit = static_cast<int>(std::floor(maximumHeight_));
    if (const QWidget* window = parentWidget())
        limit = std::min(limit, std::max(window->height() - 2 * Sheets::windowMargin, 1));
    return limit;
}

void SheetWindow::fitToContent() {
    const int width =
        std::max({content_->minimumSizeHint().width(), content_->sizeHint().width(), content_->minimumWidth()});
    int height = content_->hasHeightForWidth() ? content_->heightForWidth(width) : content_->sizeHint().height();
    height = std::max({height, content_->minimumSizeHint().height(), content_->minimumHeight()});
    // Content that caps its own height scrolls inside that cap: a taller panel would show bare surface under it.
    const int limit = heightLimit();
    height = std::min({height, content_->maximumHeight(), limit});
    if (maximumHeight() != limit) setMaximumHeight(limit);
    setGeometry(QRect(centredTopLeft(QSize(width, height)), QSize(width, height)));
}

QPoint SheetWindow::centredTopLeft(QSize size) const {
    QWidget* parent = parentWidget();
    if (parent == nullptr) return pos();
    const QRect frame = parent->geometry();
    QPoint topLeft(frame.x() + (frame.width() - size.width()) / 2, frame.y() + (frame.height() - size.height()) / 2);
    if (QScreen* screen = parent->screen()) {
        const QRect available = screen->availableGeometry();
        topLeft.setX(
            std::clamp(topLeft.x(), available.left(), std::max(available.left(), available.right() - size.width())));
        topLeft.setY(
            std::clamp(topLeft.y(), available.top(), std::max(available.top(), available.bottom() - size.height())));
    }
    return topLeft;
}

bool SheetWindow::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    // The content asked for another size (a list opened, the text grew): follow it.
    if (event->type() == QEvent::LayoutRequest) fitToContent();
    return handled;
}

void SheetWindow::closeEvent(QCloseEvent* event) {
    if (mayClose && !mayClose()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void SheetWindow::keyPressEvent(QKeyEvent* event) {
    // A sheet is answered by its content; the dialog's own Escape and Return are not used. A key that reached
    // the panel without passing the content (nothing focused, or the scroll view around the content holding the
    // keyboard, as it does once the window is active) goes to the content once, so Escape means Done there too.
    event->ignore();
    if (forwarding_ || content_ == nullptr) return;
    if (QWidget* focus = focusWidget(); focus != nullptr && (focus == content_ || content_->isAncestorOf(focus)))
        return;
    forwarding_ = true;
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text(), event->isAutoRepeat(),
                   static_cast<quint16>(event->count()));
    QCoreApplication::sendEvent(content_, &copy);
    forwarding_ = false;
    if (copy.isAccepted()) event->accept();
}

namespace Sheets {

double maximumHeight(std::optional<double> visibleScreenHeight) {
    if (!visibleScreenHeight) return 820.0;
    return std::max(*visibleScreenHeight - 80.0, 300.0);
}

double maximumHeight(const QWidget* window) {
    QScreen* screen = window != nullptr ? window->screen() : nullptr;
    if (screen == nullptr) return maximumHeight(std::nullopt);
    return maximumHeight(static_cast<double>(screen->availableGeometry().height()));
}

bool isSheet(const QWidget* window) { return window != nullptr && window->property(isSheetKey).toBool(); }

SheetWindow* attachedSheet(const QWidget* window) {
    if (window == nullptr) return nullptr;
    auto sheet = window->property(attachedSheetKey).value<QPointer<QObject>>();
    return qobject_cast<SheetWindow*>(sheet.data());
}

bool canPresent(const QWidget* window) {
    if (window == nullptr || isSheet(window) || attachedSheet(window) != nullptr) return false;
    // A modal dialog of any kind already on this window counts as an attached sheet.
    const QList<QDialog*> dialogs = window->findChildren<QDialog*>(Qt::FindDirectChildrenOnly);
    for (const QDialog* dialog : dialogs) {
        if (dialog->isVisible() && dialog->windowModality() != Qt::NonModal) return false;
    }
    return true;
}

QWidget* parentWindowCandidate() {
    if (QWidget* active = QApplication::activeWindow()) return active;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (!window->isVisible() || isSheet(window)) continue;
        if (window->windowType() != Qt::Window) continue;
        return window;
    }
    return nullptr;
}

SheetWindow* present(QWidget* window, QWidget* content, std::function<void(int)> didEnd, std::optional<double> maximum,
                     double cornerRadius) {
    if (!canPresent(window)) {
        delete content;
        return nullptr;
    }
    auto* sheet = new SheetWindow(window, content, maximum.value_or(maximumHeight(window)), cornerRadius);
    window->setProperty(attachedSheetKey, QVariant::fromValue(QPointer<QObject>(sheet)));
    QPointer<QWidget> parent(window);
    QPointer<QWidget> scrim(new SheetScrim(window, sheet));
    scrim->show();
    QObject::connect(sheet, &QDialog::finished, sheet, [sheet, parent, scrim, didEnd = std::move(didEnd)](int code) {
        delete scrim.data();
        // The window is free again before the caller hears of the end.
        if (parent && attachedSheet(parent) == sheet) parent->setProperty(attachedSheetKey, QVariant());
        sheet->deleteLater();
        if (didEnd) didEnd(code);
    });
    sheet->fitToContent();
    sheet->open();
    return sheet;
}

void end(SheetWindow* sheet, int code) {
    if (sheet != nullptr) sheet->done(code);
}

}  // namespace Sheets

}  // namespace sorvel
