/*
 * Merges into one set what RunningAppOwnership finds for each listed app, so identifiers shared by
 * several apps appear once.
 */
#include "RunningOwners.h"

#include "RunningAppOwnership.h"
#include "SorvelScanner/RunningApps/RunningApplication.h"

namespace sorvel::RunningOwners {

std::set<std::string> identifiers() {
    std::set<std::string> owners;
    for (const auto& app : RunningApplications::list())
        owners.merge(RunningAppOwnership::identifiers(app.bundleURL, app.bundleIdentifier));
    return owners;
}

}  // namespace sorvel::RunningOwners
