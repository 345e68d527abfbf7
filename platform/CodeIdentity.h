// What stands in for a code signature here: the SHA-256, owner and mode of a bundle's main executable, and a
// developer team identifier only where the bundle carries a team statement signed by a key its reader trusts.
//
// The team statement is the property list `teamStatementPath` inside the bundle, a dictionary with
// "TeamIdentifier" (a non-empty string), "ExecutableSHA256" (32 bytes of data: the digest of the main executable)
// and "Signature" (64 bytes of data: Ed25519 over `teamStatementMessage`). No key is built in: a reader that trusts
// none finds no team identifier, so every check that needs one fails closed.
#pragma once

#include "FileURL.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

struct CodeIdentity {
    using Digest = std::array<std::uint8_t, 32>;
    // Team identifier to the raw 32-byte Ed25519 public key that signs its statements.
    using TrustedTeams = std::map<std::string, std::vector<std::uint8_t>, std::less<>>;

    static constexpr std::string_view teamStatementPath = "Contents/_CodeSignature/TeamStatement.plist";
    static constexpr std::int64_t infoPlistLimit = 1'048'576;
    static constexpr std::int64_t teamStatementLimit = 65'536;
    static constexpr std::int64_t executableLimit = std::int64_t{4} << 30;

    Digest executableSHA256{};
    std::uint32_t owner = 0;
    std::uint16_t mode = 0;
    std::optional<std::string> teamIdentifier;

    // The identity of the bundle folder `url` (its "CFBundleExecutable" in Contents/MacOS), or of the regular file
    // `url` itself, which carries no team. Nothing when a link lies anywhere on the way, the executable is missing,
    // not a regular file or larger than `executableLimit`. Reads are bounded; nothing stays open.
    static std::optional<CodeIdentity> read(const FileURL& url, const TrustedTeams& trusted = {});

    // The bundle's main executable, when its Info.plist names one that is a regular file (no link followed).
    static std::optional<FileURL> executableURL(const FileURL& bundle);

    // The bytes a team statement's signature covers.
    static std::string teamStatementMessage(std::string_view team, const Digest& executable);

    bool operator==(const CodeIdentity&) const = default;
};

}  // namespace sorvel
