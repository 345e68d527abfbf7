// A labelled pop-up picker of the Files toolbar.
#pragma once

class QComboBox;
class QString;
class QWidget;

namespace sorvel {

// The label beside the picker: the picker's width when there is room, narrower (never under its label's text)
// when the window is, so neighbours never overlap.
QWidget* labelledPicker(const QString& label, QComboBox* picker, int width);

}  // namespace sorvel
