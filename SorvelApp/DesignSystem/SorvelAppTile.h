// An application's tile: its icon stretched to a square, or its first letter in white on a colour
// picked from its name, optionally dimmed.
#pragma once

#include "SorvelApp/Toolkit/DynamicColor.h"
#include "SorvelApp/Toolkit/View.h"

#include <QtGui/QImage>

#include <array>
#include <cstdint>
#include <optional>

namespace sorvel {

class SorvelAppTile : public View {
    Q_OBJECT

public:
    SorvelAppTile(const QString& name, std::optional<QImage> icon, double size, bool dimmed = false,
                  QWidget* parent = nullptr);

    static constexpr std::array<Rgb, 6> fallbackColors{Rgb{0x5752C5}, Rgb{0xB4461F}, Rgb{0x377154},
                                                       Rgb{0x825514}, Rgb{0x3F6FB5}, Rgb{0x7A4BB0}};
    // Over the name's Unicode scalars as stored: h = h * 31 + scalar, modulo 2^32.
    static std::uint32_t nameHash(const QString& name);
    static Rgb fallbackColor(const QString& name);
    // The first user-perceived character, upper-cased; "?" for an empty name.
    static QString letter(const QString& name);

    double drawnOpacity() const { return dimmed_ ? 0.5 : 1.0; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    std::optional<QImage> icon_;
    double size_;
    bool dimmed_;
};

}  // namespace sorvel
