/*
 * Turns the text written by the crash handler into a CrashEvent. event() reads the header lines,
 * then the frame addresses, then the image map, and only afterwards matches each address to the
 * mapping that contains it. The mapping gives an offset in the image file, which is added to that
 * image's load address in the present process to look up a function name. The operating system
 * context is gathered separately and passed in, so the parsing itself depends on the record and
 * the images loaded now.
 */
#include "CrashRecord.h"

#include "platform/FileContents.h"
#include "platform/FileURL.h"
#include "platform/Uuid.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/utsname.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

namespace sorvel::CrashRecord {

namespace {

using nlohmann::json;

struct Mapping {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    std::uintptr_t fileOffset = 0;
    std::string path;
};

// The prefix is removed because from_chars does not accept it, and the whole text must be digits:
// 0x1f gives 31, while an empty text, 1g or a value too large gives nothing.
std::optional<std::uintptr_t> hex(std::string_view text) {
    if (text.substr(0, 2) == "0x") text.remove_prefix(2);
    std::uintptr_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// "start-end perms offset dev inode path"; only file-backed lines matter.
std::optional<Mapping> mapping(std::string_view line) {
    std::istringstream in{std::string(line)};
    std::string range, permissions, offset, device, inode, path;
    if (!(in >> range >> permissions >> offset >> device >> inode)) return std::nullopt;
    // Reads the rest of the line rather than one word, so a path with spaces stays whole.
    // Anonymous memory has no path and entries such as [stack] do not start with a slash, so both
    // are dropped.
    std::getline(in >> std::ws, path);
    if (path.empty() || path.front() != '/') return std::nullopt;
    const auto dash = range.find('-');
    if (dash == std::string::npos) return std::nullopt;
    const auto start = hex(std::string_view(range).substr(0, dash));
    const auto end = hex(std::string_view(range).substr(dash + 1));
    const auto fileOffset = hex(offset);
    if (!start || !end || !fileOffset) return std::nullopt;
    return Mapping{*start, *end, *fileOffset, path};
}

std::string hexText(std::uintptr_t value) {
    char buffer[2 + 2 * sizeof value];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    return "0x" + std::string(buffer, result.ptr);
}

// The load address of an image in this process, to name functions by their offset in the same file.
std::optional<std::uintptr_t> currentLoadAddress(const std::string& path) {
    struct Search {
        const std::string* path;
        std::string program;
        std::optional<std::uintptr_t> base;
    } search{&path, {}, std::nullopt};
    std::error_code ignored;
    search.program = std::filesystem::read_symlink("/proc/self/exe", ignored).string();
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* s = static_cast<Search*>(data);
            // The program itself is listed without a name.
            const std::string name =
                info->dlpi_name != nullptr && info->dlpi_name[0] != '\0' ? info->dlpi_name : s->program;
            // A nonzero return stops dl_iterate_phdr, so the first match wins.
            if (name == *s->path) {
                s->base = info->dlpi_addr;
                return 1;
            }
            return 0;
        },
        &search);
    return search.base;
}

// dladdr can find an image but no symbol, hence the separate null check. A name that does not
// demangle, such as that of a C function, is returned as it stands.
std::optional<std::string> functionName(std::uintptr_t address) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(address), &info) == 0 || info.dli_sname == nullptr) return std::nullopt;
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so it has to be released with free.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status), &std::free);
    return std::string(status == 0 && demangled ? demangled.get() : info.dli_sname);
}

std::string signalName(int signal) {
    switch (signal) {
    case 4: return "SIGILL";
    case 5: return "SIGTRAP";
    case 6: return "SIGABRT";
    case 7: return "SIGBUS";
    case 8: return "SIGFPE";
    case 11: return "SIGSEGV";
    case 31: return "SIGSYS";
    default: return "SIGNAL " + std::to_string(signal);
    }
}

std::string osReleaseValue(const std::string& text, std::string_view key) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // The key must start the line and be followed by the equals sign, so NAME does not match
        // PRETTY_NAME=.
        if (line.rfind(std::string(key) + "=", 0) != 0) continue;
        std::string value = line.substr(key.size() + 1);
        // Strips one matching pair of quotes, so VERSION_ID="24.04" yields 24.04. The size check
        // keeps a lone quote from counting as both ends.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            value = value.substr(1, value.size() - 2);
        }
        return value;
    }
    return {};
}

}  // namespace

