/*
 * Reads the stored address and passes it through a purely textual check, which trims it, then
 * tests characters, scheme and authority in turn. Nothing is cached, so a changed default counts
 * from the next call.
 */
#include "AnalyticsEndpoint.h"

#include "platform/UserDefaults.h"

#include <algorithm>

namespace sorvel::AnalyticsEndpoint {

namespace {
constexpr std::string_view whiteSpace = " \t\r\n\f\v";
constexpr std::string_view scheme = "https://";

// Excludes the space as well, so white space inside the address is refused, not just trimmed at
// the ends.
bool isPrintableASCII(char c) { return c > 0x20 && c < 0x7F; }

bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}
}  // namespace

std::optional<std::string> acceptable(std::string_view address) {
    const auto first = address.find_first_not_of(whiteSpace);
    if (first == std::string_view::npos) return std::nullopt;
    address = address.substr(first, address.find_last_not_of(whiteSpace) - first + 1);
    if (!std::all_of(address.begin(), address.end(), isPrintableASCII)) return std::nullopt;
    // The scheme has 8 characters, so at least 9 are needed.
    if (address.size() <= scheme.size() || !equalsIgnoringASCIICase(address.substr(0, scheme.size()), scheme)) {
        return std::nullopt;
    }
    const std::string_view rest = address.substr(scheme.size());
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.empty() || authority.front() == ':' || authority.find('@') != std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(address);
}

std::optional<std::string> configured(const UserDefaults& defaults) {
    const auto stored = defaults.stringForKey(defaultsKey);
    if (!stored) return std::nullopt;
    return acceptable(*stored);
}

}  // namespace sorvel::AnalyticsEndpoint
