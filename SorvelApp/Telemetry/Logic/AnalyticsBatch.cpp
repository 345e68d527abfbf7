/*
 * Serialises one batch in memory; the list is written whole, so keeping to maximumEvents is up to
 * the caller.
 */
#include "AnalyticsBatch.h"

#include <nlohmann/json.hpp>

namespace sorvel::AnalyticsBatch {

std::string body(const Uuid& installID, const std::vector<QueuedTelemetryEvent>& events) {
    const nlohmann::json root{{"install_id", installID.uuidString()}, {"events", events}};
    // Invalid UTF-8 is replaced, where the default handler would throw.
    return root.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace sorvel::AnalyticsBatch
