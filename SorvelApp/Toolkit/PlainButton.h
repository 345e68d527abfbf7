// A borderless button whose face is any widget (a row, a symbol); its whole rectangle takes clicks.
#pragma once

#include "SorvelApp/Toolkit/DynamicColor.h"

#include <QtWidgets/QAbstractButton>

#include <optional>

namespace sorvel {

class PlainButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit PlainButton(QWidget* face, QWidget* parent = nullptr);

    QWidget* face() const { return face_; }
    // Drawn behind the face in the appearance it is painted in: none by default.
    void setHighlightColor(std::optional<DynamicColor> color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* face_;
    std::optional<DynamicColor> highlight_;
};

}  // namespace sorvel
