// The thin bar of the quit-and-clean choose page: what is cleaned now, what the apps the user lets quit add, and
// what stays because its apps are kept open (the hatched part), in proportion. QuitCleanHatch is the stripe pattern
// of the kept part, also the legend's swatch.
#pragma once

#include "SorvelApp/Toolkit/View.h"

#include <cstdint>
#include <vector>

class QPainter;
class QVariantAnimation;

namespace sorvel {

class QuitCleanHatch : public View {
    Q_OBJECT

public:
    explicit QuitCleanHatch(QWidget* parent = nullptr) : View(parent) {}

    // Where the stripes start, for a frame of that size: every 6 points from −h while below w.
    static std::vector<double> lineStarts(double width, double height);
    // Fills the rectangle and strokes its stripes, clipped to it.
    static void draw(QPainter& painter, const QRectF& rect, ColorScheme scheme);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class QuitCleanBar : public View {
    Q_OBJECT

public:
    static constexpr double height = 10;
    static constexpr double separatorWidth = 2;

    struct Segments {
        double ready = 0;
        double quitting = 0;
        double kept = 0;
        bool quittingSeparator = false;
        bool keptSeparator = false;
        bool operator==(const Segments&) const = default;
    };
    static Segments segments(std::int64_t ready, std::int64_t quitting, std::int64_t kept, double width);

    QuitCleanBar(std::int64_t ready, std::int64_t quitting, std::int64_t kept, bool reduceMotion,
                 QWidget* parent = nullptr);

    // A new quitting count slides the boundaries over 0.35 s, at once under reduced motion.
    void setCounts(std::int64_t ready, std::int64_t quitting, std::int64_t kept);
    double shownQuitting() const { return shownQuitting_; }

    QSize sizeHint() const override { return QSize(320, static_cast<int>(height)); }
    QSize minimumSizeHint() const override { return QSize(40, static_cast<int>(height)); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int64_t ready_;
    std::int64_t quitting_;
    std::int64_t kept_;
    double shownQuitting_;
    bool reduceMotion_;
    QVariantAnimation* animation_ = nullptr;
};

}  // namespace sorvel
