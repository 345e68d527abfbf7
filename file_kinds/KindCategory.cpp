#include "file_kinds/KindCategory.h"

#include "file_kinds/UniformType.h"
#include "platform/MimeDatabase.h"

#include <algorithm>
#include <vector>

namespace sorvel {

namespace {

struct CategoryInfo {
    std::string_view rawValue;
    std::string_view title;
    ColorRGB8 color;
};

constexpr std::array<CategoryInfo, 10> infos{{
    {"folders", "Folders", {183, 172, 233}},
    {"documents", "Documents", {111, 158, 232}},
    {"images", "Images", {112, 196, 138}},
    {"video", "Video", {242, 128, 104}},
    {"audio", "Music & audio", {226, 128, 186}},
    {"archives", "Archives & disk images", {245, 184, 84}},
    {"apps", "Apps", {146, 124, 240}},
    {"code", "Code & developer files", {76, 186, 196}},
    {"system", "System & app data", {152, 164, 190}},
    {"other", "Other", {200, 196, 210}},
}};

const CategoryInfo& info(KindCategory category) { return infos[static_cast<std::size_t>(category)]; }

struct Step {
    std::vector<UniformType> types;
    KindCategory category;
};

// Tested in this order; the first type that matches decides.
const std::vector<Step>& steps() {
    static const std::vector<Step> table{
        {{UniformType::movie, UniformType::video}, KindCategory::video},
        {{UniformType::audio}, KindCategory::audio},
        {{UniformType::image}, KindCategory::images},
        {{UniformType::archive, UniformType::diskImage}, KindCategory::archives},
        {{UniformType::sourceCode, UniformType::script, UniformType::json, UniformType::xml, UniformType::yaml},
         KindCategory::code},
        {{UniformType::application}, KindCategory::apps},
        {{UniformType::applicationBundle, UniformType::executable, UniformType::framework, UniformType::bundle},
         KindCategory::apps},
        {{UniformType::pdf, UniformType::spreadsheet, UniformType::presentation, UniformType::rtf,
          UniformType::wordProcessingDocument},
         KindCategory::documents},
        {{UniformType::text, UniformType::epub}, KindCategory::documents},
        {{UniformType::database, UniformType::propertyList, UniformType::log}, KindCategory::system},
        {{UniformType::font}, KindCategory::system},
    };
    return table;
}

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace

std::string_view rawValue(KindCategory category) { return info(category).rawValue; }

std::optional<KindCategory> kindCategory(std::string_view rawValue) {
    for (KindCategory category : KindCategories::allCases)
        if (info(category).rawValue == rawValue) return category;
    return std::nullopt;
}

std::string_view title(KindCategory category) { return info(category).title; }

ColorRGB8 color(KindCategory category) { return info(category).color; }

namespace KindCategories {

KindCategory forExtension(std::string_view extension) { return forExtension(extension, MimeDatabase::shared()); }

KindCategory forExtension(std::string_view extension, const MimeDatabase& database) {
    if (extension.empty()) return KindCategory::other;
    if (contains(archiveExtensions, extension)) return KindCategory::archives;
    if (contains(systemExtensions, extension)) return KindCategory::system;
    auto type = UniformTypes::typeForExtension(extension, database);
    if (!type) return KindCategory::other;
    for (const Step& step : steps())
        for (UniformType uniformType : step.types)
            if (UniformTypes::conforms(*type, uniformType, database)) return step.category;
    return KindCategory::other;
}

}  // namespace KindCategories

}  // namespace sorvel
