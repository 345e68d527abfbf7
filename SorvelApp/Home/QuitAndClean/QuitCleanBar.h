// The thin bar of the quit-and-clean choose page: what is cleaned now, what the apps the user lets quit add, and
// what stays because its apps are kept open (the lavender hatch), in proportion.
#pragma once

#include "SorvelApp/DesignSystem/SorvelSegmentedBar.h"

#include <cstdint>
#include <vector>

class QVariantAnimation;

namespace sorvel {

class QuitCleanBar : public SorvelSegmentedBar {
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

private:
    // The three parts for a bar of that width.
    std::vector<Segment> layOut(double width) const;

    std::int64_t ready_;
    std::int64_t quitting_;
    std::int64_t kept_;
    double shownQuitting_;
    bool reduceMotion_;
    QVariantAnimation* animation_ = nullptr;
};

}  // namespace sorvel
