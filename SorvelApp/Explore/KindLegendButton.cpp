/*
 * Makes a legend entry whose look is settled at construction: swatch and title form the face
 * handed to PlainButton, and the highlight sets both the title's weight and the checked state.
 * Nothing here restyles the title later, so showing another highlight takes a new button.
 */
#include "SorvelApp/Explore/KindLegendButton.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/DesignSystem/Text.h"

#include <QtGui/QPainter>

namespace sorvel {

namespace {

class LegendSwatch : public QWidget {
public:
    explicit LegendSwatch(QColor color) : color_(color) { setFixedSize(10, 10); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_);
        painter.drawRoundedRect(QRectF(rect()), 3, 3);
    }

private:
    QColor color_;
};

QColor categoryColor(KindCategory category) {
    const ColorRGB8 rgb = color(category);
    return QColor(rgb.red, rgb.green, rgb.blue);
}

}  // namespace

// The title is created inside the base class's argument, so title_ has to be looked up in the face
// afterwards. That relies on the face holding a single Text.
KindLegendButton::KindLegendButton(KindCategory category, bool highlighted, QWidget* parent)
    : PlainButton(HStack(Qt::AlignVCenter, 5,
                         {new LegendSwatch(categoryColor(category)),
                          new Text(qs(sorvel::title(category)),
                                   {.size = 11,
                                    .weight = highlighted ? FontWeight::semibold : FontWeight::regular,
                                    .color = SorvelPalette::ink,
                                    // Eight entries may not fit the strip: a name is cut with an ellipsis.
                                    .truncates = true})}),
                  parent),
      category_(category),
      title_(face()->findChild<Text*>()) {
    // Has to come first: Qt ignores setChecked(true) on a button that is not checkable.
    setCheckable(true);
    setChecked(highlighted);
    // Qualified because the member title() hides the free function.
    setAccessibleName(qs(sorvel::title(category)));
}

QColor KindLegendButton::swatchColor() const { return categoryColor(category_); }

}  // namespace sorvel
