/*
 * Writes a tab-separated text picture of the visible widgets to a file, over and over. install()
 * starts a timer; each tick calls snapshot(), which sends the top-level windows through
 * describe(), and that walks down the children and has line() format each entry.
 */
#include "SorvelApp/Frame/WidgetProbe.h"

#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QTimer>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

namespace sorvel::WidgetProbe {

namespace {

// The accessible name wins over the visible text. An empty result keeps a widget out of the
// snapshot unless it is a window.
QString nameOf(const QWidget* widget) {
    if (!widget->accessibleName().isEmpty()) return widget->accessibleName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    return {};
}

void line(QString& out, const char* kind, QString name, const QRect& rect) {
    // Tabs part the fields and newlines the entries, so either one inside a name would split its
    // line.
    name.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    out += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\n")
               .arg(QLatin1String(kind), name)
               .arg(rect.x())
               .arg(rect.y())
               .arg(rect.width())
               .arg(rect.height());
}

void describe(QString& out, const QWidget* widget) {
    // Children of a hidden widget are not visible either, so the walk can stop here.
    if (!widget->isVisible()) return;
    const QString name = nameOf(widget);
    const QRect rect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    if (widget->isWindow())
        line(out, qPrintable(QStringLiteral("window:") + QLatin1String(widget->metaObject()->className())),
             widget->windowTitle(), rect);
    else if (!name.isEmpty())
        line(out, widget->metaObject()->className(), name, rect);
    // Menu items are actions, not child widgets, so the walk below would miss them. Their
    // rectangles are relative to the menu and are mapped to the screen.
    if (const auto* menu = qobject_cast<const QMenu*>(widget)) {
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->isVisible())
                line(out, "QAction", action->text(),
                     QRect(menu->mapToGlobal(menu->actionGeometry(action).topLeft()),
                           menu->actionGeometry(action).size()));
    }
    // Child windows are skipped because topLevelWidgets() already hands them to snapshot(); they
    // would be listed twice.
    for (const QObject* child : widget->children())
        if (const auto* childWidget = qobject_cast<const QWidget*>(child); childWidget && !childWidget->isWindow())
            describe(out, childWidget);
}

}  // namespace

QString snapshot() {
    QString out;
    for (const QWidget* window : QApplication::topLevelWidgets()) describe(out, window);
    return out;
}

void install(QObject* application, const QString& path) {
    auto* timer = new QTimer(application);
    QObject::connect(timer, &QTimer::timeout, application, [path] {
        // QSaveFile replaces the target only at commit(), so a reader does not meet a half-written
        // snapshot. If opening fails, the next tick tries again.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return;
        file.write(snapshot().toUtf8());
        file.commit();
    });
    timer->start(150);
}

}  // namespace sorvel::WidgetProbe
