#include "SorvelApp/Explore/LabelledPicker.h"

#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Box.h"

#include <QtWidgets/QComboBox>

namespace sorvel {

QWidget* labelledPicker(const QString& label, QComboBox* picker, int width) {
    // `width` wide, and wider when its widest choice needs more at the window's text size: never cut.
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    picker->setMinimumWidth(width);
    picker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    picker->setAccessibleName(label);
    auto* title = new Text(label, TextStyle{.size = 12});
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* row = HStack(Qt::AlignVCenter, 6, {title, picker});
    row->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return row;
}

}  // namespace sorvel
