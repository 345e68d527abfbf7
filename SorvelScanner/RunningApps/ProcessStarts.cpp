#include "ProcessStarts.h"

#include "platform/FileContents.h"
#include "platform/UniqueFd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>
#include <string_view>

namespace sorvel::ProcessStarts {

namespace {

// Beyond this many ids a fresh listing costs less than looking at each.
constexpr std::int32_t mostIdentifiers = 1024;

// /proc/loadavg counts ids in the reader's namespace, /proc/<id> in the namespace /proc was mounted for.
bool procIsOurs() {
    static const bool ours = [] {
        char link[32];
        const ssize_t length = ::readlink("/proc/self", link, sizeof link);
        return length > 0 && std::string_view(link, static_cast<std::size_t>(length)) == std::to_string(::getpid());
    }();
    return ours;
}

std::optional<std::int64_t> numberAfter(std::string_view text, std::string_view key) {
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = text.substr(at + key.size());
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    std::int64_t value = 0;
    if (std::from_chars(rest.data(), rest.data() + rest.size(), value).ec != std::errc()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::int32_t> mark() {
    if (!procIsOurs()) return std::nullopt;
    UniqueFd proc(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!proc) return std::nullopt;
    // "0.52 0.58 0.59 2/617 12345": the last field is the last id handed out.
    const auto text = FileContents::readAt(proc.get(), "loadavg", 256);
    if (!text) return std::nullopt;
    const std::size_t space = text->find_last_of(' ', text->find_last_not_of(" \n"));
    if (space == std::string::npos) return std::nullopt;
    std::int32_t last = 0;
    const char* begin = text->data() + space + 1;
    if (std::from_chars(begin, text->data() + text->size(), last).ec != std::errc() || last < 0) return std::nullopt;
    return last;
}

std::optional<std::vector<std::int32_t>> startedBetween(std::int32_t since, std::int32_t now) {
    if (now < since || now - since > mostIdentifiers) return std::nullopt;
    UniqueFd proc(::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!proc) return std::nullopt;
    std::vector<std::int32_t> started;
    for (std::int32_t id = since + 1; id <= now; ++id) {
        // A thread's id opens as a folder too; its status names the process it belongs to.
        const std::string name = std::to_string(id) + "/status";
        const auto status = FileContents::readAt(proc.get(), name.c_str(), 1u << 16);
        if (!status) {
            if (errno == ENOENT || errno == ESRCH) continue;  // ended already
            started.push_back(id);  // the listings judge what they cannot read
            continue;
        }
        const auto group = numberAfter(*status, "\nTgid:");
        if (!group || *group == id) started.push_back(id);
    }
    return started;
}

}  // namespace sorvel::ProcessStarts
