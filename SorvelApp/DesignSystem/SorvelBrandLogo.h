// The product's logo: the wordmark or the mark from the bundle's Brand images, on a white plate
// where the wordmark needs one to stay readable, with drawn stand-ins when an image is missing.
#pragma once

#include "SorvelApp/Toolkit/View.h"

#include <QtGui/QImage>

#include <optional>

namespace sorvel {

enum class SorvelBrandLogoStyle { wordmark, mark };
enum class SorvelBrandContrast { automatic, light };

class SorvelBrandLogo : public View {
    Q_OBJECT

public:
    SorvelBrandLogo(SorvelBrandLogoStyle style, SorvelBrandContrast contrast, bool accessibilityLabel,
                    QWidget* parent = nullptr);

    static bool isPlated(SorvelBrandLogoStyle style, SorvelBrandContrast contrast, ColorScheme scheme);
    // White at 0.92 in the dark scheme, 0.96 in the light one.
    static double plateOpacity(ColorScheme scheme);
    static QString resourceName(SorvelBrandLogoStyle style);

    bool isPlated() const;
    // The image drawn; none when the stand-in is drawn instead.
    std::optional<QImage> picture() const;
    QColor fallbackTextColor() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SorvelBrandLogoStyle style_;
    // The picture read for a pixel ratio from a resource folder: the file is read once, not at every paint.
    struct Picture {
        double ratio;
        QString root;
        std::optional<QImage> image;
    };
    mutable std::optional<Picture> picture_;
    SorvelBrandContrast contrast_;
};

}  // namespace sorvel
