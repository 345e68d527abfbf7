#include "SorvelApp/Explore/LabelledPicker.h"

#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Box.h"

#include <QtWidgets/QComboBox>

namespace sorvel {

QWidget* labelledPicker(const QString& label, QComboBox* picker, int width) {
    // Never narrower than its widest choice at the window's text size (the stock picker's own minimum).
    picker->setMaximumWidth(width);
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
