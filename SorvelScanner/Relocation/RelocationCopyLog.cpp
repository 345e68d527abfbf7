#include "RelocationCopyLog.h"

#include "RelocationContent.h"
#include "RelocationFilesProbe.h"
#include "platform/AtomicFile.h"
#include "platform/FileContents.h"
#include "platform/FileError.h"
#include "platform/SaturatingMath.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace sorvel {

namespace {

// Copies of the largest items log a few hundred bytes an entry.
constexpr std::size_t maximumLogBytes = std::size_t{1} << 30;

FileURL logURL(const FileURL& directory, const Uuid& id) { return directory.appending(id.uuidString() + ".copy-log"); }

bool sameAsWritten(const RelocationEntry& now, const RelocationEntry& written, const RelocationCopyLog::Record& record,
                   RelocationFormat format) {
    if (now.kind != written.kind) return false;
    switch (now.kind) {
    case RelocationEntry::Kind::directory: return true;
    case RelocationEntry::Kind::symlink: return now.linkTarget == written.linkTarget;
    case RelocationEntry::Kind::file: break;
    }
    if (now.size != written.size) return false;
    if (!RelocationFilesProbe::keepsInodes(format)) {
        // Saturated: a hand-edited log may hold any time.
        const std::int64_t drift = SaturatingMath::subtract(now.modifiedSeconds, written.modifiedSeconds);
        return drift >= -2 && drift <= 2;
    }
    const auto changed = record.lastChange.find(written.inode);
    return now.inode == written.inode && now.modifiedSeconds == written.modifiedSeconds &&
           now.modifiedNanoseconds == written.modifiedNanoseconds &&
           (!now.statusChanged || changed == record.lastChange.end() || *now.statusChanged == changed->second);
}

// The file at `path` in the copy holds what was written there: the logged digest, or for a log without one the same
// bytes as the item's file at that place.
bool writtenBytesRemain(const std::string& path, const RelocationEntry& written,
                        const RelocationCopyLog::Contents& contents) {
    const UniqueFd copied = RelocationContent::openBelow(contents.copy, path);
    if (!copied) return false;
    if (written.contentDigest)
        return RelocationContent::digest(copied.get(), contents.checkStop) == written.contentDigest;
    const UniqueFd original = contents.source < 0 ? UniqueFd() : RelocationContent::openBelow(contents.source, path);
    return original && RelocationContent::same(copied.get(), original.get(), contents.checkStop);
}

// The entry begun but not ended holds nothing the item does not hold at that place: a file only its first bytes, a
// link its target.
bool unfinishedFromSource(const std::string& path, const RelocationEntry& now,
                          const RelocationCopyLog::Contents& contents) {
    switch (now.kind) {
    case RelocationEntry::Kind::directory: return true;
    case RelocationEntry::Kind::symlink: {
        if (!contents.sourceInventory) return false;
        const auto recorded = contents.sourceInventory->find(path);
        return recorded != contents.sourceInventory->end() && recorded->second.linkTarget == now.linkTarget;
    }
    case RelocationEntry::Kind::file: break;
    }
    const UniqueFd copied = RelocationContent::openBelow(contents.copy, path);
    const UniqueFd original = contents.source < 0 ? UniqueFd() : RelocationContent::openBelow(contents.source, path);
    return copied && original && RelocationContent::beginsWhole(copied.get(), original.get(), contents.checkStop);
}

}  // namespace

RelocationCopyLog::RelocationCopyLog(const FileURL& directory, const Uuid& id) : url_(logURL(directory, id)) {
    createDirectories(directory, 0700);
    file_ = UniqueFd(
        ::open(url_.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
    if (!file_) throw FileError::writing(url_, errno);
}

void RelocationCopyLog::append(const std::string& line) {
    for (size_t done = 0; done < line.size();) {
        const ssize_t step = ::write(file_.get(), line.data() + done, line.size() - done);
        if (step < 0 && errno == EINTR) continue;
        if (step < 0) throw FileError::writing(url_, errno);
        done += static_cast<size_t>(step);
    }
}

void RelocationCopyLog::begin(const std::string& path, RelocationEntry::Kind kind) {
    append(nlohmann::json{{"begin", path}, {"kind", std::string(rawValue(kind))}}.dump() + "\n");
}

void RelocationCopyLog::end(const std::string& path, const RelocationEntry& written) {
    append(nlohmann::json{{"end", path}, {"entry", written}}.dump() + "\n");
}

std::optional<RelocationCopyLog::Record> RelocationCopyLog::read(const FileURL& directory, const Uuid& id) {
    std::optional<std::string> text;
    try {
        text = FileContents::readIfPresent(logURL(directory, id), maximumLogBytes);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    Record record;
    if (!text) return record;
    for (size_t start = 0; start < text->size();) {
        const size_t end = text->find('\n', start);
        if (end == std::string::npos) break;  // cut short by the end of the process
        try {
            const nlohmann::json line = nlohmann::json::parse(text->substr(start, end - start));
            if (line.contains("begin")) {
                const auto kind = relocationEntryKind(line.at("kind").get<std::string>());
                if (!kind) return std::nullopt;
                record.unfinished.emplace(line.at("begin").get<std::string>(), *kind);
            } else {
                const std::string path = line.at("end").get<std::string>();
                const RelocationEntry entry = line.at("entry").get<RelocationEntry>();
                if (entry.kind == RelocationEntry::Kind::file && entry.statusChanged)
                    record.lastChange[entry.inode] = *entry.statusChanged;
                record.written.insert_or_assign(path, entry);
                if (record.unfinished && record.unfinished->first == path) record.unfinished.reset();
            }
        } catch (const std::exception&) {
            return std::nullopt;
        }
        start = end + 1;
    }
    return record;
}

void RelocationCopyLog::remove(const FileURL& directory, const Uuid& id) noexcept {
    ::unlink(logURL(directory, id).path.c_str());
}

bool RelocationCopyLog::holdsOnly(const Record& record, const RelocationInventory& tree, RelocationFormat format,
                                  const Contents& contents) {
    const bool byContent = !RelocationFilesProbe::keepsInodes(format);
    if (byContent && contents.copy < 0) return false;
    for (const auto& [path, now] : tree) {
        if (path.empty()) {
            if (now.kind != RelocationEntry::Kind::directory) return false;
            continue;
        }
        if (const auto written = record.written.find(path); written != record.written.end()) {
            if (!sameAsWritten(now, written->second, record, format)) return false;
            if (byContent && now.kind == RelocationEntry::Kind::file &&
                !writtenBytesRemain(path, written->second, contents))
                return false;
            continue;
        }
        if (!record.unfinished || record.unfinished->first != path || record.unfinished->second != now.kind)
            return false;
        if (byContent && !unfinishedFromSource(path, now, contents)) return false;
    }
    return true;
}

}  // namespace sorvel
