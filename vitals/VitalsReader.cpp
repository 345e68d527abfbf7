#include "VitalsReader.h"

#include "vitals/VitalsMath.h"

#include "platform/HexDigits.h"
#include "platform/Statx.h"
#include "platform/DirectoryStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <vector>

namespace sorvel::VitalsReader {

namespace {

// For a label and a battery, read again at every sample. Absence is normal (a disk without labels, a machine
// without batteries) and reads as none; a listing cut short only leaves one out of one sample. Its error is skipped.
std::vector<std::string> sortedEntries(const std::string& folder) {
    std::vector<std::string> names = listDirectory(folder).names;
    std::sort(names.begin(), names.end());
    return names;
}

// udev spells unsafe bytes of a label as \xNN in the link's name.
std::string decodedLabel(const std::string& name) {
    std::string label;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name.compare(i, 2, "\\x") == 0 && i + 3 < name.size()) {
            const int high = HexDigits::value(name[i + 2]);
            const int low = HexDigits::value(name[i + 3]);
            if (high >= 0 && low >= 0) {
                label.push_back(static_cast<char>(high * 16 + low));
                i += 3;
                continue;
            }
        }
        label.push_back(name[i]);
    }
    return label;
}

// The label of the block device numbered `device`, from udev's /dev/disk/by-label links.
std::optional<std::string> labelOf(std::uint64_t device) {
    const std::string folder = "/dev/disk/by-label";
    for (const std::string& name : sortedEntries(folder)) {
        struct stat status {};
        if (::stat((folder + "/" + name).c_str(), &status) == 0 && S_ISBLK(status.st_mode) &&
            status.st_rdev == device) {
            return decodedLabel(name);
        }
    }
    return std::nullopt;
}

// Whether a power adapter reports being online; nothing when the machine lists none.
std::optional<bool> adapterOnline(const std::string& supplies, const std::vector<std::string>& names) {
    std::optional<bool> online;
    for (const std::string& name : names) {
        const auto type = KernelFiles::readLine(supplies + "/" + name + "/type");
        if (!type || (*type != "Mains" && type->rfind("USB", 0) != 0)) continue;
        const auto value = KernelFiles::readInteger(supplies + "/" + name + "/online");
        if (!value) continue;
        online = online.value_or(false) || *value == 1;
    }
    return online;
}

// (current, max) of a battery: energy, else charge, else the percentage the driver works out itself.
std::optional<std::pair<std::int64_t, std::int64_t>> capacityOf(const std::string& battery) {
    for (const auto& [now, full] : {std::pair{"energy_now", "energy_full"}, std::pair{"charge_now", "charge_full"}}) {
        const auto current = KernelFiles::readInteger(battery + "/" + now);
        const auto max = KernelFiles::readInteger(battery + "/" + full);
        if (current && max) return std::pair{*current, *max};
    }
    if (const auto percent = KernelFiles::readInteger(battery + "/capacity")) return std::pair{*percent, 100};
    return std::nullopt;
}

}  // namespace

std::optional<CPUTicks> cpuTicks(const SystemRoots& roots) {
    const auto stat = KernelFiles::read(roots.proc + "/stat");
    if (!stat) return std::nullopt;
    return KernelFiles::parseCPUTicks(*stat);
}

std::optional<MemoryReading> memory(const SystemRoots& roots) {
    const auto text = KernelFiles::read(roots.proc + "/meminfo");
    if (!text) return std::nullopt;
    const auto info = KernelFiles::parseMemInfo(*text);
    const auto total = info.find("MemTotal");
    const auto free = info.find("MemFree");
    const auto available = info.find("MemAvailable");
    if (total == info.end() || free == info.end() || available == info.end() || total->second == 0) {
        return std::nullopt;
    }
    // Pages in use are internal; those the kernel can take back at once (page cache, reclaimable slabs) are
    // purgeable; nothing is counted as wired or compressed on its own, both are inside the pages in use.
    const std::uint64_t inUse = total->second - std::min(free->second, total->second);
    const std::uint64_t reclaimable = available->second - std::min(free->second, available->second);
    const std::uint64_t used = std::min(VitalsMath::memoryUsed(inUse, reclaimable, 0, 0, 1), total->second);
    const auto pressure = KernelFiles::read(roots.proc + "/pressure/memory");
    const auto level = pressure ? KernelFiles::parsePressureLevel(*pressure) : std::nullopt;
    return MemoryReading{used, total->second, VitalsMath::pressure(level.value_or(0))};
}

std::optional<DiskReading> disk(const std::string& at) {
    struct statvfs volume {};
    if (::statvfs(at.c_str(), &volume) != 0) return std::nullopt;
    const auto unit = static_cast<std::int64_t>(volume.f_frsize);
    if (volume.f_blocks == 0 || unit <= 0) return std::nullopt;
    const auto total = static_cast<std::int64_t>(volume.f_blocks) * unit;
    const auto available = std::clamp<std::int64_t>(static_cast<std::int64_t>(volume.f_bavail) * unit, 0, total);
    std::optional<std::string> label;
    if (const auto status = Statx::at(AT_FDCWD, at)) label = labelOf(status->device);
    return DiskReading{label.value_or("Startup disk"), total, available};
}

std::optional<BatteryReading> battery(const SystemRoots& roots) {
    const std::string supplies = roots.sys + "/class/power_supply";
    const auto names = sortedEntries(supplies);
    for (const std::string& name : names) {
        const std::string folder = supplies + "/" + name;
        // A mouse's or a headset's battery says its scope is the device it powers.
        if (KernelFiles::readLine(folder + "/type") != "Battery" ||
            KernelFiles::readLine(folder + "/scope") == "Device") {
            continue;
        }
        const auto capacity = capacityOf(folder);
        if (!capacity) continue;
        const auto percent = VitalsMath::batteryPercent(capacity->first, capacity->second);
        if (!percent) continue;
        const auto status = KernelFiles::readLine(folder + "/status").value_or("");
        const bool charging = status == "Charging";
        const bool onPower = adapterOnline(supplies, names)
                                 .value_or(status == "Charging" || status == "Full" || status == "Not charging");
        return BatteryReading{*percent, charging, onPower};
    }
    return std::nullopt;
}

std::map<std::string, InterfaceCounters> networkCounters(const SystemRoots& roots) {
    const auto text = KernelFiles::read(roots.proc + "/net/dev");
    if (!text) return {};
    auto counters = KernelFiles::parseNetDev(*text);
    std::erase_if(counters, [&](const auto& entry) { return !countsTowardNetwork(roots, entry.first); });
    return counters;
}

bool countsTowardNetwork(const SystemRoots& roots, const std::string& interface) {
    if (interface.empty() || interface == "." || interface == ".." || interface.find('/') != std::string::npos) {
        return false;
    }
    struct stat status {};
    return ::stat((roots.sys + "/class/net/" + interface + "/device").c_str(), &status) == 0;
}

}  // namespace sorvel::VitalsReader
