// Shows a share of its content's height, from the top, clipping the rest: animating the share opens and
// closes a disclosed section smoothly while the layout around it follows.
#pragma once

#include <QtWidgets/QWidget>

#include <functional>

namespace sorvel {

struct Animation;

class Reveal : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double share READ share WRITE setShare)

public:
    Reveal(QWidget* content, double share, QWidget* parent = nullptr);

    QWidget* content() const { return content_; }
    double share() const { return share_; }
    void setShare(double share);

    // Animates the share to `to`; `done` runs when it gets there (at once under reduced motion).
    void animateTo(double to, const Animation& animation, bool reduceMotion, std::function<void()> done = {});

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int contentHeight(int width) const;

    QWidget* content_;
    double share_;
};

}  // namespace sorvel
