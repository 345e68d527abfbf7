// An inline notice: a violet symbol and muted text that wraps, on the soft fill.
#pragma once

#include "SorvelApp/Toolkit/Box.h"

#include <string>

namespace sorvel {

class SymbolView;
class Text;

class SorvelNotice : public Box {
    Q_OBJECT

public:
    SorvelNotice(const QString& text, std::string icon, QWidget* parent = nullptr);
    Text* text() const { return text_; }
    SymbolView* icon() const { return icon_; }

private:
    SymbolView* icon_;
    Text* text_;
};

}  // namespace sorvel
