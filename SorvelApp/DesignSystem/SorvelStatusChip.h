// A coloured status label: an optional symbol and a short text on a tinted capsule, in one of five tones.
#pragma once

#include "SorvelApp/Toolkit/Box.h"

#include <optional>
#include <string>

namespace sorvel {

class SymbolView;
class Text;

class SorvelStatusChip : public Box {
    Q_OBJECT

public:
    // `problem`: something stopped part-way and waits for the person.
    enum class Tone { ready, attention, problem, violet, neutral };
    // `compact`: beneath a name in a dense list row. `heading`: 11-pt bold, over a group it names. `cell`: 10-pt on
    // 6-pt corners, in a column of list rows.
    enum class Size { regular, compact, heading, cell };

    SorvelStatusChip(const QString& text, Tone tone, std::optional<std::string> systemImage = std::nullopt,
                     Size size = Size::regular, QWidget* parent = nullptr);

    // Shows another status in place, for rows that are updated rather than rebuilt.
    void setStatus(const QString& text, Tone tone);
    // A second text after the first, in the regular weight: a figure and what it counts.
    void setDetail(const QString& detail);

    // The tone's text colour and background.
    static DynamicColor textColor(Tone tone);
    static DynamicColor backgroundColor(Tone tone);
    // A card in the tone: its soft wash (none for a tone without one) and its 1-point border.
    static std::optional<DynamicColor> washColor(Tone tone);
    static DynamicColor borderColor(Tone tone);

    Text* text() const { return text_; }
    Text* detail() const { return detail_; }
    SymbolView* symbol() const { return symbol_; }

private:
    Shape chipShape() const;

    Size size_;
    Text* text_;
    Text* detail_ = nullptr;
    SymbolView* symbol_ = nullptr;
};

}  // namespace sorvel
