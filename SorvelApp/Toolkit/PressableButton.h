// The base of the toolkit's drawn buttons: a press that can animate (ease-out, none under reduced
// motion), hover tracking, a capsule or rectangle hit area, and the environment handed down.
#pragma once

#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/Shape.h"

#include <QtCore/QPointer>
#include <QtWidgets/QAbstractButton>

#include <optional>

namespace sorvel {

class PressableButton : public QAbstractButton {
    Q_OBJECT
    // 0 released, 1 pressed; animated between the two.
    Q_PROPERTY(double pressProgress READ pressProgress WRITE setPressProgress)

public:
    explicit PressableButton(QWidget* parent = nullptr);

    EnvironmentValues environment() const { return Environment::of(this); }
    double pressProgress() const { return pressProgress_; }
    void setPressProgress(double value);
    bool isHovered() const { return hovered_; }
    // How a press animates; none: it changes at once.
    void setPressAnimation(std::optional<Animation> animation) { pressAnimation_ = animation; }
    // The shape whose inside takes clicks (the whole rectangle when none).
    void setHitShape(std::optional<Shape> shape) { hitShape_ = shape; }

protected:
    bool event(QEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    virtual void environmentChanged();

private:
    void pressChanged(bool pressed);

    double pressProgress_ = 0;
    bool hovered_ = false;
    std::optional<Animation> pressAnimation_;
    std::optional<Shape> hitShape_;
    QPointer<QAbstractAnimation> running_;
};

}  // namespace sorvel
