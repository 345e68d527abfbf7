#include "ScanCoverage.h"

#include "platform/FileURLString.h"

#include <nlohmann/json.hpp>

namespace sorvel {

std::string ScanCoverage::id() const {
    std::string result = url.path;
    result += rawValue(state);
    result += detail;
    return result;
}

void to_json(nlohmann::json& json, const ScanCoverage& coverage) {
    json = nlohmann::json::object();
    json["url"] = FileURLString::absoluteString(coverage.url);
    json["state"] = coverage.state;
    json["detail"] = coverage.detail;
}

void from_json(const nlohmann::json& json, ScanCoverage& coverage) {
    const auto& url = json.at("url");
    const auto parsed = FileURLString::parse(url.get_ref<const std::string&>());
    if (!parsed) throw nlohmann::json::other_error::create(501, "not a file URL", &url);
    coverage.url = *parsed;
    coverage.state = json.at("state").get<CoverageState>();
    coverage.detail = json.at("detail").get<std::string>();
}

}  // namespace sorvel
