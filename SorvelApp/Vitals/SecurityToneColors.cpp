#include "SorvelApp/Vitals/SecurityToneColors.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"

namespace sorvel {

SecurityToneColors SecurityToneColors::of(SecurityOverviewPresenter::Tone tone) {
    using Tone = SecurityOverviewPresenter::Tone;
    switch (tone) {
    case Tone::good:
        return {DynamicColor{{0xF6FBF8}, {0x2A3F37}}, DynamicColor{{0xD3EADB}, {0x3D5F4E}}, SorvelPalette::green};
    case Tone::attention:
        return {DynamicColor{{0xFFFAF1}, {0x41362A}}, DynamicColor{{0xF1DFBF}, {0x6A5433}}, SorvelPalette::amber};
    case Tone::pending:
    case Tone::uncertain: break;
    }
    return {std::nullopt, SorvelPalette::softLine, SorvelPalette::inkMuted};
}

}  // namespace sorvel
