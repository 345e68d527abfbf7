#include "SorvelApp/DesignSystem/Logic/SorvelTextSize.h"

namespace sorvel {

namespace TextSize {

std::string_view rawValue(SorvelTextSize size) {
    switch (size) {
    case SorvelTextSize::standard: return "standard";
    case SorvelTextSize::large: return "large";
    case SorvelTextSize::larger: return "larger";
    }
    return "standard";
}

std::optional<SorvelTextSize> fromRawValue(std::string_view value) {
    for (SorvelTextSize size : allCases) {
        if (rawValue(size) == value) return size;
    }
    return std::nullopt;
}

double scale(SorvelTextSize size) {
    switch (size) {
    case SorvelTextSize::standard: return 1.0;
    case SorvelTextSize::large: return 1.15;
    case SorvelTextSize::larger: return 1.3;
    }
    return 1.0;
}

double scaleForStoredValue(const std::optional<std::string>& stored) {
    const auto size = fromRawValue(stored.value_or(std::string(rawValue(SorvelTextSize::standard))));
    return size ? scale(*size) : 1.0;
}

}  // namespace TextSize

}  // namespace sorvel
