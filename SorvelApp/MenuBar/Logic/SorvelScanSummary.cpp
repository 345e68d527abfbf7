/*
 * Condenses a scan result into a date and two byte totals, and carries them to and from the user
 * defaults as JSON bytes. Storing encodes first and writes second, while loading passes the stored
 * bytes to the decoder. Encoding and decoding failures come back as false or an empty optional,
 * not as exceptions.
 */
#include "SorvelApp/MenuBar/Logic/SorvelScanSummary.h"

#include "SorvelScanner/Junk/JunkScanResult.h"
#include "platform/FoundationJson.h"
#include "platform/UserDefaults.h"

namespace sorvel {

SorvelScanSummary SorvelScanSummary::of(const JunkScanResult& result) {
    SorvelScanSummary summary{.date = result.date};
    // The two tests are independent, so one candidate can count in both totals, in one or in
    // neither.
    for (const JunkCandidate& candidate : result.candidates) {
        if (candidate.canReview && candidate.isCleanupCandidate()) summary.readyBytes += candidate.bytes;
        if (candidate.isDiscoveredJunk()) summary.foundBytes += candidate.bytes;
    }
    return summary;
}

std::string SorvelScanSummary::json() const {
    FoundationJson::Json object = FoundationJson::Json::object();
    object["date"] = FoundationJson::toReferenceDate(date);
    object["readyBytes"] = readyBytes;
    object["foundBytes"] = foundBytes;
    return FoundationJson::encode(object);
}

std::optional<SorvelScanSummary> SorvelScanSummary::decode(std::string_view json) {
    try {
        const auto object = FoundationJson::decode(json);
        if (!object.is_object()) return std::nullopt;
        const auto date = object.find("date");
        const auto ready = object.find("readyBytes");
        const auto found = object.find("foundBytes");
        if (date == object.end() || ready == object.end() || found == object.end()) return std::nullopt;
        // The date may be any number, but the byte counts must be integers: 5 is accepted for
        // each, 5.0 for the date alone.
        if (!date->is_number() || !ready->is_number_integer() || !found->is_number_integer()) return std::nullopt;
        return SorvelScanSummary{
            .date = FoundationJson::fromReferenceDate(date->get<double>()),
            .readyBytes = ready->get<std::int64_t>(),
            .foundBytes = found->get<std::int64_t>(),
        };
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<SorvelScanSummary> SorvelScanSummary::load(const UserDefaults& defaults) {
    const auto value = defaults.object(defaultsKey);
    if (!value || value->dataValue() == nullptr) return std::nullopt;
    const auto& data = *value->dataValue();
    // The view points into `value`, which lives until decode has copied the numbers out.
    return decode(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

bool SorvelScanSummary::store(UserDefaults& defaults) const {
    std::string text;
    try {
        // Encoding comes before the defaults are touched, so a failure leaves the earlier record
        // in place.
        text = json();
    } catch (const std::exception&) {
        return false;
    }
    defaults.set(defaultsKey, PropertyListValue(PropertyListValue::Data(text.begin(), text.end())));
    return true;
}

}  // namespace sorvel
