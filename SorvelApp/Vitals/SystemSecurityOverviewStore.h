// Makes the application's security overview store: the status tools run one after another on the thread pool,
// answers on the main thread.
#pragma once

#include "SorvelApp/Vitals/Logic/SorvelSecurityOverviewStore.h"

#include <memory>

namespace sorvel {

std::shared_ptr<SorvelSecurityOverviewStore> makeSystemSecurityOverviewStore();

}  // namespace sorvel
