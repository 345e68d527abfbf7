// Reading the files of a moved item or its copy for a proof: opened so that nothing swapped in can make the read wait
// (a pipe, a device) or lead out of the tree (a link), proven a regular file before the first byte, read whole.
#pragma once

#include "platform/UniqueFd.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel::RelocationContent {

// `name` in the open folder `folder`, opened for reading without blocking, following a link or taking a terminal,
// and proven a regular file by its own status; an empty descriptor for anything else.
UniqueFd openRegular(int folder, const std::string& name);
// The same for `relative` ("a/b/c") below the open folder `top`, no link followed on the way.
UniqueFd openBelow(int top, std::string_view relative);
// The SHA-256 (lower-case hex) of what the open file holds; nothing when a read fails. `checkStop`, when given, is
// called before every block and throws to stop.
std::optional<std::string> digest(int fd, const std::function<void()>& checkStop = {});
// Whether the two open files hold the same bytes; a failed read counts as a difference.
bool same(int a, int b, const std::function<void()>& checkStop = {});
// Whether every byte of the open file `part` is, at the same place, in the open file `whole` (which may go on); a
// failed read counts as a difference.
bool beginsWhole(int part, int whole, const std::function<void()>& checkStop = {});

}  // namespace sorvel::RelocationContent
