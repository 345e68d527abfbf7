// The Duplicates screen's own look: the card surface, the chip and choice buttons, the mascots' slow float,
// the rings behind the searching mascot and the check mark of the results. Each follows the appearance and,
// where it moves, rests still under reduced motion.
#pragma once

#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/DynamicColor.h"
#include "SorvelApp/Toolkit/PressableButton.h"
#include "SorvelApp/Toolkit/View.h"

#include <QtCore/QBasicTimer>

class QPainter;
class QVariantAnimation;

namespace sorvel {

class Text;

namespace DuplicateCardSurface {
// A card-coloured rounded rectangle with a hard 1-point line under its bottom edge.
void paint(QPainter& painter, const QRectF& bounds, double radius, ColorScheme scheme);
}  // namespace DuplicateCardSurface

// A stack drawn on the card surface.
class DuplicateCard : public Box {
    Q_OBJECT

public:
    DuplicateCard(Axis axis, Qt::Alignment alignment, double spacing, double radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
};

// A capsule chip: the mode switch (plain) and the type filters.
class DuplicateChip : public PressableButton {
    Q_OBJECT

public:
    DuplicateChip(const QString& title, bool plain, QWidget* parent = nullptr);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Only the owner's choice moves the selection; a press never does.
    void nextCheckState() override {}

private:
    bool plain_;
    bool selected_ = false;
};

// A large choice card of the start card: a symbol square, a title and a detail.
class DuplicateChoiceButton : public PressableButton {
    Q_OBJECT

public:
    DuplicateChoiceButton(bool recommended, const QString& symbol, DynamicColor squareFill, const QString& title,
                          const QString& detail, QWidget* parent = nullptr);
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool lifted() const;
    double titleHeight(double width) const;
    QRectF textBounds(const QRectF& card) const;

    bool recommended_;
    QString symbol_;
    DynamicColor squareFill_;
    QString detail_;
};

// Holds its content and lets it rise 7 points and sink back, forever, while it is shown.
class DuplicateFloat : public View {
    Q_OBJECT

public:
    explicit DuplicateFloat(QWidget* content, QWidget* parent = nullptr);
    double offset() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void environmentChanged() override;

private:
    void place();

    QWidget* content_;
    QVariantAnimation* motion_;
};

// Three rings that grow and fade behind the searching mascot; one still ring when inactive or under reduced motion.
class DuplicateRipples : public View {
    Q_OBJECT

public:
    explicit DuplicateRipples(QWidget* parent = nullptr);
    void setActive(bool active);
    bool isMoving() const;
    // Scale and opacity of ring `index` at `seconds` since 1 January 2001.
    static std::pair<double, double> ring(int index, double seconds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void environmentChanged() override;

private:
    void schedule();

    bool active_ = false;
    QBasicTimer frames_;
};

// The results' green check mark, springing in when it first shows.
class DuplicateDoneMark : public View {
    Q_OBJECT

public:
    explicit DuplicateDoneMark(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(44, 44); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QVariantAnimation* spring_;
    double shown_ = 1;
};

}  // namespace sorvel
