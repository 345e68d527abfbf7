// The footprint line at the top of the selected app's detail: the identified total, a capsule with one segment per
// component coloured by what it is, and the three-entry legend.
#pragma once

#include "SorvelApp/DesignSystem/SorvelSegmentedBar.h"
#include "SorvelApp/Toolkit/View.h"
#include "SorvelScanner/Uninstall/AppComponent.h"

#include <vector>

namespace sorvel {

class Text;

// The bar alone: segments three points apart, each as wide as its share of the total.
class FootprintBar : public SorvelSegmentedBar {
    Q_OBJECT

public:
    explicit FootprintBar(QWidget* parent = nullptr);
    void display(const std::vector<AppComponent>& components);
    QSize sizeHint() const override { return QSize(200, 12); }
};

class ApplicationFootprint : public View {
    Q_OBJECT

public:
    explicit ApplicationFootprint(QWidget* parent = nullptr);
    void display(const std::vector<AppComponent>& components, bool measuring);

    Text* value() const { return value_; }
    FootprintBar* bar() const { return bar_; }

private:
    Text* value_ = nullptr;
    FootprintBar* bar_ = nullptr;
};

}  // namespace sorvel
