#include "BrandArtwork.h"

#include <QtCore/QString>

#include <cmath>

namespace sorvel::BrandArtwork {

namespace {

// The mark's shapes inside a 64-unit square, placed at (x, y) and scaled.
QString markShapes(double x, double y, double scale, const QString& id) {
    return QStringLiteral(R"svg(<g transform="translate(%1 %2) scale(%3)">
  <defs>
    <linearGradient id="%4-ground" x1="0" y1="0" x2="1" y2="1">
      <stop offset="0" stop-color="#8479F2"/>
      <stop offset="1" stop-color="#4C46BC"/>
    </linearGradient>
    <linearGradient id="%4-shine" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="#FFFFFF" stop-opacity="0.22"/>
      <stop offset="0.55" stop-color="#FFFFFF" stop-opacity="0"/>
    </linearGradient>
  </defs>
  <path d="M20 2 H44 C56 2 62 8 62 20 V44 C62 56 56 62 44 62 H20 C8 62 2 56 2 44 V20 C2 8 8 2 20 2 Z" fill="url(#%4-ground)"/>
  <path d="M20 2 H44 C56 2 62 8 62 20 V44 C62 56 56 62 44 62 H20 C8 62 2 56 2 44 V20 C2 8 8 2 20 2 Z" fill="url(#%4-shine)"/>
  <rect x="17" y="30" width="30" height="21" rx="8" fill="#FFFFFF" fill-opacity="0.97"/>
  <rect x="9.5" y="20" width="9" height="11.5" rx="4.2" fill="#FFFFFF" fill-opacity="0.97"/>
  <rect x="21" y="12.5" width="9.5" height="12.5" rx="4.4" fill="#FFFFFF" fill-opacity="0.97"/>
  <rect x="33.5" y="12.5" width="9.5" height="12.5" rx="4.4" fill="#FFFFFF" fill-opacity="0.97"/>
  <rect x="45.5" y="20" width="9" height="11.5" rx="4.2" fill="#F5A98D"/>
</g>)svg")
        .arg(x)
        .arg(y)
        .arg(scale)
        .arg(id);
}

}  // namespace

QByteArray markSvg() {
    return (QStringLiteral(R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64" width="64" height="64">
)svg") + markShapes(0, 0, 1, QStringLiteral("mark")) +
            QStringLiteral("\n</svg>\n"))
        .toUtf8();
}

QByteArray wordmarkSvg(double nameAdvance) {
    const double dotX = 42 + nameAdvance + 4.5;
    const double width = std::ceil(dotX + 3 + 3);
    return (QStringLiteral(R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 %1 40" width="%1" height="40">
)svg")
                .arg(width) +
            markShapes(2, 4, 0.5, QStringLiteral("wordmark")) +
            QStringLiteral(R"svg(
<text x="42" y="29" font-family="Inter" font-size="25" font-weight="700" fill="#302E45">Sorvel</text>
<circle cx="%1" cy="26.5" r="3" fill="#F28D67"/>
</svg>
)svg")
                .arg(dotX))
        .toUtf8();
}

}  // namespace sorvel::BrandArtwork
