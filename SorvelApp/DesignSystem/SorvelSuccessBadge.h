// The success badge: a disc with a check mark that springs up while a halo swells past it and
// fades; shown finished at once under reduced motion.
#pragma once

#include "SorvelApp/Toolkit/DynamicColor.h"
#include "SorvelApp/Toolkit/View.h"

#include <QtCore/QPointer>

class QAbstractAnimation;

namespace sorvel {

class SorvelSuccessBadge : public View {
    Q_OBJECT
    // 0 before, 1 after; the spring may carry it past 1 for a moment.
    Q_PROPERTY(double progress READ progress WRITE setProgress)

public:
    SorvelSuccessBadge(DynamicColor color, double size, QWidget* parent = nullptr);

    struct Layer {
        double scale;
        double opacity;
        bool operator==(const Layer&) const = default;
    };
    // The halo and the disc (the mark moves with the disc) at a progress.
    static Layer halo(double progress);
    static Layer disc(double progress);

    double progress() const { return progress_; }
    void setProgress(double value);
    bool isShown() const { return shown_; }
    double size() const { return size_; }
    DynamicColor color() const { return color_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    DynamicColor color_;
    double size_;
    double progress_ = 0;
    bool shown_ = false;
    QPointer<QAbstractAnimation> running_;
};

}  // namespace sorvel
