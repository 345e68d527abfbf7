/*
 * Wraps a widget in a button without margins, so that the button takes its size from the face and
 * paints only an optional fill behind it.
 */
#include "SorvelApp/Toolkit/PlainButton.h"

#include "SorvelApp/Toolkit/Environment.h"

#include <QtGui/QPainter>
#include <QtWidgets/QVBoxLayout>

namespace sorvel {

PlainButton::PlainButton(QWidget* face, QWidget* parent) : QAbstractButton(parent), face_(face) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the face a child of the button, which then deletes it.
    layout->addWidget(face);
    // Clicks anywhere on the face are the button's.
    face->setAttribute(Qt::WA_TransparentForMouseEvents);
    setCursor(Qt::PointingHandCursor);
}

void PlainButton::setHighlightColor(std::optional<DynamicColor> color) {
    highlight_ = color;
    update();
}

QSize PlainButton::sizeHint() const { return layout()->sizeHint(); }

QSize PlainButton::minimumSizeHint() const { return layout()->minimumSize(); }

void PlainButton::paintEvent(QPaintEvent*) {
    if (!highlight_) return;
    QPainter painter(this);
    // Resolved at each paint, so a repaint after the colour scheme changes picks the matching
    // colour.
    painter.fillRect(rect(), highlight_->resolve(Environment::of(this).colorScheme));
}

}  // namespace sorvel
