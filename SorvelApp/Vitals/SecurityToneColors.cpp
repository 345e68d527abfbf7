/*
 * Gives a security card the wash, border and text colours of the matching status chip tone, so
 * both follow one set of colours. Good maps to ready and attention to attention, while pending and
 * uncertain keep the neutral start value.
 */
#include "SorvelApp/Vitals/SecurityToneColors.h"

#include "SorvelApp/DesignSystem/SorvelStatusChip.h"

namespace sorvel {

SecurityToneColors SecurityToneColors::of(SecurityOverviewPresenter::Tone tone) {
    using Tone = SecurityOverviewPresenter::Tone;
    auto chipTone = SorvelStatusChip::Tone::neutral;
    switch (tone) {
    case Tone::good: chipTone = SorvelStatusChip::Tone::ready; break;
    case Tone::attention: chipTone = SorvelStatusChip::Tone::attention; break;
    case Tone::pending:
    case Tone::uncertain: break;
    }
    return {SorvelStatusChip::washColor(chipTone), SorvelStatusChip::borderColor(chipTone),
            SorvelStatusChip::textColor(chipTone)};
}

}  // namespace sorvel
