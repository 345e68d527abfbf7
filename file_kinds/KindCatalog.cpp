#include "file_kinds/KindCatalog.h"

#include "file_kinds/UniformType.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sorvel {

namespace {

// The text after the name's last "."; empty when there is none, or it is the first or last byte. A last
// part made only of digits is a version (libLLVM-14.so.1), so the part before it is the extension.
std::string_view extensionOf(std::string_view name) {
    for (;;) {
        const auto dot = name.rfind('.');
        if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
        const std::string_view extension = name.substr(dot + 1);
        if (!std::all_of(extension.begin(), extension.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return extension;
        name = name.substr(0, dot);
    }
}

// Lower case into `out`: bytes for ASCII (nearly every extension), full Unicode mapping otherwise.
void lowercaseInto(std::string_view text, std::string& out) {
    bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
        out = UnicodeText::lowercased(text);
        return;
    }
    out.assign(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

// Length of a Unicode space separator or tab at the start of `text` (UTF-8), 0 when there is none.
std::size_t spaceLength(std::string_view text) {
    auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    unsigned b0 = byte(0);
    if (b0 == ' ' || b0 == '\t') return 1;
    if (b0 == 0xC2 && byte(1) == 0xA0) return 2;  // U+00A0
    if (b0 == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80) return 3;  // U+1680
    if (b0 == 0xE2 && byte(1) == 0x80 && ((byte(2) >= 0x80 && byte(2) <= 0x8A) || byte(2) == 0xAF))
        return 3;  // U+2000-200A, U+202F
    if (b0 == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F) return 3;  // U+205F
    if (b0 == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) return 3;  // U+3000
    return 0;
}

std::size_t trailingSpaceLength(std::string_view text) {
    for (std::size_t length : {1u, 2u, 3u})
        if (text.size() >= length && spaceLength(text.substr(text.size() - length)) == length) return length;
    return 0;
}

std::string_view trimmed(std::string_view text) {
    while (std::size_t n = spaceLength(text)) text.remove_prefix(n);
    while (std::size_t n = trailingSpaceLength(text)) text.remove_suffix(n);
    return text;
}

// An optional sign, then ASCII digits, within the signed 64-bit range.
std::optional<std::int64_t> decimalInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;  // accumulated negatively so that the minimum fits
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, c - '0', &value))
            return std::nullopt;
    }
    if (negative) return value;
    if (value == std::numeric_limits<std::int64_t>::min()) return std::nullopt;
    return -value;
}

ColorRGB8 colorFromInteger(std::int64_t n) {
    return ColorRGB8{static_cast<std::uint8_t>((n >> 16) & 0xFF), static_cast<std::uint8_t>((n >> 8) & 0xFF),
                     static_cast<std::uint8_t>(n & 0xFF)};
}

}  // namespace

const std::unordered_map<std::string, std::string>& KindCatalog::specialLabels() {
    static const std::unordered_map<std::string, std::string> table{
        {"bin", "Binary file"}, {"dat", "Data file"}, {"tmp", "Temporary file"},
        {"log", "Log file"},    {"db", "Database"},
    };
    return table;
}

KindCatalog::KindCatalog(UserDefaults& defaults, const MimeDatabase& database)
    : defaults_(defaults), database_(database) {
    registerLabel(std::string(folderLabel), KindCategory::folders);
    loadColorOverrides();
}

std::int32_t KindCatalog::registerLabel(const std::string& label, KindCategory category) {
    if (auto it = labelToID_.find(label); it != labelToID_.end()) return it->second;
    auto id = static_cast<std::int32_t>(labels_.size());
    labelToID_.emplace(label, id);
    labels_.push_back(label);
    categories_.push_back(category);
    defaultColors_.push_back(sorvel::color(category));
    return id;
}

std::int32_t KindCatalog::kindID(std::string_view extension) {
    if (extension.empty()) return registerLabel(std::string(unknownLabel), KindCategory::other);
    if (auto it = extCache_.find(extension); it != extCache_.end()) return it->second.first;

    std::string label;
    if (auto special = specialLabels().find(std::string(extension)); special != specialLabels().end()) {
        label = special->second;
    } else if (auto type = UniformTypes::typeForExtension(extension, database_)) {
        if (auto description = UniformTypes::localizedDescription(*type, database_);
            description && !description->empty())
            label = UnicodeText::uppercasedFirst(*description);
    }
    if (label.empty()) label = UnicodeText::uppercased(extension) + " file";

    std::int32_t id = registerLabel(label, KindCategories::forExtension(extension, database_));
    extCache_.emplace(std::string(extension), std::make_pair(id, std::move(label)));
    return id;
}

