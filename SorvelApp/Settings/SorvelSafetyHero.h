// The violet banner atop the Scan & safety tab: a shield on its tile and the two lines saying the protections
// are built in.
#pragma once

#include "SorvelApp/Toolkit/Box.h"

namespace sorvel {

class SorvelSafetyHero : public Box {
    Q_OBJECT

public:
    explicit SorvelSafetyHero(QWidget* parent = nullptr);
};

}  // namespace sorvel
