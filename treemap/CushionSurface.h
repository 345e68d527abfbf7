// The coefficients of one tile's cushion along x and y, built up by adding ridges level by level.
#pragma once

namespace sorvel {

struct CushionSurface {
    double s1x = 0;
    double s2x = 0;
    double s1y = 0;
    double s2y = 0;

    // A parabolic ridge of height r over [a, b]; an empty interval adds nothing.
    void addRidgeX(double a, double b, double r) { addRidge(s1x, s2x, a, b, r); }
    void addRidgeY(double a, double b, double r) { addRidge(s1y, s2y, a, b, r); }

    bool operator==(const CushionSurface&) const = default;

private:
    static void addRidge(double& s1, double& s2, double a, double b, double r) {
        const double extent = b - a;
        if (extent == 0) return;
        s1 += 4 * r * (a + b) / extent;
        s2 -= 4 * r / extent;
    }
};

}  // namespace sorvel
