// The numbered dot of a multi-step flow: a lavender ring to come, a violet-tinted disc (or a spinner)
// now, a green disc with a check mark when done, an amber clock while waiting.
#pragma once

#include "SorvelApp/Toolkit/View.h"

#include <QtCore/QPointer>

#include <optional>

class QAbstractAnimation;

namespace sorvel {

class SorvelSpinner;

enum class SorvelStepState { todo, now, done, wait };

class SorvelStepDot : public View {
    Q_OBJECT
    // The entrance a parent may play when it inserts the dot: 0 (small, clear) to 1.
    Q_PROPERTY(double appearance READ appearance WRITE setAppearance)

public:
    SorvelStepDot(SorvelStepState state, std::optional<int> number = std::nullopt, bool spinning = false,
                  QWidget* parent = nullptr);

    SorvelStepState state() const { return state_; }
    void setState(SorvelStepState state);
    SorvelSpinner* spinner() const { return spinner_; }
    bool showsSpinner() const;
    // The text at the centre ("" when none).
    QString centreText() const;

    double appearance() const { return appearance_; }
    void setAppearance(double value);
    // Scales up from 0.4 while fading in; at once under reduced motion.
    void playInsertion();

    QSize sizeHint() const override { return QSize(22, 22); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateSpinner();

    SorvelStepState state_;
    std::optional<int> number_;
    bool spinning_;
    SorvelSpinner* spinner_;
    double appearance_ = 1.0;
};

}  // namespace sorvel
