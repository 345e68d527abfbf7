// The logo's vector sources: the mark (a paw print of rounded tiles on a violet squircle) and the
// wordmark (the mark beside the name set in Inter), as SVG text.
#pragma once

#include <QtCore/QByteArray>

namespace sorvel::BrandArtwork {

// A 64 × 64 unit drawing.
QByteArray markSvg();
// A drawing 40 units high; nameAdvance is the width Inter Bold at 25 units gives "Sorvel".
QByteArray wordmarkSvg(double nameAdvance);

}  // namespace sorvel::BrandArtwork
