#include "PropertyListPreflight.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace sorvel::PropertyListPreflight {

namespace {

constexpr std::size_t binaryHeaderSize = 8;  // "bplist00"
constexpr std::size_t binaryTrailerSize = 32;
// libplist compares every value of a binary list with each of its ancestors to find cycles.
constexpr std::uint64_t maxAncestorComparisons = 1u << 25;

// Marker nibbles of binary objects.
enum Marker : unsigned {
    simple = 0x0,  // null, false, true
    integer = 0x1,
    real = 0x2,
    date = 0x3,
    data = 0x4,
    ascii = 0x5,
    utf16 = 0x6,
    uid = 0x8,
    array = 0xA,
    dictionary = 0xD,
};

class BinaryList {
public:
    explicit BinaryList(std::string_view bytes) : bytes_(bytes) {}

    bool acceptable() {
        if (!readTrailer()) return false;
        // Depth first, without recursion: every reference is followed as libplist will follow it.
        std::vector<std::pair<std::uint64_t, int>> pending{{top_, 0}};
        values_ = 1;
        while (!pending.empty()) {
            const auto [index, depth] = pending.back();
            pending.pop_back();
            if (depth > maxDepth || !compared(depth) || !visit(index, depth, pending)) return false;
        }
        return true;
    }

private:
    struct Object {
        unsigned marker;
        std::uint64_t count;  // the low nibble, or the length or entry count that follows it
        std::size_t contents;  // where its bytes or references begin
    };

    std::uint64_t bigEndian(std::size_t at, unsigned width) const {
        std::uint64_t value = 0;
        for (unsigned i = 0; i < width; ++i) value = value << 8 | static_cast<unsigned char>(bytes_[at + i]);
        return value;
    }

    bool readTrailer() {
        if (bytes_.size() < binaryHeaderSize + binaryTrailerSize) return false;
        const std::size_t trailer = bytes_.size() - binaryTrailerSize;
        offsetWidth_ = static_cast<unsigned char>(bytes_[trailer + 6]);
        referenceWidth_ = static_cast<unsigned char>(bytes_[trailer + 7]);
        count_ = bigEndian(trailer + 8, 8);
        top_ = bigEndian(trailer + 16, 8);
        const std::uint64_t table = bigEndian(trailer + 24, 8);
        // The widths Foundation and libplist write; libplist reads others inconsistently.
        auto usual = [](unsigned width) { return width == 1 || width == 2 || width == 3 || width == 4 || width == 8; };
        if (!usual(offsetWidth_) || !usual(referenceWidth_) || count_ == 0 || top_ >= count_) return false;
        if (table < binaryHeaderSize || table > trailer || count_ > (trailer - table) / offsetWidth_) return false;
        table_ = std::size_t(table);
        return true;
    }

    bool compared(int depth) {
        comparisons_ += std::uint64_t(depth);
        return comparisons_ <= maxAncestorComparisons;
    }

    std::optional<Object> object(std::uint64_t index) const {
        const std::uint64_t at = bigEndian(table_ + std::size_t(index) * offsetWidth_, offsetWidth_);
        if (at < binaryHeaderSize || at >= table_) return std::nullopt;
        const unsigned marker = static_cast<unsigned char>(bytes_[at]);
        Object object{marker >> 4u, marker & 0xFu, std::size_t(at) + 1};
        const bool counted = object.marker == data || object.marker == ascii || object.marker == utf16 ||
                             object.marker == array || object.marker == dictionary;
        if (counted && object.count == 0xF) {
            // The count follows as an integer object of 1, 2, 4 or 8 bytes.
            if (object.contents >= table_) return std::nullopt;
            const unsigned sizeMarker = static_cast<unsigned char>(bytes_[object.contents]);
            if (sizeMarker >> 4u != integer || (sizeMarker & 0xFu) > 3) return std::nullopt;
            const unsigned width = 1u << (sizeMarker & 0xFu);
            if (width >= table_ - object.contents) return std::nullopt;
            object.count = bigEndian(object.contents + 1, width);
            object.contents += 1 + width;
        }
        return object;
    }

    // The bytes of a string, data or container object, which must end before the offset table.
    std::optional<std::string_view> contents(const Object& object) const {
        const std::uint64_t room = table_ - std::min(object.contents, table_);
        std::uint64_t unit = 1;
        if (object.marker == utf16) unit = 2;
        if (object.marker == array) unit = referenceWidth_;
        if (object.marker == dictionary) unit = 2 * std::uint64_t(referenceWidth_);
        if (object.count > room / unit) return std::nullopt;
        return bytes_.substr(object.contents, std::size_t(object.count * unit));
    }

    bool expands(std::uint64_t bytes) {
        expandedBytes_ += bytes;
        return expandedBytes_ <= maxExpandedBytes;
    }

