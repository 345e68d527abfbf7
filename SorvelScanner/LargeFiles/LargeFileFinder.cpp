#include "LargeFileFinder.h"

#include "SorvelScanner/Policy/FilePolicy.h"
#include "platform/CancellationError.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace sorvel::LargeFileFinder {

namespace {

using TimePoint = std::chrono::system_clock::time_point;

constexpr int64_t cancellationInterval = 4096;

std::string csvQuoted(std::string_view text) {
    std::string result = "\"";
    for (char c : text) {
        if (c == '"') result.push_back('"');
        result.push_back(c);
    }
    result.push_back('"');
    return result;
}

// A spreadsheet would run a cell starting with one of these as a formula.
std::string defusedCell(std::string text) {
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos)
        text.insert(text.begin(), '\'');
    return text;
}

// ISO 8601 in UTC to the second, e.g. 2024-01-31T09:05:00Z.
std::string iso8601(TimePoint time) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time.time_since_epoch()).count();
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (!gmtime_r(&t, &parts)) return {};
    char buffer[64];
    const size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return std::string(buffer, length);
}

}  // namespace

bool isInstallerOrArchive(const FileURL& url) {
    const std::string extension = url.pathExtension();
    if (extension.empty()) return false;
    const std::string lowered = UnicodeText::lowercased(extension);
    return std::find(installerAndArchiveExtensions.begin(), installerAndArchiveExtensions.end(), lowered) !=
           installerAndArchiveExtensions.end();
}

std::vector<LargeFileCandidate> find(const NodeStore& store, NodeID root, SizeMode mode, const LargeFileFilter& filter,
                                     size_t limit, TimePoint now, const FileURL& home, std::stop_token stop) {
    if (root < 0 || root >= store.count()) return {};

    std::optional<TimePoint> cutoff;
    if (filter.olderThanDays)
        cutoff = now - std::chrono::duration_cast<TimePoint::duration>(std::chrono::seconds(86'400) *
                                                                       static_cast<int64_t>(*filter.olderThanDays));
    const std::string downloads = home.appending("Downloads", true).path;
    // Built once: the personal test runs only for files that passed every cheaper test.
    std::optional<PersonalLocations> personal;

    const FileFlags excluded = FileFlags::directory | FileFlags::hardLinkDuplicate | FileFlags::symlink;
    std::vector<LargeFileCandidate> candidates;
    int64_t visited = 0;
    NodeID node = root;
    for (;;) {
        if (++visited % cancellationInterval == 0) checkCancellation(stop);

        const FileFlags flags = store.flags(node);
        if ((flags & excluded).isEmpty()) {
            const auto identity = store.identity(node);
            const int64_t bytes = store.size(node, mode);
            if (identity && identity->isRegular() && bytes >= filter.minimumBytes) {
                const TimePoint modified = identity->modifiedTime();
                if (!cutoff || modified < *cutoff) {
                    FileURL url = store.url(node);
                    const bool installer = isInstallerOrArchive(url);
                    if (!filter.installersAndArchivesOnly || installer) {
                        if (!personal) personal.emplace(home);
                        if (!personal->protectionReason(url)) {
                            const bool inDownloads = FilePolicy::contains(downloads, url.path);
                            candidates.push_back(
                                {node, std::move(url), bytes, modified, *identity, installer, inDownloads});
                        }
                    }
                }
            }
        }

        // Depth-first pre-order over the sibling links; a package is never entered.
        const NodeID child = store.firstChildID(node);
        if (child != invalidNodeID && !flags.contains(FileFlags::package)) {
            node = child;
            continue;
        }
        while (node != root && store.nextSiblingID(node) == invalidNodeID) node = store.parentID(node);
        if (node == root) break;
        node = store.nextSiblingID(node);
    }

    checkCancellation(stop);
    const size_t kept = std::min(limit, candidates.size());
    const auto order = [](const LargeFileCandidate& a, const LargeFileCandidate& b) {
        return a.bytes != b.bytes ? a.bytes > b.bytes : a.id < b.id;
    };
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<ptrdiff_t>(kept), candidates.end(), order);
    candidates.resize(kept);
    return candidates;
}

std::string csv(const std::vector<LargeFileCandidate>& candidates) {
    std::string text = "Name,Bytes,Last modified,Path\n";
    for (const auto& candidate : candidates) {
        text += csvQuoted(defusedCell(UnicodeText::decodedForDisplay(candidate.name())));
        text += ',';
        text += std::to_string(candidate.bytes);
        text += ',';
        text += iso8601(candidate.modified);
        text += ',';
        text += csvQuoted(UnicodeText::decodedForDisplay(candidate.url.path));
        text += '\n';
    }
    return text;
}

}  // namespace sorvel::LargeFileFinder
