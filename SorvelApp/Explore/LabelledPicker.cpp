#include "SorvelApp/Explore/LabelledPicker.h"

#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Box.h"

#include <QtWidgets/QComboBox>

#include <algorithm>

namespace sorvel {

QWidget* labelledPicker(const QString& label, QComboBox* picker, int width) {
    picker->setMaximumWidth(width);
    picker->setMinimumWidth(std::min(width, 110));
    picker->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    picker->setAccessibleName(label);
    auto* title = new Text(label, TextStyle{.size = 12});
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto* row = HStack(Qt::AlignVCenter, 6, {title, picker});
    row->setMaximumWidth(width + 6 + title->sizeHint().width());
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return row;
}

}  // namespace sorvel
