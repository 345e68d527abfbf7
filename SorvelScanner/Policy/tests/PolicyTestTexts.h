// Strings several policy tests compare against.
#pragma once

#include <string>

namespace sorvel::testing {

inline const std::string decomposedE = "e\xCC\x81";  // e + combining acute
inline const std::string precomposedE = "\xC3\xA9";  // é

inline const std::string dataText = "Passwords, keys, mail, messages and browser data are protected.";
inline const std::string profileText = " profile data (history, passwords, cookies and sessions) is protected.";

}  // namespace sorvel::testing
