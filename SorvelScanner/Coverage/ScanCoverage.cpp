#include "ScanCoverage.h"

#include <nlohmann/json.hpp>

#include <cstring>

namespace sorvel {

namespace {

constexpr char hexDigits[] = "0123456789ABCDEF";

// Characters a file URL's path keeps as they are; every other byte is percent-encoded.
bool isPathCharacter(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return c != 0 && std::strchr("-._~!$&'()*+,;=:@/", c) != nullptr;
}

std::string absoluteString(const FileURL& url) {
    std::string result = "file://";
    for (unsigned char c : url.path) {
        if (isPathCharacter(c)) {
            result.push_back(static_cast<char>(c));
        } else {
            result.push_back('%');
            result.push_back(hexDigits[c >> 4]);
            result.push_back(hexDigits[c & 0xF]);
        }
    }
    if (url.isDirectory && !result.ends_with('/')) result.push_back('/');
    return result;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

FileURL fileURL(const nlohmann::json& json, std::string_view text) {
    constexpr std::string_view scheme = "file://";
    // "file://localhost/…" is the same file URL; any other host is not ours to read.
    if (text.starts_with("file://localhost/")) text.remove_prefix(16);
    else if (text.starts_with(scheme) && text.size() > scheme.size() && text[scheme.size()] == '/')
        text.remove_prefix(scheme.size());
    else throw nlohmann::json::other_error::create(501, "not a file URL", &json);

    std::string path;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '?' || text[i] == '#') throw nlohmann::json::other_error::create(501, "not a file URL", &json);
        if (text[i] != '%') {
            path.push_back(text[i]);
            continue;
        }
        int high = i + 2 < text.size() ? hexValue(text[i + 1]) : -1;
        int low = i + 2 < text.size() ? hexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) throw nlohmann::json::other_error::create(501, "bad percent escape", &json);
        path.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    bool directory = path.size() > 1 && path.ends_with('/');
    if (directory) path.pop_back();
    return FileURL(std::move(path), directory || path == "/");
}

}  // namespace

std::string ScanCoverage::id() const {
    std::string result = url.path;
    result += rawValue(state);
    result += detail;
    return result;
}

void to_json(nlohmann::json& json, const ScanCoverage& coverage) {
    json = nlohmann::json::object();
    json["url"] = absoluteString(coverage.url);
    json["state"] = coverage.state;
    json["detail"] = coverage.detail;
}

void from_json(const nlohmann::json& json, ScanCoverage& coverage) {
    const auto& url = json.at("url");
    coverage.url = fileURL(url, url.get_ref<const std::string&>());
    coverage.state = json.at("state").get<CoverageState>();
    coverage.detail = json.at("detail").get<std::string>();
}

}  // namespace sorvel
