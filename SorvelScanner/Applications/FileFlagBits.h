// The BSD file-flag positions the privileged-removal rules test in FileIdentity::flags. Identities read here
// carry the inode attributes in the user-flag places; the system-flag places stay clear unless a value came
// from elsewhere, and the rules still refuse them then.
#pragma once

#include <cstdint>

namespace sorvel::FileFlagBits {

inline constexpr std::uint32_t userImmutable = 0x2;
inline constexpr std::uint32_t userAppend = 0x4;
inline constexpr std::uint32_t systemImmutable = 0x20000;
inline constexpr std::uint32_t systemAppend = 0x40000;
inline constexpr std::uint32_t restricted = 0x80000;
inline constexpr std::uint32_t dataless = 0x40000000;

}  // namespace sorvel::FileFlagBits
