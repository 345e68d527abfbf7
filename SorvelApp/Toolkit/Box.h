// The one container of the toolkit: a vertical, horizontal or overlaid stack with spacing and
// alignment, padding, a background and a border in a shape. VStack, HStack and ZStack build one.
#pragma once

#include "SorvelApp/Toolkit/DynamicColor.h"
#include "SorvelApp/Toolkit/Shape.h"
#include "SorvelApp/Toolkit/View.h"

#include <initializer_list>
#include <optional>

class QBoxLayout;
class QGridLayout;
class QLayout;

namespace sorvel {

struct Edges {
    double top = 0;
    double leading = 0;
    double bottom = 0;
    double trailing = 0;

    static constexpr Edges all(double value) { return {value, value, value, value}; }
    static constexpr Edges symmetric(double horizontal, double vertical) {
        return {vertical, horizontal, vertical, horizontal};
    }
    bool operator==(const Edges&) const = default;
};

// A flexible space in a stack; it takes at least minLength along the stack's axis.
struct Spacer {
    double minLength = 0;
};

// One entry of a stack: a widget (nullptr entries are left out, so conditional children read
// naturally) or a spacer.
struct StackChild {
    StackChild(QWidget* w) : widget(w) {}
    StackChild(Spacer s) : spacer(s) {}
    QWidget* widget = nullptr;
    std::optional<Spacer> spacer = std::nullopt;
};

class Box : public View {
    Q_OBJECT

public:
    enum class Axis { vertical, horizontal, overlay };

    // alignment: across the axis for stacks (Qt::AlignLeft = leading), both ways for overlays.
    Box(Axis axis, Qt::Alignment alignment, double spacing, QWidget* parent = nullptr);

    Axis axis() const { return axis_; }

    // A child that takes all the room across the axis (a flexible frame), and in a vertical stack
    // one of unbounded width whose height depends on it (wrapping text), is not aligned: it spans
    // the stack.
    Box* add(QWidget* child);
    Box* add(QWidget* child, Qt::Alignment alignment);
    Box* add(const StackChild& child);
    // A child that draws past its edges (a shadow) is placed as if it were `bleed` smaller on each side: its
    // widget takes that room too, so the drawing is not cut there, and it pads its content by as much.
    Box* addBleeding(QWidget* child, Edges bleed);
    Box* addSpacer(double minLength = 0);
    // A fixed gap along the axis, on top of the spacing.
    Box* addSpace(double length);

    Box* padding(Edges edges);
    Box* padding(double all) { return padding(Edges::all(all)); }
    Box* background(DynamicColor color, Shape shape = Shape::rectangle());
    Box* border(DynamicColor color, double lineWidth = 1.0);
    // The shape borders use (and backgrounds when given none).
    Box* shape(Shape shape);
    // Lays the same content out without its own background (for reuse by components).
    Box* clearBackground();
    // Empties the stack; the old children go once the event that asked for the change is over.
    void removeAll();

    Edges paddingEdges() const { return padding_; }
    std::optional<DynamicColor> backgroundColor() const { return background_; }
    std::optional<DynamicColor> borderColor() const { return border_; }
    Shape backgroundShape() const { return shape_; }
    QLayout* stackLayout() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Alignment childAlignment(const QWidget* child) const;

    Axis axis_;
    Qt::Alignment alignment_;
    QBoxLayout* box_ = nullptr;
    QGridLayout* grid_ = nullptr;
    Edges padding_;
    std::optional<DynamicColor> background_;
    std::optional<DynamicColor> border_;
    double borderWidth_ = 1.0;
    Shape shape_;
};

Box* VStack(Qt::Alignment alignment, double spacing, std::initializer_list<StackChild> children);
Box* HStack(Qt::Alignment alignment, double spacing, std::initializer_list<StackChild> children);
Box* ZStack(Qt::Alignment alignment, std::initializer_list<StackChild> children);
// The widget inside a box that pads it.
Box* padded(QWidget* child, Edges edges);

}  // namespace sorvel
