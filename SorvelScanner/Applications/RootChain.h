// Whether a path lies out of everyone's reach but root's: the object and every folder above it owned by root and
// writable by nobody else, with no symbolic link on the way. Everything the administrator helper trusts passes it:
// its configuration, the application it serves, its socket's folder and every file its callers run code from; the
// application tests itself the same way before it offers the helper.
#pragma once

#include <optional>
#include <string>

namespace sorvel::RootChain {

// Why `path` fails, naming the first place that does; nothing when it passes. `path` must be absolute, without
// empty, "." or ".." components, and exist.
std::optional<std::string> flaw(const std::string& path);

}  // namespace sorvel::RootChain
