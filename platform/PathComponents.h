// The lexical pieces of a path: components, standard form, extensions. Nothing on disk is read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sorvel::PathComponents {

// The path without trailing "/" ("/" stays "/").
std::string_view trimmed(std::string_view path);
// "/" first for an absolute path, then every non-empty piece between slashes.
std::vector<std::string_view> of(std::string_view path);
// Absolute, at least one component, none of them "." or "..", no NUL byte: a path that names one place when
// it is walked from "/" a name at a time.
bool isWalkable(std::string_view path);
// Lexical standard form: empty and "." pieces dropped, ".." removes the piece before it (and is dropped
// at the top), no trailing "/". Nothing on disk is read.
std::string standardized(std::string_view path);
// The extension after the last "." of a name ("" for none or for a hidden name without another dot).
std::string_view extension(std::string_view name);
// The one form paths are compared in (equality, containment, exclusions): NFC with letter case kept (the file
// systems here are case-sensitive) and no trailing "/" ("/" stays); nothing else changes: no "." or ".."
// resolution, and bytes that are not UTF-8 stay as they are.
std::string normalForm(std::string_view path);

}  // namespace sorvel::PathComponents
