// A small violet label on a violet-tinted capsule.
#pragma once

#include "SorvelApp/Toolkit/Box.h"

namespace sorvel {

class Text;

class SorvelPill : public Box {
    Q_OBJECT

public:
    explicit SorvelPill(const QString& text, QWidget* parent = nullptr);
    Text* text() const { return text_; }

private:
    Text* text_;
};

}  // namespace sorvel
