/*
 * Builds and reads the frame header and the version body, and leaves the reading and writing of
 * the connection to its callers. What frame puts in front of a body, header takes apart again.
 * Unreadable input gives nothing, while an oversized body makes frame throw.
 */
#include "ProtectedUninstallWire.h"

#include "platform/FoundationJson.h"

#include <stdexcept>

namespace sorvel::ProtectedUninstall::Wire {

std::string frame(Call call, std::string_view body) {
    if (body.size() > UINT32_MAX) throw std::length_error("A helper message cannot be longer than 4 GiB.");
    const auto length = static_cast<std::uint32_t>(body.size());
    std::string bytes;
    bytes.reserve(headerSize + body.size());
    // Shifting makes the order independent of the machine: a length of 300 becomes the bytes 0, 0,
    // 1, 44.
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((length >> shift) & 0xFF));
    bytes.push_back(static_cast<char>(call));
    bytes.append(body);
    return bytes;
}

std::optional<Header> header(std::string_view bytes) {
    if (bytes.size() < headerSize) return std::nullopt;
    Header result;
    // Without the cast, a byte above 127 could be sign-extended and overwrite the higher bits.
    for (std::size_t i = 0; i < 4; ++i) result.length = (result.length << 8) | static_cast<unsigned char>(bytes[i]);
    const auto code = static_cast<unsigned char>(bytes[4]);
    // Relies on the call codes having no gaps; a call added after removeSystemItem needs this
    // upper bound moved.
    if (code < static_cast<unsigned char>(Call::protocolVersion) ||
        code > static_cast<unsigned char>(Call::removeSystemItem))
        return std::nullopt;
    result.call = static_cast<Call>(code);
    return result;
}

std::string versionBody(std::int64_t version) { return std::to_string(version); }

std::optional<std::int64_t> decodeVersion(std::string_view body) {
    try {
        const auto json = FoundationJson::decode(body);
        if (!json.is_number_integer()) return std::nullopt;
        return FoundationJson::decodeInt64(json);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace sorvel::ProtectedUninstall::Wire
