/*
 * Converts the scan timing record to and from JSON. The nlohmann library finds the to_json and
 * from_json overloads by argument type, so the outer pair handles the location list through the
 * inner pair. Decoding sends every key through member(), which checks presence and type before a
 * value is taken.
 */
#include "ScanPerformance.h"

#include <nlohmann/json.hpp>

namespace sorvel {

namespace {

// The type test is passed as a member function pointer, so one helper serves all types. Failures
// use the library's own exception classes, so a caller can catch them like other nlohmann errors.
// The returned reference points into json and is valid only as long as that is.
const nlohmann::json& member(const nlohmann::json& json, const char* key, bool (nlohmann::json::*hasType)() const,
                             const char* typeName) {
    if (!json.is_object())
        throw nlohmann::json::type_error::create(302, std::string("type must be object, but is ") + json.type_name(),
                                                 &json);
    const auto found = json.find(key);
    if (found == json.end())
        throw nlohmann::json::out_of_range::create(403, std::string("key '") + key + "' not found", &json);
    if (!((*found).*hasType)())
        throw nlohmann::json::type_error::create(302, std::string("'") + key + "' must be " + typeName, &json);
    return *found;
}

// Whole numbers are accepted too: 2 reads as 2.0.
double seconds(const nlohmann::json& json, const char* key) {
    return member(json, key, &nlohmann::json::is_number, "a number").get<double>();
}

}  // namespace

void to_json(nlohmann::json& json, const ScanPerformance::Location& location) {
    json = nlohmann::json{{"category", location.category},
                          {"entries", location.entries},
                          {"enumerationSeconds", location.enumerationSeconds},
                          {"checkingSeconds", location.checkingSeconds}};
}

// Fills a local value and moves it over at the end, so a throw half way leaves the target
// untouched.
void from_json(const nlohmann::json& json, ScanPerformance::Location& location) {
    ScanPerformance::Location decoded;
    decoded.category = member(json, "category", &nlohmann::json::is_string, "a string").get<std::string>();
    // Without the integer test the library would cut 2.5 down to 2 silently.
    decoded.entries = member(json, "entries", &nlohmann::json::is_number_integer, "an integer").get<std::int64_t>();
    decoded.enumerationSeconds = seconds(json, "enumerationSeconds");
    decoded.checkingSeconds = seconds(json, "checkingSeconds");
    location = std::move(decoded);
}

void to_json(nlohmann::json& json, const ScanPerformance& performance) {
    json = nlohmann::json{{"applicationSeconds", performance.applicationSeconds},
                          {"discoverySeconds", performance.discoverySeconds},
                          {"locations", performance.locations}};
}

void from_json(const nlohmann::json& json, ScanPerformance& performance) {
    ScanPerformance decoded;
    decoded.applicationSeconds = seconds(json, "applicationSeconds");
    decoded.discoverySeconds = seconds(json, "discoverySeconds");
    // Each element goes through the Location overload; one bad element fails the whole record.
    decoded.locations =
        member(json, "locations", &nlohmann::json::is_array, "an array").get<std::vector<ScanPerformance::Location>>();
    performance = std::move(decoded);
}

}  // namespace sorvel
