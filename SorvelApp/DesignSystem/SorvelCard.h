// The card that frames a group of content: full width, 23 points of padding, the card surface in a
// rounded rectangle with a faint line around it.
#pragma once

#include "SorvelApp/Toolkit/Box.h"

namespace sorvel {

class SorvelCard : public Box {
    Q_OBJECT

public:
    explicit SorvelCard(QWidget* content, QWidget* parent = nullptr);
    QWidget* content() const { return content_; }

private:
    QWidget* content_;
};

}  // namespace sorvel