    bool visit(std::uint64_t index, int depth, std::vector<std::pair<std::uint64_t, int>>& pending) {
        const auto object = this->object(index);
        if (!object) return false;
        switch (object->marker) {
        case simple: return object->count == 0x0 || object->count == 0x8 || object->count == 0x9;
        case integer:
        case real:
        case date:
        case uid: return true;  // fixed widths, which libplist checks itself
        case data:
        case ascii:
        case utf16: {
            const auto bytes = contents(*object);
            return bytes && expands(bytes->size());
        }
        case array:
        case dictionary: {
            const auto references = contents(*object);
            if (!references) return false;
            const std::uint64_t entries = references->size() / referenceWidth_;
            values_ += entries;
            if (values_ > bytes_.size()) return false;
            for (std::uint64_t i = 0; i < entries; ++i) {
                const std::uint64_t child =
                    bigEndian(object->contents + std::size_t(i) * referenceWidth_, referenceWidth_);
                if (child >= count_) return false;
                const bool isKey = object->marker == dictionary && i < object->count;
                if (isKey && (!key(child) || !compared(depth + 1))) return false;
                if (!isKey) pending.emplace_back(child, depth + 1);
            }
            return true;
        }
        default: return false;
        }
    }

    // A dictionary key: a string without NUL, which libplist cannot hand back as a key.
    bool key(std::uint64_t index) {
        const auto object = this->object(index);
        if (!object || (object->marker != ascii && object->marker != utf16)) return false;
        const auto bytes = contents(*object);
        if (!bytes || !expands(bytes->size())) return false;
        if (object->marker == ascii) return bytes->find('\0') == std::string_view::npos;
        for (std::size_t i = 0; i < bytes->size(); i += 2)
            if ((*bytes)[i] == 0 && (*bytes)[i + 1] == 0) return false;
        return true;
    }

    std::string_view bytes_;
    unsigned offsetWidth_ = 0;
    unsigned referenceWidth_ = 0;
    std::uint64_t count_ = 0;
    std::uint64_t top_ = 0;
    std::size_t table_ = 0;  // where the offset table begins: every object ends before it
    std::uint64_t values_ = 0;
    std::uint64_t expandedBytes_ = 0;
    std::uint64_t comparisons_ = 0;
};

// Element nesting of XML text, over-counted rather than under-counted wherever libplist might read a span
// differently: a '<' that opens a name inside a comment, declaration, instruction or tag counts as an element
// that never closes.
class XmlNesting {
public:
    explicit XmlNesting(std::string_view text) : text_(text) {}

    bool acceptable() {
        std::size_t at = 0;
        while ((at = text_.find('<', at)) != std::string_view::npos) {
            const std::string_view rest = text_.substr(at);
            std::optional<std::size_t> end;
            if (rest.starts_with("<!--")) {
                end = region(at + 4, "-->", false);
            } else if (rest.starts_with("<![CDATA[")) {
                end = region(at + 9, "]]>", false);
            } else if (rest.starts_with("<?")) {
                end = region(at + 2, "?>", true);
            } else if (rest.starts_with("<!")) {
                // A document type; an internal subset has no place in a property list.
                end = region(at + 2, ">", true);
                if (end && text_.substr(at, *end - at).find('[') != std::string_view::npos) return false;
            } else if (rest.starts_with("</")) {
                end = region(at + 2, ">", false);
                if (depth_ > 0) --depth_;
            } else {
                end = region(at + 1, ">", true);
                const std::string_view tag = text_.substr(at, end.value_or(at) - at);
                const bool empty = tag.ends_with("/>") && tag.find_first_of("\"'") == std::string_view::npos;
                if (end && !empty && !deeper()) return false;
            }
            if (!end) return false;
            at = *end;
        }
        return true;
    }

private:
    // The position just after `terminator`, searched from `from` (outside quotes when `quoted`); nothing when
    // it never comes or the names opened on the way go too deep.
    std::optional<std::size_t> region(std::size_t from, std::string_view terminator, bool quoted) {
        char quote = 0;
        for (std::size_t i = from; i < text_.size(); ++i) {
            const char c = text_[i];
            if (c == '<' && i + 1 < text_.size() && opensName(text_[i + 1]) && !deeper()) return std::nullopt;
            if (quote) {
                if (c == quote) quote = 0;
            } else if (quoted && (c == '"' || c == '\'')) {
                quote = c;
            } else if (text_.substr(i).starts_with(terminator)) {
                return i + terminator.size();
            }
        }
        return std::nullopt;
    }

    // One more open element; false beyond the limit (the <plist> element and a leaf value come on top of the
    // containers).
    bool deeper() { return ++depth_ <= maxDepth + 2; }

    static bool opensName(char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_' || byte == ':' ||
               byte >= 0x80;
    }

    std::string_view text_;
    int depth_ = 0;
};

}  // namespace

bool acceptable(std::string_view bytes) {
    if (bytes.starts_with("bplist")) return bytes.starts_with("bplist00") && BinaryList(bytes).acceptable();
    return XmlNesting(bytes).acceptable();
}

}  // namespace sorvel::PropertyListPreflight
