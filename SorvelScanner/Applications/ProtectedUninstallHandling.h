// What the administrator helper does with one removal request, from the bytes it receives to the bytes it
// answers. It trusts the request only to name the item: it reads the item again without following links,
// compares it with the reviewed identity, applies the refusal rules, rebuilds the manifest under a policy of its
// own acting for the caller and compares its digest with the reviewed one, refuses while a program runs from the
// item, and only then removes exactly the manifest. Every outcome, refusals included, is one Result; nothing is
// thrown. Blocking; the helper runs one request at a time.
#pragma once

#include "ProtectedUninstall.h"
#include "ProtectedUninstallMessages.h"
#include "ProtectedUninstallResult.h"
#include "SystemJunk.h"
#include "platform/FileURL.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::ProtectedUninstall {

// The running programs' executables, or nothing when they cannot be listed.
using RunningExecutables = std::function<std::optional<std::vector<std::string>>()>;

// The request bytes of "removeApplication" / "removeSystemItem" and the caller's user id, to the reply bytes (a
// JSON Result; empty only when the result cannot be encoded). The real applications folder or system library,
// owner 0, the real process list and program test. Only a helper that root started for a test names another
// applications folder. A stop asked before the deletion starts removes nothing; one asked during it stops it
// before the next entry.
std::string handle(std::string_view request, std::uint32_t caller, const FileURL& applications = applicationsFolder(),
                   std::stop_token stop = {});
std::string handleSystem(std::string_view request, std::uint32_t caller, std::stop_token stop = {});

// The same checks with nothing removed: the reply bytes of the refusal `handle` / `handleSystem` would answer now,
// or nothing when every check passes. The helper asks the system's authority only about a request that passes them
// (the person is prompted for what would be done), and the removal then checks everything again.
std::optional<std::string> requestRefusal(std::string_view request, std::uint32_t caller,
                                          const FileURL& applications = applicationsFolder());
std::optional<std::string> systemRequestRefusal(std::string_view request, std::uint32_t caller);

// The checked removal itself, on fixed inputs. `callerHome` only shapes the deletion policy's personal places.
Result perform(const Request& request, std::uint32_t caller, const FileURL& callerHome, const FileURL& applications,
               std::uint32_t rootOwner, const RunningExecutables& runningExecutables, std::stop_token stop = {});
Result performSystem(const SystemRequest& request, std::uint32_t caller, const FileURL& callerHome,
                     const FileURL& library, std::uint32_t rootOwner, const RunningExecutables& runningExecutables,
                     const SystemJunk::ProgramExists& programExists, std::stop_token stop = {});

}  // namespace sorvel::ProtectedUninstall
