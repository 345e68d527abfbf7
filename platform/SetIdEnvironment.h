// What a set-id start of the application keeps of the environment and arguments it was given. Installed setgid,
// the application holds the group the administrator helper trusts, so no code of the user's choosing may load into
// it: the loader drops its own variables in that mode, but the libraries above it (the interface toolkit, its
// plugins, graphics drivers) read theirs normally once the real and effective groups agree again. Only names
// known to select nothing loadable are kept (of the application's own, only its interface, never a test aid), and
// toolkit options that choose plugins or a platform are refused.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvel::SetIdEnvironment {

// The process was started set-id (the kernel's secure-execution flag).
bool startedSetId();

// Whether a variable of this name may stay (`entry` in environ's NAME=value form).
bool keeps(std::string_view entry);

// The entries of `environment` (environ's form) that may stay, in their order.
std::vector<std::string> kept(char** environment);

// Whether an argument is a toolkit option that chooses a plugin, a plugin folder or a platform (with its options).
bool isRefusedOption(std::string_view argument);

// Replaces the process's environment with its kept entries and a fixed PATH. Call first in main, before any
// library reads the environment.
void restrictProcessEnvironment();

}  // namespace sorvel::SetIdEnvironment
