/*
 * Builds stacks of widgets in a line or on top of each other, and paints a shaped background and
 * border behind them. Each Box has one layout, a grid for overlays or a StackLayout for the two
 * line directions, and its methods branch on which of the two pointers is set. A child is normally
 * added with an alignment derived from its size policy, so that growing children fill their place
 * and others keep their own size. The free functions at the end create boxes and fill them, and
 * the builder methods return the box so that calls can be chained.
 */
#include "SorvelApp/Toolkit/Box.h"

#include <QtCore/QtMath>
#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGridLayout>

#include <algorithm>

namespace sorvel {

namespace {

// A box layout whose height for a width never assumes more width than its widget may take.
class StackLayout : public QBoxLayout {
public:
    StackLayout(Direction direction, QWidget* parent) : QBoxLayout(direction, parent) {}

    // A capped stack lays out at its cap, however wide it is offered. The width here still includes the
    // layout's own margins (QBoxLayout takes them off), so only the widget's margins come off the cap.
    int heightForWidth(int width) const override {
        // QBoxLayout measures its items only when asked whether any wraps; its height for a width needs them.
        if (!QBoxLayout::hasHeightForWidth()) return -1;
        // QWIDGETSIZE_MAX is Qt's value for no cap. With a cap of 300 and widget margins of 10 on
        // both sides, an offer of 500 is measured at 280.
        if (const QWidget* widget = parentWidget(); widget != nullptr && widget->maximumWidth() < QWIDGETSIZE_MAX) {
            const QMargins margins = widget->contentsMargins();
            width = std::min(width, widget->maximumWidth() - margins.left() - margins.right());
        }
        return QBoxLayout::heightForWidth(width);
    }

    // Asked of the items alone: QBoxLayout measures every item below it to answer, which made building a page
    // (each part added asks it of the part) cost a measuring pass per level.
    bool hasHeightForWidth() const override {
        for (int index = 0; index < count(); ++index) {
            if (itemAt(index)->hasHeightForWidth()) return true;
        }
        return false;
    }

    void addBleeding(QWidget* child, QMargins bleed, Qt::Alignment alignment);
};

// A widget item whose widget reaches `bleed` past the place the layout gives it.
class BleedingItem : public QWidgetItem {
public:
    BleedingItem(QWidget* widget, QMargins bleed, Qt::Alignment alignment)
        : QWidgetItem(widget), whole_(widget), bleed_(bleed) {
        // Both items stand for the same widget and need the alignment: this one answers the layout
        // with reduced sizes, whole_ places the widget by its full ones.
        setAlignment(alignment);
        whole_.setAlignment(alignment);
    }

    QSize sizeHint() const override { return shrunk(QWidgetItem::sizeHint()); }
    QSize minimumSize() const override { return shrunk(QWidgetItem::minimumSize()); }
    QSize maximumSize() const override { return shrunk(QWidgetItem::maximumSize()); }
    int heightForWidth(int width) const override {
        // The widget is measured at the width it will really have: a place of 200 with 16 of bleed
        // on both sides is measured at 232. A negative height means there is none for a width and
        // is passed on unchanged.
        const int height = QWidgetItem::heightForWidth(width + bleed_.left() + bleed_.right());
        return height < 0 ? height : std::max(0, height - bleed_.top() - bleed_.bottom());
    }
    // Aligned by the widget's own sizes: this item's are smaller by the bleed.
    void setGeometry(const QRect& rect) override { whole_.setGeometry(rect.marginsAdded(bleed_)); }
    // Takes the bleed off again, so the layout sees the place it assigned and not the larger
    // widget.
    QRect geometry() const override { return QWidgetItem::geometry().marginsRemoved(bleed_); }

private:
    QSize shrunk(QSize size) const {
        const auto less = [](int length, int by) {
            // An unlimited maximum has to stay unlimited; subtracting from it would turn it into a
            // real cap.
            return length >= QWIDGETSIZE_MAX ? length : std::max(0, length - by);
        };
        return {less(size.width(), bleed_.left() + bleed_.right()),
                less(size.height(), bleed_.top() + bleed_.bottom())};
    }

