// Helpers for the application's widget tests: waiting on the event loop, rendering widgets to
// images, sampling colours, the screenshot folder.
#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>
#include <QtWidgets/QWidget>

#include <functional>

namespace sorvel::test {

// Runs the event loop until the condition holds (true) or the deadline passes (false).
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

inline void processEvents() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The widget drawn at a pixel ratio (its background transparent where it draws nothing).
inline QImage render(QWidget* widget, double ratio = 2.0, QColor background = Qt::transparent) {
    if (QLayout* layout = widget->layout()) layout->activate();
    QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(background);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The colour at a point given in points of the widget.
inline QColor pixelAt(const QImage& image, double x, double y) {
    const double ratio = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
}

// Colours equal within a tolerance per channel (antialiasing, premultiplication).
inline bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// ${SORVEL_SOURCE_DIR}/build/screenshots/<area>, created on demand; empty without SORVEL_SOURCE_DIR.
inline QString screenshotFolder(const QString& area) {
    const QString source = qEnvironmentVariable("SORVEL_SOURCE_DIR");
    if (source.isEmpty()) return {};
    const QString folder = source + QStringLiteral("/build/screenshots/") + area;
    QDir().mkpath(folder);
    return folder;
}

// Keeps a photograph under build/screenshots/<area>/ for people to look at.
inline bool saveScreenshot(const QString& area, const QImage& image, const QString& name) {
    const QString folder = screenshotFolder(area);
    return folder.isEmpty() || image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace sorvel::test
