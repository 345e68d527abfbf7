#include "SorvelApp/Telemetry/RunningAppIdentity.h"

#include "SorvelApp/Telemetry/AppInfoDictionary.h"

#include <stdlib.h>

#include <memory>

namespace sorvel {

ScanDiagnosticReport::AppIdentity runningAppIdentity() {
    // The program file itself, every link on the way resolved, so that it is read without following one.
    const std::unique_ptr<char, decltype(&::free)> program(::realpath("/proc/self/exe", nullptr), &::free);
    return ScanDiagnosticReport::AppIdentity::read(AppInfoDictionary::main(),
                                                   program ? std::optional(FileURL(program.get())) : std::nullopt);
}

}  // namespace sorvel
