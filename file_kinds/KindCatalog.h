// Gives every node of a scan tree a file kind, keeps each kind's label, category and colour, and sums
// sizes and file counts per kind. One owner, one thread at a time.
#pragma once

#include "file_kinds/ColorRGB8.h"
#include "file_kinds/FileKind.h"
#include "file_kinds/KindCategory.h"
#include "model/NodeStore.h"
#include "model/SizeMode.h"
#include "platform/MimeDatabase.h"
#include "platform/PropertyListValue.h"
#include "platform/UserDefaults.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace sorvel {

class KindCatalog {
public:
    static constexpr std::int32_t folderKindID = 0;
    static constexpr std::string_view folderLabel = "Folder";
    static constexpr std::string_view unknownLabel = "Unknown";
    // Followed by a kind's label: the user default holding that kind's colour as 0xRRGGBB.
    static constexpr std::string_view colorOverrideKeyPrefix = "FileKinds.colorOverride.";

    // Labels of a few extensions whose platform descriptions are too vague to be useful.
    static const std::unordered_map<std::string, std::string>& specialLabels();

    // Registers the folder kind (identifier 0), then loads the colour overrides from `defaults`.
    explicit KindCatalog(UserDefaults& defaults = UserDefaults::standard(),
                         const MimeDatabase& database = MimeDatabase::shared());
    KindCatalog(const KindCatalog&) = delete;
    KindCatalog& operator=(const KindCatalog&) = delete;

    // Writes a kind into every node of a finalised store and returns every kind the catalogue knows,
    // largest total first, equal totals by identifier.
    std::vector<FileKind> classify(NodeStore& store, SizeMode mode);

    // The override for the kind's label, else its default colour; black for an unknown identifier.
    ColorRGB8 color(std::int32_t kindID) const;
    // Other for an unknown identifier.
    KindCategory category(std::int32_t kindID) const;
    // Indexed by kind identifier.
    std::vector<ColorRGB8> colorArray() const;
    // Records and stores the colour for the kind's label; nothing for an unknown identifier.
    void setColor(ColorRGB8 color, std::int32_t kindID);

    std::int32_t kindCount() const { return static_cast<std::int32_t>(labels_.size()); }
    // The label of a kind identifier; nothing when unknown.
    std::optional<std::string> label(std::int32_t kindID) const;

    // Kind of an extension given lower-cased, without its dot (registers it on first sight).
    std::int32_t kindID(std::string_view extension);
    // A stored override: an integer 0xRRGGBB (higher bits ignored) or a text "r, g, b".
    static std::optional<ColorRGB8> parseColorOverride(const PropertyListValue& value);

private:
    std::int32_t registerLabel(const std::string& label, KindCategory category);
    void loadColorOverrides();
    bool isKnown(std::int32_t kindID) const { return kindID >= 0 && kindID < kindCount(); }

    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };
    template <class Value>
    using StringMap = std::unordered_map<std::string, Value, StringHash, std::equal_to<>>;

    UserDefaults& defaults_;
    const MimeDatabase& database_;

    StringMap<std::int32_t> labelToID_;
    std::vector<std::string> labels_;
    StringMap<std::pair<std::int32_t, std::string>> extCache_;
    std::vector<ColorRGB8> defaultColors_;
    std::vector<KindCategory> categories_;
    StringMap<ColorRGB8> overridesByLabel_;
};

}  // namespace sorvel
