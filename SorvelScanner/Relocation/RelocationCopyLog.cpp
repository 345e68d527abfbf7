#include "RelocationCopyLog.h"

#include "RelocationFilesProbe.h"
#include "platform/AtomicFile.h"
#include "platform/FileContents.h"
#include "platform/FileError.h"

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
        const std::int64_t drift = now.modifiedSeconds - written.modifiedSeconds;
        return drift >= -2 && drift <= 2;
    }
    const auto changed = record.lastChange.find(written.inode);
    return now.inode == written.inode && now.modifiedSeconds == written.modifiedSeconds &&
           now.modifiedNanoseconds == written.modifiedNanoseconds &&
           (!now.statusChanged || changed == record.lastChange.end() || *now.statusChanged == changed->second);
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

bool RelocationCopyLog::holdsOnly(const Record& record, const RelocationInventory& tree, RelocationFormat format) {
    for (const auto& [path, now] : tree) {
        if (path.empty()) {
            if (now.kind != RelocationEntry::Kind::directory) return false;
            continue;
        }
        if (const auto written = record.written.find(path); written != record.written.end()) {
            if (!sameAsWritten(now, written->second, record, format)) return false;
            continue;
        }
        if (!record.unfinished || record.unfinished->first != path || record.unfinished->second != now.kind)
            return false;
    }
    return true;
}

}  // namespace sorvel
