#include "SorvelApp/Toolkit/FadeCover.h"

#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/Environment.h"

#include <QtCore/QAbstractAnimation>
#include <QtCore/QEvent>
#include <QtGui/QPainter>

namespace sorvel {

FadeCover::FadeCover(QWidget* page, DynamicColor color) : QWidget(page), color_(color) {
    setObjectName(QStringLiteral("fade-cover"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    Accessibility::setHidden(this);
    setGeometry(page->rect());
    page->installEventFilter(this);
    raise();
    show();
}

void FadeCover::fadeIn(QWidget* page, DynamicColor color, const Animation& animation, bool reduceMotion) {
    if (reduceMotion) return;
    for (auto* old : page->findChildren<FadeCover*>(QString(), Qt::FindDirectChildrenOnly)) delete old;
    auto* cover = new FadeCover(page, color);
    QAbstractAnimation* run = animateProperty(cover, "coverage", 1.0, 0.0, animation, false);
    if (run == nullptr) {
        delete cover;
        return;
    }
    QObject::connect(run, &QAbstractAnimation::finished, cover, &QObject::deleteLater);
}

void FadeCover::setCoverage(double coverage) {
    coverage_ = coverage;
    update();
}

bool FadeCover::eventFilter(QObject* watched, QEvent* event) {
    // Above whatever the page shows or adds meanwhile, and as large as the page.
    if (watched == parent()) {
        if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        if (event->type() == QEvent::ChildAdded) raise();
    }
    return QWidget::eventFilter(watched, event);
}

void FadeCover::paintEvent(QPaintEvent*) {
    if (coverage_ <= 0) return;
    QColor color = color_.resolve(Environment::of(this).colorScheme);
    color.setAlphaF(color.alphaF() * coverage_);
    QPainter(this).fillRect(rect(), color);
}

}  // namespace sorvel
