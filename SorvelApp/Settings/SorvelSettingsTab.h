// One tab of the settings window's tab bar (SorvelSettingsTabStyle): the symbol over the title, violet with a
// lavender fill when selected, a lighter fill under the pointer, the whole button a little faded while pressed.
#pragma once

#include "SorvelApp/Toolkit/PressableButton.h"

#include <string>

namespace sorvel {

class SymbolView;
class Text;

class SorvelSettingsTab : public PressableButton {
    Q_OBJECT

public:
    SorvelSettingsTab(const QString& title, const std::string& symbol, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    Text* title() const { return title_; }
    QColor labelColor() const;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void restyle();

    bool selected_ = false;
    SymbolView* symbol_;
    Text* title_;
};

}  // namespace sorvel
