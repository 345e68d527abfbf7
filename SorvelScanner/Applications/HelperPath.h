// The paths the administrator helper accepts: absolute, without empty, "." or ".." components.
#pragma once

#include <string>

namespace sorvel::HelperPath {

bool isWellFormed(const std::string& path);

}  // namespace sorvel::HelperPath
