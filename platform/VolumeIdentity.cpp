#include "VolumeIdentity.h"

#include "Statx.h"
#include "UniqueFd.h"
#include "DirectoryStream.h"

#include <blkid/blkid.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>

namespace sorvel::VolumeIdentity {

namespace {

// mountinfo escapes space, tab, newline and backslash as \ooo.
std::string unescaped(std::string_view field) {
    std::string result;
    result.reserve(field.size());
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string_view digits = field.substr(i + 1, 3);
            bool octal = digits.size() == 3;
            for (char c : digits) octal = octal && c >= '0' && c <= '7';
            if (octal) {
                result.push_back(
                    static_cast<char>(((digits[0] - '0') << 6) | ((digits[1] - '0') << 3) | (digits[2] - '0')));
                i += 3;
                continue;
            }
        }
        result.push_back(field[i]);
    }
    return result;
}

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> result;
    size_t start = 0;
    while (start < line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string_view::npos) end = line.size();
        if (end > start) result.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

template <class T>
bool number(std::string_view text, T& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

std::string readSmallFile(const char* path, size_t limit) {
    UniqueFd fd(::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd) return {};
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        text.append(buffer, static_cast<size_t>(count));
        if (text.size() > limit) return {};
    }
    return text;
}

// Block devices the mount may stand on: its own device number, and the device its source names.
std::set<dev_t> blockDevicesOf(const MountInfoEntry& mount) {
    std::set<dev_t> devices;
    if (major(mount.device) != 0) devices.insert(static_cast<dev_t>(mount.device));
    if (mount.source.starts_with("/dev/")) {
        struct stat status {};
        if (::stat(mount.source.c_str(), &status) == 0 && S_ISBLK(status.st_mode)) devices.insert(status.st_rdev);
    }
    return devices;
}

// The links are absent where udev does not run (containers), and a listing cut short only misses a match: the udev
// database is asked next either way, so the listing's error is skipped.
std::optional<std::string> uuidFromLinks(const std::set<dev_t>& devices) {
    DirectoryStream directory(std::string("/dev/disk/by-uuid"));
    while (const dirent* entry = directory.next()) {
        if (entry->d_name[0] == '.') continue;
        const std::string path = std::string("/dev/disk/by-uuid/") + entry->d_name;
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0 && S_ISBLK(status.st_mode) && devices.contains(status.st_rdev))
            return std::string(entry->d_name);
    }
    return std::nullopt;
}

std::optional<std::string> uuidFromUdev(const std::set<dev_t>& devices) {
    for (dev_t device : devices) {
        const std::string path =
            "/run/udev/data/b" + std::to_string(major(device)) + ":" + std::to_string(minor(device));
        const std::string text = readSmallFile(path.c_str(), 1 << 20);
        constexpr std::string_view key = "E:ID_FS_UUID=";
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const std::string_view line(text.data() + start, end - start);
            if (line.starts_with(key) && line.size() > key.size()) return std::string(line.substr(key.size()));
            start = end + 1;
        }
    }
    return std::nullopt;
}

struct Probed {
    std::optional<std::string> uuid, type, label;
};

// Reads the superblock itself (needs read access to the device): udev may not have described it.
Probed probeDevices(const std::set<dev_t>& devices) {
    Probed result;
    for (dev_t device : devices) {
        std::unique_ptr<char, decltype(&::free)> name(::blkid_devno_to_devname(device), &::free);
        if (!name) continue;
        std::unique_ptr<blkid_struct_probe, decltype(&::blkid_free_probe)> probe(
            ::blkid_new_probe_from_filename(name.get()), &::blkid_free_probe);
        if (!probe) continue;
        ::blkid_probe_enable_superblocks(probe.get(), 1);
        ::blkid_probe_set_superblocks_flags(probe.get(), BLKID_SUBLKS_UUID | BLKID_SUBLKS_TYPE | BLKID_SUBLKS_LABEL);
        if (::blkid_do_safeprobe(probe.get()) != 0) continue;
        auto value = [&](const char* key) -> std::optional<std::string> {
            const char* data = nullptr;
            if (::blkid_probe_lookup_value(probe.get(), key, &data, nullptr) != 0 || !data || !*data)
                return std::nullopt;
            return std::string(data);
        };
        result = {value("UUID"), value("TYPE"), value("LABEL")};
        return result;
    }
    return result;
}

}  // namespace

