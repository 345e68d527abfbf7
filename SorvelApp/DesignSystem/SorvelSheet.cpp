#include "SorvelApp/DesignSystem/SorvelSheet.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/DesignSystem/Text.h"

namespace sorvel {

SorvelSheet::SorvelSheet(double width, std::initializer_list<StackChild> content, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 16, parent), width_(width) {
    for (const StackChild& child : content) add(child);
    padding(Edges::symmetric(28, 24));
    background(SorvelPalette::card);
    applyFrame(this, Frame{.width = width});
}

SorvelSheetPanel::SorvelSheetPanel(std::initializer_list<StackChild> content, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 10, parent) {
    for (const StackChild& child : content) add(child);
    padding(Edges::symmetric(16, 14));
    background(SorvelPalette::fill, Shape::rounded(16));
    fillWidth(this);
}

SorvelSheetTitle::SorvelSheetTitle(const QString& title, const std::optional<QString>& detail, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 4, parent) {
    title_ = new Text(title, {.size = 21, .weight = FontWeight::bold, .tracking = -0.2, .wraps = true});
    Accessibility::setHeader(title_);
    add(title_);
    if (detail) {
        detail_ = new Text(*detail, {.size = 13,
                                     .weight = FontWeight::regular,
                                     .color = SorvelPalette::inkMuted,
                                     .wraps = true,
                                     .lineSpacing = 2});
        add(detail_);
    }
    fillWidth(this);
}

}  // namespace sorvel
