// The two safeguards every tool run rests on: the trust rules for its executable and the bounded run itself.
#include "DeveloperToolCommands.h"

#include "SorvelScanner/Policy/ReviewFailure.h"
#include "platform/Subprocess.h"
#include "platform/UnicodeText.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace sorvel::DeveloperToolCommands {

namespace {

// The group whose members may share a tool folder, looked up once per process.
std::optional<gid_t> adminGroup() {
    // The static initialiser runs on the first call and its answer is kept for the life of the
    // process, including the empty one when the lookup fails.
    static const std::optional<gid_t> id = []() -> std::optional<gid_t> {
        group entry{};
        group* found = nullptr;
        std::string buffer(16384, '\0');
        // getgrnam_r returns 0 with a null result when no such group exists, so both tests are
        // needed. Its strings live in the local buffer; the numeric ID is copied out before that
        // is freed.
        if (::getgrnam_r("admin", &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
        return found->gr_gid;
    }();
    return id;
}

bool ownedByRootOrUser(const struct stat& status) { return status.st_uid == 0 || status.st_uid == ::getuid(); }

constexpr char32_t escape = 0x1B;

}  // namespace

std::optional<FileURL> trustedExecutable(const std::string& path) {
    // realpath allocates its result with malloc, so it must be released with free. Links are
    // resolved first, so the checks below look at the real file and its real folder.
    std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
    if (!real) return std::nullopt;
    const FileURL resolved(real.get());

    struct stat file {};
    if (::stat(resolved.path.c_str(), &file) != 0 || !S_ISREG(file.st_mode)) return std::nullopt;
    if ((file.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0) return std::nullopt;
    if ((file.st_mode & (S_IWGRP | S_IWOTH)) != 0) return std::nullopt;
    if (!ownedByRootOrUser(file)) return std::nullopt;

    struct stat folder {};
    if (::stat(resolved.deletingLastPathComponent().path.c_str(), &folder) != 0) return std::nullopt;
    if ((folder.st_mode & S_IWOTH) != 0) return std::nullopt;
    // An empty optional differs from any group ID, so without an "admin" group a group-writable
    // folder is refused. With one, mode 0775 passes when the folder belongs to that group.
    if ((folder.st_mode & S_IWGRP) != 0 && folder.st_gid != adminGroup()) return std::nullopt;
    if (!ownedByRootOrUser(folder)) return std::nullopt;
    return resolved;
}

Execution execute(const std::string& path, const std::vector<std::string>& arguments,
                  const std::map<std::string, std::string>& environment, const FileURL& directory, double timeout,
                  const std::function<void(const std::string&)>& output, std::stop_token stop, double killGrace) {
    Subprocess::Request request;
    request.executable = path;
    request.arguments = arguments;
    request.environment = environment;
    request.directory = directory.path;
    request.timeout = Subprocess::Seconds(timeout);
    request.outputLimit = outputLimit;
    request.killGrace = Subprocess::Seconds(killGrace);
    request.stop = std::move(stop);
    // The reference capture is valid because the request lives no longer than this call. Without a
    // callback the field stays unset, since calling an empty std::function throws.
    if (output) request.output = [&output](std::string_view captured) { output(capturedText(captured)); };

    Subprocess::Result result;
    try {
        result = Subprocess::run(request);
    } catch (const SubprocessError& error) {
        throw ReviewFailure("The tool could not be started: " + std::string(error.what()));
    }
    return {result.status, capturedText(result.output), result.cancelled, result.timedOut};
}

std::string printable(std::string_view text) {
    std::u32string kept;
    bool inSequence = false;
    for (char32_t scalar : UnicodeText::scalars(text)) {
        // For ESC [ 3 1 m, the bracket, 3 and 1 keep the sequence open and m (109) closes it, so
        // the text after m is kept. A sequence cut off by the end of the text is dropped.
        if (inSequence) {
            // Parameters and intermediates keep the sequence going; its final character ends it.
            inSequence = scalar < 64 || scalar == U'[' || scalar > 126;
            continue;
        }
        if (scalar == U'\t' || scalar == U'\n') {
            kept.push_back(scalar);
        } else if (scalar == escape) {
            // ESC is itself a control character, so it must be caught before the general filter;
            // otherwise it alone would vanish and "[31m" would stay as visible text.
            inSequence = true;
        } else if (!UnicodeText::isControlOrFormat(scalar)) {
            kept.push_back(scalar);
        }
    }
    return UnicodeText::utf8(kept);
}

// Decoding into scalars already replaces every invalid sequence, a character cut by the trimming included.
std::string capturedText(std::string_view bytes) { return printable(bytes); }

}  // namespace sorvel::DeveloperToolCommands
