// One entry of the treemap's kind legend: a 10 by 10 swatch in the category's colour and its title in
// ink, semibold while the category is highlighted; clicking toggles the highlight.
#pragma once

#include "SorvelApp/Toolkit/PlainButton.h"
#include "file_kinds/KindCategory.h"

namespace sorvel {

class Text;

class KindLegendButton : public PlainButton {
    Q_OBJECT

public:
    KindLegendButton(KindCategory category, bool highlighted, QWidget* parent = nullptr);

    KindCategory category() const { return category_; }
    Text* title() const { return title_; }
    QColor swatchColor() const;

private:
    KindCategory category_;
    Text* title_;
};

}  // namespace sorvel
