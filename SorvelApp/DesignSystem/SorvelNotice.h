// An inline notice: a symbol and text that wraps on a rounded fill. The information tone is a violet symbol with
// muted text on the soft fill; the warning tone is amber on the amber tint, and names itself to assistive
// technologies by its text.
#pragma once

#include "SorvelApp/Toolkit/Box.h"

#include <string>

namespace sorvel {

class SymbolView;
class Text;

class SorvelNotice : public Box {
    Q_OBJECT

public:
    enum class Tone { information, warning };

    // An empty `icon` shows the text alone.
    SorvelNotice(const QString& text, std::string icon, Tone tone = Tone::information, QWidget* parent = nullptr);
    // An action beside a line or two of text, both centred on each other, the text in its own line spacing.
    void setAction(QWidget* action);
    Text* text() const { return text_; }
    SymbolView* icon() const { return icon_; }

private:
    SymbolView* icon_ = nullptr;
    Text* text_;
};

}  // namespace sorvel