std::vector<FileKind> KindCatalog::classify(NodeStore& store, SizeMode mode) {
    loadColorOverrides();
    std::vector<std::int64_t> sizes(1, 0);
    std::vector<std::int64_t> counts(1, 0);
    std::string lowered;

    const std::int64_t count = store.count();
    for (std::int64_t index = 0; index < count; ++index) {
        auto id = static_cast<NodeID>(index);
        FileFlags flags = store.flags(id);
        bool isDirectory = flags.contains(FileFlags::directory);
        std::int32_t kind = folderKindID;
        if (!isDirectory || flags.contains(FileFlags::package)) {
            std::string_view extension = extensionOf(store.nameBytes(id));
            if (extension.empty()) {
                kind = kindID({});
            } else {
                lowercaseInto(extension, lowered);
                kind = kindID(lowered);
            }
        }
        store.setKind(id, kind);
        auto slot = static_cast<std::size_t>(kind);
        if (slot >= sizes.size()) {
            sizes.resize(slot + 1, 0);
            counts.resize(slot + 1, 0);
        }
        if (!isDirectory && !flags.contains(FileFlags::hardLinkDuplicate)) {
            sizes[slot] = saturatingAdd(sizes[slot], store.size(id, mode));
            counts[slot] += 1;
        }
    }

    std::vector<FileKind> kinds;
    kinds.reserve(labels_.size());
    for (std::int32_t id = 0; id < kindCount(); ++id) {
        auto slot = static_cast<std::size_t>(id);
        kinds.push_back(FileKind{id, labels_[slot], color(id), slot < sizes.size() ? sizes[slot] : 0,
                                 slot < counts.size() ? counts[slot] : 0, categories_[slot]});
    }
    std::sort(kinds.begin(), kinds.end(), [](const FileKind& a, const FileKind& b) {
        return a.totalSize != b.totalSize ? a.totalSize > b.totalSize : a.id < b.id;
    });
    return kinds;
}

ColorRGB8 KindCatalog::color(std::int32_t kindID) const {
    if (!isKnown(kindID)) return ColorRGB8{};
    auto slot = static_cast<std::size_t>(kindID);
    if (auto it = overridesByLabel_.find(labels_[slot]); it != overridesByLabel_.end()) return it->second;
    return defaultColors_[slot];
}

KindCategory KindCatalog::category(std::int32_t kindID) const {
    return isKnown(kindID) ? categories_[static_cast<std::size_t>(kindID)] : KindCategory::other;
}

std::vector<ColorRGB8> KindCatalog::colorArray() const {
    std::vector<ColorRGB8> colors;
    colors.reserve(labels_.size());
    for (std::int32_t id = 0; id < kindCount(); ++id) colors.push_back(color(id));
    return colors;
}

void KindCatalog::setColor(ColorRGB8 color, std::int32_t kindID) {
    if (!isKnown(kindID)) return;
    const std::string& label = labels_[static_cast<std::size_t>(kindID)];
    overridesByLabel_.insert_or_assign(label, color);
    std::int64_t packed = (std::int64_t{color.red} << 16) | (std::int64_t{color.green} << 8) | color.blue;
    defaults_.set(std::string(colorOverrideKeyPrefix) + label, packed);
}

std::optional<std::string> KindCatalog::label(std::int32_t kindID) const {
    if (!isKnown(kindID)) return std::nullopt;
    return labels_[static_cast<std::size_t>(kindID)];
}

void KindCatalog::loadColorOverrides() {
    auto all = defaults_.dictionaryRepresentation();
    for (auto it = all.lower_bound(colorOverrideKeyPrefix);
         it != all.end() && it->first.starts_with(colorOverrideKeyPrefix); ++it) {
        if (auto parsed = parseColorOverride(it->second))
            overridesByLabel_.insert_or_assign(it->first.substr(colorOverrideKeyPrefix.size()), *parsed);
    }
}

std::optional<ColorRGB8> KindCatalog::parseColorOverride(const PropertyListValue& value) {
    if (auto n = value.integerValue()) return colorFromInteger(*n);
    // A number written as a real by another writer still counts when it is whole.
    if (auto d = value.realValue(); d && std::isfinite(*d) && *d == std::trunc(*d) && *d >= -9.2e18 && *d <= 9.2e18)
        return colorFromInteger(static_cast<std::int64_t>(*d));
    const std::string* text = value.stringValue();
    if (!text) return std::nullopt;

    std::vector<std::int64_t> numbers;
    std::string_view rest = *text;
    for (;;) {
        auto comma = rest.find(',');
        std::string_view piece = trimmed(rest.substr(0, comma));
        if (auto number = decimalInteger(piece)) numbers.push_back(*number);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    if (numbers.size() != 3) return std::nullopt;
    for (std::int64_t n : numbers)
        if (n < 0 || n > 255) return std::nullopt;
    return ColorRGB8{static_cast<std::uint8_t>(numbers[0]), static_cast<std::uint8_t>(numbers[1]),
                     static_cast<std::uint8_t>(numbers[2])};
}

}  // namespace sorvel
