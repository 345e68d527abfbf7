// The panel's pill button: filled violet when primary, a card capsule with a hairline otherwise; full width and
// 34 points high, or compact (26 points, fitting its label).
#pragma once

#include "SorvelApp/Toolkit/PressableButton.h"

namespace sorvel {

class MenuBarButton : public PressableButton {
    Q_OBJECT

public:
    MenuBarButton(const QString& title, bool primary, bool compact, QWidget* parent = nullptr);

    bool isPrimary() const { return primary_; }
    bool isCompact() const { return compact_; }
    QColor fillColor() const;
    QColor labelColor() const;
    double drawnOpacity() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool primary_;
    bool compact_;
};

}  // namespace sorvel