    QWidgetItem whole_;
    QMargins bleed_;
};

void StackLayout::addBleeding(QWidget* child, QMargins bleed, Qt::Alignment alignment) {
    // addItem does not give the widget a parent as addWidget does, so that is done first.
    addChildWidget(child);
    addItem(new BleedingItem(child, bleed, alignment));
}

}  // namespace

Box::Box(Axis axis, Qt::Alignment alignment, double spacing, QWidget* parent)
    : View(parent), axis_(axis), alignment_(alignment) {
    if (axis == Axis::overlay) {
        grid_ = new QGridLayout(this);
        grid_->setSpacing(0);
        grid_->setContentsMargins(0, 0, 0, 0);
    } else {
        box_ = new StackLayout(axis == Axis::vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this);
        box_->setSpacing(qRound(spacing));
        box_->setContentsMargins(0, 0, 0, 0);
    }
}

void Box::removeAll() {
    QLayout* layout = stackLayout();
    // A taken item belongs to the caller and does not own its widget, so both are disposed of
    // here. The widget is hidden at once because deleteLater waits for the event loop, and until
    // then it would still show. Spacers have no widget.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

QLayout* Box::stackLayout() const {
    if (grid_ != nullptr) return grid_;
    return box_;
}

// An empty alignment lets the layout stretch the child over its whole place, while a set one holds
// it to its preferred size. Line stacks align only across their axis, since the layout itself
// shares out the length along it. In a vertical stack, a wrapping child with a capped width keeps
// its alignment, as it may not be able to fill the width.
Qt::Alignment Box::childAlignment(const QWidget* child) const {
    const QSizePolicy policy = child->sizePolicy();
    switch (axis_) {
    case Axis::vertical:
        // Wrapping content takes the width offered, as its height depends on it.
        if ((policy.horizontalPolicy() & QSizePolicy::ExpandFlag) ||
            (child->hasHeightForWidth() && child->maximumWidth() >= QWIDGETSIZE_MAX)) {
            return {};
        }
        return alignment_ & Qt::AlignHorizontal_Mask;
    case Axis::horizontal:
        if (policy.verticalPolicy() & QSizePolicy::ExpandFlag) return {};
        return alignment_ & Qt::AlignVertical_Mask;
    case Axis::overlay: {
        // Each direction is decided alone: a centred child that expands only horizontally keeps
        // just its vertical centring.
        Qt::Alignment result = alignment_;
        if (policy.horizontalPolicy() & QSizePolicy::ExpandFlag) result &= ~Qt::AlignHorizontal_Mask;
        if (policy.verticalPolicy() & QSizePolicy::ExpandFlag) result &= ~Qt::AlignVertical_Mask;
        return result;
    }
    }
    return {};
}

Box* Box::add(QWidget* child) {
    if (child == nullptr) return this;
    return add(child, childAlignment(child));
}

Box* Box::add(QWidget* child, Qt::Alignment alignment) {
    if (child == nullptr) return this;
    if (grid_ != nullptr) {
        // Overlay children share one cell, so the largest sets the size; raising each new one puts
        // later children on top.
        grid_->addWidget(child, 0, 0, alignment);
        child->raise();
    } else {
        box_->addWidget(child, 0, alignment);
    }
    return this;
}

Box* Box::addBleeding(QWidget* child, Edges bleed) {
    // Bleed applies to line stacks only; an overlay adds the child plainly, and add ignores null.
    if (child == nullptr || box_ == nullptr) return add(child);
    // Margins are left and right, edges leading and trailing. From right to left, a leading bleed
    // of 16 becomes the right margin.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int leading = qRound(bleed.leading), trailing = qRound(bleed.trailing);
    // The cast holds because the constructor creates box_ only as a StackLayout.
    static_cast<StackLayout*>(box_)->addBleeding(
        child, QMargins(rtl ? trailing : leading, qRound(bleed.top), rtl ? leading : trailing, qRound(bleed.bottom)),
        childAlignment(child));
    return this;
}

Box* Box::add(const StackChild& child) {
    // A spacer takes precedence over the widget.
    if (child.spacer) return addSpacer(child.spacer->minLength);
    return add(child.widget);
}

// The spacer starts at minLength and grows along the axis, while addSpace inserts a fixed length.
// In an overlay neither does anything.
Box* Box::addSpacer(double minLength) {
    if (box_ == nullptr) return this;
    const int length = qRound(minLength);
    if (axis_ == Axis::vertical) {
        box_->addItem(new QSpacerItem(0, length, QSizePolicy::Minimum, QSizePolicy::Expanding));
    } else {
        box_->addItem(new QSpacerItem(length, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    }
    return this;
}

Box* Box::addSpace(double length) {
    if (box_ != nullptr) box_->addSpacing(qRound(length));
    return this;
}

Box* Box::padding(Edges edges) {
    // Replaces any earlier padding instead of adding to it.
    padding_ = edges;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int leading = qRound(edges.leading), trailing = qRound(edges.trailing);
    stackLayout()->setContentsMargins(rtl ? trailing : leading, qRound(edges.top), rtl ? leading : trailing,
                                      qRound(edges.bottom));
    return this;
}

Box* Box::background(DynamicColor color, Shape shape) {
    background_ = color;
    shape_ = shape;
    // Colours and shape do not affect the size, so a repaint is enough and no new layout is
    // needed.
    update();
    return this;
}

Box* Box::border(DynamicColor color, double lineWidth) {
    border_ = color;
    borderWidth_ = lineWidth;
    update();
    return this;
}

Box* Box::shape(Shape shape) {
    shape_ = shape;
    update();
    return this;
}

Box* Box::clearBackground() {
    background_.reset();
    border_.reset();
    update();
    return this;
}

void Box::paintEvent(QPaintEvent*) {
    if (!background_ && !border_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The scheme is read and the colours resolved at each paint, so the box stores no fixed
    // colours. The border comes second so that the fill does not cover it.
    const ColorScheme scheme = colorScheme();
    const QRectF bounds = rect();
    if (background_) painter.fillPath(shape_.path(bounds), background_->resolve(scheme));
    if (border_) {
        QPen pen(border_->resolve(scheme), borderWidth_);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape_.strokeBorderPath(bounds, borderWidth_));
    }
}

namespace {
Box* build(Box* box, std::initializer_list<StackChild> children) {
    // List order is layout order; in an overlay the last child ends up on top.
    for (const StackChild& child : children) box->add(child);
    return box;
}
}  // namespace

Box* VStack(Qt::Alignment alignment, double spacing, std::initializer_list<StackChild> children) {
    return build(new Box(Box::Axis::vertical, alignment, spacing), children);
}

Box* HStack(Qt::Alignment alignment, double spacing, std::initializer_list<StackChild> children) {
    return build(new Box(Box::Axis::horizontal, alignment, spacing), children);
}

Box* ZStack(Qt::Alignment alignment, std::initializer_list<StackChild> children) {
    return build(new Box(Box::Axis::overlay, alignment, 0), children);
}

// The child must not be null: add would skip it, but its size policy is read afterwards.
Box* padded(QWidget* child, Edges edges) {
    Box* box = new Box(Box::Axis::vertical, {}, 0);
    box->add(child)->padding(edges);
    // The padded box grows the way its content does.
    box->setSizePolicy(child->sizePolicy());
    return box;
}

}  // namespace sorvel
