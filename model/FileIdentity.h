// The fingerprint of one file-system object, read without following links, and the no-follow path walk.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>

#include "model/IdentityError.h"
#include "platform/FileURL.h"
#include "platform/Statx.h"
#include "platform/UniqueFd.h"

namespace sorvel {

struct FileIdentity {
    uint64_t device = 0;  // full dev_t
    uint64_t inode = 0;
    uint16_t mode = 0;
    uint32_t owner = 0;
    uint32_t links = 0;  // saturates at UINT32_MAX
    int64_t size = 0;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    int64_t changedSeconds = 0;
    int64_t changedNanoseconds = 0;
    uint32_t flags = 0;

    // Inode attributes sit where the user flags UF_IMMUTABLE / UF_APPEND have them in a BSD st_flags;
    // Linux does not tell a user-set from a system-set attribute, so the SF_ positions stay clear.
    static constexpr uint32_t immutableFlag = 0x2;
    static constexpr uint32_t appendOnlyFlag = 0x4;
    // Contents not present on the disk: here an automount point that is not mounted (STATX_ATTR_AUTOMOUNT).
    static constexpr uint32_t datalessFlag = 0x40000000;

    static FileIdentity fromStatx(const StatxRecord& record);

    bool isDirectory() const;
    bool isRegular() const;
    bool isSymbolicLink() const;
    // Seconds since 1970-01-01 00:00:00 UTC.
    double modified() const;
    // The same moment, to the nanosecond.
    std::chrono::system_clock::time_point modifiedTime() const;

    // The identity of the object at `url`, no link followed anywhere. Throws IdentityError.
    static FileIdentity read(const FileURL& url);
    // The identity of `name` in the open folder `parent`, a link at `name` not followed. Throws IdentityError.
    static FileIdentity readAt(int parent, const std::string& name);

    // Opens every ancestor of `url` without following links and calls body(parentFd, finalName).
    // The body works relative to parentFd and must not follow a link at the final name itself.
    // Throws IdentityError for the walk's failures; the body's exceptions pass through unchanged.
    template <class Body>
    static auto withParent(const FileURL& url, Body&& body) -> std::invoke_result_t<Body&, int, const std::string&> {
        std::string finalName;
        UniqueFd parent = openParent(url, finalName);
        return std::invoke(body, parent.get(), std::as_const(finalName));
    }

    bool operator==(const FileIdentity&) const = default;

private:
    friend class ParentFolderCache;
    // "/a/b/c" → "/a/b/" and "c"; false for a path that is not absolute, names "." or "..", holds a NUL byte or
    // is the root.
    static bool splitParent(const std::string& path, std::string& parentPath, std::string& finalName);
    // The folder at `folderPath` ("/" or ending in "/"), no link followed anywhere. Throws IdentityError.
    static UniqueFd openFolder(const std::string& folderPath);
    static UniqueFd openParent(const FileURL& url, std::string& finalName);
};

// JSON: the eleven keys in field order, plain integers; decoding needs all eleven, ignores others,
// and checks every range. Works for nlohmann::json and nlohmann::ordered_json alike.
namespace FileIdentityJSON {

template <class T, class BasicJsonType>
T integer(const BasicJsonType& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end()) throw BasicJsonType::out_of_range::create(403, std::string("key '") + key + "' not found", &j);
    bool inRange = false;
    T value{};
    if (it->is_number_unsigned()) {
        auto v = it->template get<uint64_t>();
        inRange = v <= static_cast<uint64_t>(std::numeric_limits<T>::max());
        value = static_cast<T>(v);
    } else if (it->is_number_integer()) {
        auto v = it->template get<int64_t>();
        inRange = v < 0 ? std::is_signed_v<T> && v >= static_cast<int64_t>(std::numeric_limits<T>::min())
                        : static_cast<uint64_t>(v) <= static_cast<uint64_t>(std::numeric_limits<T>::max());
        value = static_cast<T>(v);
    } else {
        throw BasicJsonType::type_error::create(
            302, std::string("type of '") + key + "' must be an integer, but is " + it->type_name(), &j);
    }
    if (!inRange)
        throw BasicJsonType::out_of_range::create(406, std::string("value of '") + key + "' is out of range", &j);
    return value;
}

}  // namespace FileIdentityJSON

template <class BasicJsonType>
void to_json(BasicJsonType& j, const FileIdentity& identity) {
    j = BasicJsonType::object();
    j["device"] = identity.device;
    j["inode"] = identity.inode;
    j["mode"] = identity.mode;
    j["owner"] = identity.owner;
    j["links"] = identity.links;
    j["size"] = identity.size;
    j["modifiedSeconds"] = identity.modifiedSeconds;
    j["modifiedNanoseconds"] = identity.modifiedNanoseconds;
    j["changedSeconds"] = identity.changedSeconds;
    j["changedNanoseconds"] = identity.changedNanoseconds;
    j["flags"] = identity.flags;
}

template <class BasicJsonType>
void from_json(const BasicJsonType& j, FileIdentity& identity) {
    if (!j.is_object())
        throw BasicJsonType::type_error::create(302, std::string("type must be object, but is ") + j.type_name(), &j);
    using FileIdentityJSON::integer;
    FileIdentity decoded;
    decoded.device = integer<uint64_t>(j, "device");
    decoded.inode = integer<uint64_t>(j, "inode");
    decoded.mode = integer<uint16_t>(j, "mode");
    decoded.owner = integer<uint32_t>(j, "owner");
    decoded.links = integer<uint32_t>(j, "links");
    decoded.size = integer<int64_t>(j, "size");
    decoded.modifiedSeconds = integer<int64_t>(j, "modifiedSeconds");
    decoded.modifiedNanoseconds = integer<int64_t>(j, "modifiedNanoseconds");
    decoded.changedSeconds = integer<int64_t>(j, "changedSeconds");
    decoded.changedNanoseconds = integer<int64_t>(j, "changedNanoseconds");
    decoded.flags = integer<uint32_t>(j, "flags");
    identity = decoded;
}

}  // namespace sorvel

template <>
struct std::hash<sorvel::FileIdentity> {
    size_t operator()(const sorvel::FileIdentity& id) const noexcept {
        size_t seed = 0;
        auto mix = [&seed](uint64_t v) {
            seed ^= std::hash<uint64_t>{}(v) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
        };
        mix(id.device);
        mix(id.inode);
        mix(id.mode);
        mix(id.owner);
        mix(id.links);
        mix(static_cast<uint64_t>(id.size));
        mix(static_cast<uint64_t>(id.modifiedSeconds));
        mix(static_cast<uint64_t>(id.modifiedNanoseconds));
        mix(static_cast<uint64_t>(id.changedSeconds));
        mix(static_cast<uint64_t>(id.changedNanoseconds));
        mix(id.flags);
        return seed;
    }
};