std::map<std::string, json> operatingSystemContext() {
    // /etc/os-release is usually a link to the vendor's file, which is read without following links.
    std::string release;
    for (const char* path : {"/usr/lib/os-release", "/etc/os-release"}) {
        try {
            // A missing, empty or unreadable file leaves the text empty and the loop tries the
            // next path. If both fail, name and version are empty strings.
            release = FileContents::readIfPresent(FileURL(path), 64 * 1024).value_or("");
        } catch (const std::exception&) {
            release.clear();
        }
        if (!release.empty()) break;
    }
    json os = {{"name", osReleaseValue(release, "NAME")}, {"version", osReleaseValue(release, "VERSION_ID")}};
    utsname names{};
    if (::uname(&names) == 0) {
        os["kernel_version"] = names.release;
        os["machine"] = names.machine;
    }
    return {{"os", std::move(os)}};
}

std::optional<CrashEvent> event(std::string_view record, double timestamp,
                                const std::map<std::string, json>& osContext) {
    std::istringstream in{std::string(record.substr(0, maximumBytes))};
    std::string line;
    // Only the first line decides whether this is a record. One cut short after it still becomes
    // an event, with the defaults below for whatever is absent.
    if (!std::getline(in, line) || line != "SorvelCrashRecord 1") return std::nullopt;
    std::string kind = "signal";
    int signal = 0;
    int code = 0;
    std::vector<std::uintptr_t> addresses;
    std::vector<Mapping> mappings;
    bool inMaps = false;
    while (std::getline(in, line)) {
        // Tested first, so that after the maps line nothing is read as a header or frame. Lines
        // that do not parse as file mappings are skipped.
        if (inMaps) {
            if (auto found = mapping(line)) mappings.push_back(std::move(*found));
        } else if (line == "maps") {
            inMaps = true;
        } else if (line.rfind("kind ", 0) == 0) {
            kind = line.substr(5);
        } else if (line.rfind("signal ", 0) == 0) {
            signal = std::atoi(line.c_str() + 7);
        } else if (line.rfind("code ", 0) == 0) {
            code = std::atoi(line.c_str() + 5);
        } else if (line.rfind("frame ", 0) == 0) {
            if (auto address = hex(std::string_view(line).substr(6))) addresses.push_back(*address);
        }
    }

    CrashStackTrace trace;
    std::map<std::string, std::uintptr_t> imageBases;
    for (const auto address : addresses) {
        CrashStackFrame frame;
        frame.instructionAddress = hexText(address);
        for (const auto& map : mappings) {
            // The end of a mapping is exclusive. An address that lies in no mapping keeps only its
            // instruction address.
            if (address < map.start || address >= map.end) continue;
            frame.package = map.path;
            // With a mapping at 0x5000 of file offset 0x1000, address 0x5234 gives offset 0x1234,
            // and the image base below becomes 0x5000 - 0x1000 = 0x4000.
            const std::uintptr_t offset = address - map.start + map.fileOffset;
            // The first frame found in an image sets its base, so each path is listed once and
            // images without a frame are left out.
            if (!imageBases.count(map.path)) imageBases[map.path] = map.start - map.fileOffset;
            if (const auto base = currentLoadAddress(map.path)) frame.function = functionName(*base + offset);
            if (!frame.function) frame.function = hexText(offset);
            break;
        }
        trace.frames.push_back(std::move(frame));
    }
    // Innermost frame last, as crash services expect.
    std::reverse(trace.frames.begin(), trace.frames.end());

    CrashEvent result;
    result.eventID = Uuid::random().uuidString();
    result.timestamp = timestamp;
    result.contexts = osContext;
    CrashException exception;
    // A terminate record carries SIGABRT as its signal, so the kind is what tells it from a plain
    // abort. Signal 11 with code 1 gives the value "SIGSEGV (code 1)".
    exception.type = kind == "terminate" ? "std::terminate" : signalName(signal);
    exception.value = exception.type + " (code " + std::to_string(code) + ")";
    exception.mechanism = CrashMechanism{kind, std::nullopt, json{{"signal", signal}, {"code", code}}};
    exception.stacktrace = trace;
    result.exceptions.push_back(std::move(exception));
    result.threads.push_back({std::nullopt, true, std::nullopt});
    for (const auto& [path, base] : imageBases) result.debugImages.push_back({path, hexText(base)});
    return result;
}

}  // namespace sorvel::CrashRecord