std::vector<MountInfoEntry> parseMountInfo(std::string_view text) {
    std::vector<MountInfoEntry> mounts;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const auto parts = fields(text.substr(start, end - start));
        start = end + 1;

        // id parent major:minor root mountpoint options [optional fields...] - type source superoptions
        size_t separator = 6;
        while (separator < parts.size() && parts[separator] != "-") ++separator;
        if (parts.size() < 6 || separator + 2 >= parts.size()) continue;
        MountInfoEntry entry;
        const std::string_view device = parts[2];
        const size_t colon = device.find(':');
        unsigned major = 0, minor = 0;
        if (!number(parts[0], entry.mountID) || !number(parts[1], entry.parentID) || colon == std::string_view::npos ||
            !number(device.substr(0, colon), major) || !number(device.substr(colon + 1), minor))
            continue;
        entry.device = makedev(major, minor);
        entry.root = unescaped(parts[3]);
        entry.mountPoint = unescaped(parts[4]);
        entry.fileSystemType = unescaped(parts[separator + 1]);
        entry.source = unescaped(parts[separator + 2]);
        mounts.push_back(std::move(entry));
    }
    return mounts;
}

std::vector<MountInfoEntry> currentMounts() { return parseMountInfo(readSmallFile("/proc/self/mountinfo", 64u << 20)); }

std::optional<MountInfoEntry> mountOf(uint64_t device, std::optional<uint64_t> mountID,
                                      const std::vector<MountInfoEntry>& mounts) {
    if (mountID) {
        for (const auto& mount : mounts)
            if (mount.mountID == *mountID) return mount;
    }
    std::optional<MountInfoEntry> found;
    for (const auto& mount : mounts)
        if (mount.device == device) found = mount;
    return found;
}

std::string fallbackIdentity(const MountInfoEntry& mount, uint32_t fsidLow, uint32_t fsidHigh) {
    char fsid[17];
    std::snprintf(fsid, sizeof fsid, "%08x%08x", fsidLow, fsidHigh);
    return mount.fileSystemType + ":" + fsid + ":" + mount.source;
}

std::optional<std::string> of(int dirfd, const std::string& name) {
    // O_PATH opens the object itself, a link included, without reading anything from it.
    UniqueFd fd(::openat(dirfd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return std::nullopt;
    const auto record = Statx::of(fd.get());
    if (!record) return std::nullopt;
    const auto mount = mountOf(record->device, record->mountID, currentMounts());
    if (!mount) return std::nullopt;

    const auto devices = blockDevicesOf(*mount);
    if (!devices.empty()) {
        if (auto uuid = uuidFromLinks(devices)) return uuid;
        if (auto uuid = uuidFromUdev(devices)) return uuid;
        if (auto uuid = probeDevices(devices).uuid) return uuid;
    }
    struct statfs info {};
    if (::fstatfs(fd.get(), &info) != 0) return std::nullopt;
    uint32_t words[2] = {};
    static_assert(sizeof(info.f_fsid) == sizeof(words));
    std::memcpy(words, &info.f_fsid, sizeof words);
    return fallbackIdentity(*mount, words[0], words[1]);
}

std::optional<Volume> volumeOf(int dirfd, const std::string& name) {
    UniqueFd fd(::openat(dirfd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return std::nullopt;
    const auto record = Statx::of(fd.get());
    if (!record) return std::nullopt;
    auto mount = mountOf(record->device, record->mountID, currentMounts());
    if (!mount) return std::nullopt;
    Volume volume{*mount, {}, {}, {}};
    const auto devices = blockDevicesOf(*mount);
    if (devices.empty()) return volume;
    const Probed probed = probeDevices(devices);
    volume.uuid = uuidFromLinks(devices);
    if (!volume.uuid) volume.uuid = uuidFromUdev(devices);
    if (!volume.uuid) volume.uuid = probed.uuid;
    volume.deviceType = probed.type;
    volume.label = probed.label;
    return volume;
}

}  // namespace sorvel::VolumeIdentity
