// Frames of the helper connection. Every call and every reply is one frame: the body's length as four bytes,
// most significant first, one byte naming the call, then the body, JSON text. A reply carries the code of the
// call it answers. Bodies: protocolVersion sends none and is answered with the version number ("2"); the two
// removals send a request and are answered with a result (ProtectedUninstallMessages.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvel::ProtectedUninstall::Wire {

enum class Call : std::uint8_t { protocolVersion = 1, removeApplication = 2, removeSystemItem = 3 };

inline constexpr std::size_t headerSize = 5;
// The largest request the helper decodes; a longer one is refused unread ("The request was too large.").
inline constexpr std::uint32_t maxRequestBytes = 65'536;

struct Header {
    std::uint32_t length = 0;  // of the body that follows
    Call call = Call::protocolVersion;

    bool operator==(const Header&) const = default;
};

// The header and the body, ready to write.
std::string frame(Call call, std::string_view body);
// The header in the first `headerSize` bytes; nothing for too few bytes or an unknown call code.
std::optional<Header> header(std::string_view bytes);

// The body of the version reply, and its reading: nothing unless it is a JSON integer.
std::string versionBody(std::int64_t version);
std::optional<std::int64_t> decodeVersion(std::string_view body);

}  // namespace sorvel::ProtectedUninstall::Wire
