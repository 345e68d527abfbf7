#include "SorvelApp/Vitals/SecurityToneColors.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"

namespace sorvel {

SecurityToneColors SecurityToneColors::of(SecurityOverviewPresenter::Tone tone) {
    using Tone = SecurityOverviewPresenter::Tone;
    switch (tone) {
    case Tone::good: return {SorvelPalette::greenWash, SorvelPalette::greenBorder, SorvelPalette::green};
    case Tone::attention: return {SorvelPalette::amberWash, SorvelPalette::amberBorder, SorvelPalette::amber};
    case Tone::pending:
    case Tone::uncertain: break;
    }
    return {std::nullopt, SorvelPalette::softLine, SorvelPalette::inkMuted};
}

}  // namespace sorvel
