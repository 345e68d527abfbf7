/*
 * Joins the security overview store to the Qt executor, the Qt background runner and the command
 * that reads one control's status.
 */
#include "SorvelApp/Vitals/SystemSecurityOverviewStore.h"

#include "SorvelApp/Toolkit/QtBackgroundRunner.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"
#include "vitals/SecurityStatusCommandRunner.h"

#include <optional>

namespace sorvel {

std::shared_ptr<SorvelSecurityOverviewStore> makeSystemSecurityOverviewStore() {
    // Views take the store by reference, so the caller must keep this pointer for as long as one
    // uses it.
    return SorvelSecurityOverviewStore::make(
        std::nullopt, SorvelSecurityOverviewStore::Services{
                          .executor = QtMainThreadExecutor::shared(),
                          .background = qtBackgroundRunner(),
                          .runner = [](SecurityControl control) { return SecurityStatusCommandRunner::run(control); },
                      });
}

}  // namespace sorvel
