#include "SorvelScanner/Duplicates/DuplicateFinder.h"

#include "SorvelScanner/Duplicates/VerifiedFile.h"
#include "SorvelScanner/Policy/PathMatcher.h"
#include "SorvelScanner/Policy/ReviewFailure.h"
#include "model/IdentityError.h"
#include "platform/CancellationError.h"
#include "platform/PathComponents.h"
#include "platform/Statx.h"
#include "platform/UnicodeText.h"

#include <openssl/evp.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>

namespace sorvel::DuplicateFinder {

namespace {

constexpr const char* changedOrShared = "A duplicate candidate changed or shares its inode.";
constexpr const char* changedDuringHashing = "File changed during hashing.";
constexpr const char* changedDuringVerification = "File changed during byte verification.";

// One SHA-256 computation after another on one context: the digest is looked up once per analysis.
class Sha256 {
public:
    Sha256() : digest_(EVP_MD_fetch(nullptr, "SHA256", nullptr)), context_(EVP_MD_CTX_new()) {
        if (!digest_ || !context_) throw std::bad_alloc();
    }
    void start() {
        if (EVP_DigestInit_ex2(context_.get(), digest_.get(), nullptr) != 1) throw std::bad_alloc();
    }
    void update(std::span<const std::uint8_t> bytes) { EVP_DigestUpdate(context_.get(), bytes.data(), bytes.size()); }
    std::string hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context_.get(), digest, &length);
        static constexpr char digits[] = "0123456789abcdef";
        std::string text;
        text.reserve(std::size_t(length) * 2);
        for (unsigned int i = 0; i < length; ++i) {
            text.push_back(digits[digest[i] >> 4]);
            text.push_back(digits[digest[i] & 0xF]);
        }
        return text;
    }

private:
    struct FreeDigest {
        void operator()(EVP_MD* digest) const { EVP_MD_free(digest); }
    };
    struct FreeContext {
        void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
    };
    std::unique_ptr<EVP_MD, FreeDigest> digest_;
    std::unique_ptr<EVP_MD_CTX, FreeContext> context_;
};

// Sends throttled copies of the state it builds to the analysis' callback, when there is one.
class DuplicateProgressReporter {
public:
    explicit DuplicateProgressReporter(const ProgressFunction& sink) : sink_(sink) {}

    bool active() const { return bool(sink_); }
    DuplicateProgress state;

    void send() {
        if (sink_) sink_(state);
    }
    void sendNow() {
        if (!sink_) return;
        last_ = now();
        sink_(state);
    }
    void throttled() {
        if (!sink_) return;
        const uint64_t reading = now();
        if (reading - last_ >= uint64_t(progressInterval)) {
            last_ = reading;
            sink_(state);
        }
    }
    void addComparedBytes(int64_t bytes) {
        state.comparedBytes += bytes;
        throttled();
    }

private:
    static uint64_t now() {
        return uint64_t(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    }

    const ProgressFunction& sink_;
    uint64_t last_ = 0;
};

// The copy-name pattern "(^copy of |[ _-]copy( [0-9]+)?$| \([0-9]+\)$|[ _-](dup|duplicate)[0-9]*$)",
// searched in a lower-cased name, matched by hand: the same matches without a regular-expression engine.
bool matchesCopyPattern(std::string_view name) {
    const auto trailingDigits = [](std::string_view text) {
        std::size_t count = 0;
        while (count < text.size() && text[text.size() - 1 - count] >= '0' && text[text.size() - 1 - count] <= '9')
            ++count;
        return count;
    };
    const auto endsWithSeparatedWord = [](std::string_view text, std::string_view word) {
        if (text.size() <= word.size() || !text.ends_with(word)) return false;
        const char before = text[text.size() - word.size() - 1];
        return before == ' ' || before == '_' || before == '-';
    };
    if (name.starts_with("copy of ")) return true;
    if (name.ends_with(")")) {
        const std::string_view inner = name.substr(0, name.size() - 1);
        const std::size_t digits = trailingDigits(inner);
        if (digits > 0 && inner.size() >= digits + 2 && inner.substr(inner.size() - digits - 2, 2) == " (") return true;
    }
    if (endsWithSeparatedWord(name, "copy")) return true;
    if (const std::size_t digits = trailingDigits(name);
        digits > 0 && name.size() > digits && name[name.size() - digits - 1] == ' ') {
        if (endsWithSeparatedWord(name.substr(0, name.size() - digits - 1), "copy")) return true;
    }
    const std::string_view withoutDigits = name.substr(0, name.size() - trailingDigits(name));
    return endsWithSeparatedWord(withoutDigits, "dup") || endsWithSeparatedWord(withoutDigits, "duplicate");
}

std::vector<std::string> lowercasedComponents(const std::string& path) {
    std::vector<std::string> components;
    for (auto component : PathComponents::of(path)) {
        if (component != "/") components.push_back(UnicodeText::lowercased(UnicodeText::decodedForDisplay(component)));
    }
    return components;
}

bool isTrashDirectoryName(const std::string& lowercased) {
    if (lowercased == ".trash" || lowercased == ".trashes") return true;
    // A volume's freedesktop Trash: ".Trash-<uid>".
    constexpr std::string_view prefix = ".trash-";
    if (lowercased.size() <= prefix.size() || lowercased.compare(0, prefix.size(), prefix) != 0) return false;
    return std::all_of(lowercased.begin() + long(prefix.size()), lowercased.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Inside a Trash: a Trash folder name anywhere in the path, the freedesktop home Trash
// (".local/share/Trash" or $XDG_DATA_HOME/Trash).
bool isInTrash(const std::string& path, const std::vector<std::string>& components) {
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (isTrashDirectoryName(components[i])) return true;
        if (i >= 2 && components[i] == "trash" && components[i - 1] == "share" && components[i - 2] == ".local") {
            return true;
        }
    }
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && dataHome[0] == '/') {
        std::string trash(dataHome);
        while (trash.size() > 1 && trash.back() == '/') trash.pop_back();
        trash += "/Trash";
        if (UnicodeText::nfc(path).starts_with(UnicodeText::nfc(trash + "/"))) return true;
    }
    return false;
}

std::optional<StatxTime> creationDate(const FileURL& url) {
    try {
        return VerifiedFile::statusAt(url).born;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::size_t characterCount(std::string_view text) {
    const std::string composed = UnicodeText::nfc(UnicodeText::decodedForDisplay(text));
    return std::size_t(std::count_if(composed.begin(), composed.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Text order under canonical equivalence; raw bytes only to tell apart names that decode alike.
bool textBefore(const std::string& a, const std::string& b) {
    const int order = UnicodeText::canonicalCompare(a, b);
    return order != 0 ? order < 0 : a < b;
}

// The chunk buffers one analysis reuses from file to file.
struct Buffers {
    std::vector<std::uint8_t> first = std::vector<std::uint8_t>(chunkSize);
    std::vector<std::uint8_t> second = std::vector<std::uint8_t>(chunkSize);
};

void verifyUnchangedAfterHashing(const DuplicateFile& file) {
    if (VerifiedFile::identityAt(file.url) != file.identity) throw ReviewFailure(changedDuringHashing);
}

// The reads stop at the recorded size: a file that grew is caught by the identity read afterwards.
std::span<std::uint8_t> nextChunk(std::span<std::uint8_t> buffer, int64_t remaining) {
    return buffer.first(std::size_t(std::clamp<int64_t>(remaining, 0, int64_t(buffer.size()))));
}

// The digest of a verified file. With `verifyAfter`, its identity is read again from its path once the
// contents are read; the analysis defers that read to the files whose digest meets another's.
std::string digestWith(const DuplicateFile& file, const ChunkFunction& chunkRead, const std::stop_token& stop,
                       std::span<std::uint8_t> buffer, Sha256& hash, bool verifyAfter = true) {
    UniqueFd fd = openCandidate(file);
    hash.start();
    checkCancellation(stop);
    for (int64_t remaining = file.identity.size; remaining > 0;) {
        const auto chunk = VerifiedFile::read(fd.get(), nextChunk(buffer, remaining), file.url);
        if (chunk.count == 0) break;
        hash.update(buffer.first(chunk.count));
        remaining -= int64_t(chunk.count);
        if (chunkRead) chunkRead(int64_t(chunk.count));
        checkCancellation(stop);
        if (chunk.reachedEnd) break;
    }
    fd.reset();
    if (verifyAfter) verifyUnchangedAfterHashing(file);
    return hash.hex();
}

bool equalWith(const DuplicateFile& first, const DuplicateFile& second, const std::stop_token& stop, Buffers& buffers) {
    UniqueFd a = openCandidate(first);
    UniqueFd b = openCandidate(second);
    checkCancellation(stop);
    int64_t remainingA = first.identity.size;
    int64_t remainingB = second.identity.size;
    for (;;) {
        const auto chunkA = VerifiedFile::read(a.get(), nextChunk(buffers.first, remainingA), first.url);
        const auto chunkB = VerifiedFile::read(b.get(), nextChunk(buffers.second, remainingB), second.url);
        if (chunkA.count != chunkB.count ||
            std::memcmp(buffers.first.data(), buffers.second.data(), chunkA.count) != 0) {
            return false;
        }
        if (chunkA.count == 0) break;
        remainingA -= int64_t(chunkA.count);
        remainingB -= int64_t(chunkB.count);
        checkCancellation(stop);
        if (chunkA.reachedEnd && chunkB.reachedEnd) break;
    }
    if (VerifiedFile::identityAt(first.url) != first.identity ||
        VerifiedFile::identityAt(second.url) != second.identity) {
        throw ReviewFailure(changedDuringVerification);
    }
    return true;
}

struct DigestBucket {
    std::string digest;
    std::vector<DuplicateFile> files;
};

// Byte-verifies one digest bucket into groups, recording what fails in `skipped`.
void confirm(DigestBucket& bucket, const std::stop_token& stop, Buffers& buffers, std::vector<DuplicateGroup>& groups,
             std::unordered_set<std::string>& skipped) {
    std::vector<std::pair<std::string, DuplicateFile>> keyed;
    keyed.reserve(bucket.files.size());
    for (auto& file : bucket.files) keyed.emplace_back(UnicodeText::nfc(file.url.path), std::move(file));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.url.path < b.second.url.path;
    });
    std::vector<DuplicateFile> remaining;
    remaining.reserve(keyed.size());
    for (auto& [key, file] : keyed) remaining.push_back(std::move(file));

    while (!remaining.empty()) {
        DuplicateFile reference = std::move(remaining.front());
        std::vector<DuplicateFile> rest(std::make_move_iterator(remaining.begin() + 1),
                                        std::make_move_iterator(remaining.end()));
        remaining.clear();
        bool referenceUnchanged = false;
        try {
            referenceUnchanged = VerifiedFile::identityAt(reference.url) == reference.identity;
        } catch (const CancellationError&) {
            throw;
        } catch (const std::exception&) {}
        if (!referenceUnchanged) {
            skipped.insert(reference.url.path);
            remaining = std::move(rest);
            continue;
        }
        std::vector<DuplicateFile> group{reference};
        for (auto& other : rest) {
            try {
                if (equalWith(reference, other, stop, buffers)) {
                    group.push_back(std::move(other));
                } else {
                    remaining.push_back(std::move(other));
                }
            } catch (const CancellationError&) {
                throw;
            } catch (const std::exception&) {
                skipped.insert(other.url.path);
            }
        }
        if (group.size() >= 2) {
            groups.push_back(DuplicateGroup{bucket.digest + reference.url.path, rankedForKeeping(std::move(group))});
        }
    }
}

}  // namespace

bool isExcluded(std::string_view path, const PathMatcher& exclusions) { return exclusions.contains(path); }

UniqueFd openCandidate(const DuplicateFile& file) {
    UniqueFd fd = VerifiedFile::open(file.url);
    const auto current = VerifiedFile::identityOf(fd.get());
    if (!current || *current != file.identity || !file.identity.isRegular() || file.identity.links != 1) {
        throw ReviewFailure(changedOrShared);
    }
    return fd;
}

std::string digest(const DuplicateFile& file, std::stop_token stop) { return digest(file, ChunkFunction{}, stop); }

std::string digest(const DuplicateFile& file, const ChunkFunction& chunkRead, std::stop_token stop) {
    std::vector<std::uint8_t> buffer(chunkSize);
    Sha256 hash;
    return digestWith(file, chunkRead, stop, buffer, hash);
}

bool equal(const DuplicateFile& first, const DuplicateFile& second, std::stop_token stop) {
    Buffers buffers;
    return equalWith(first, second, stop, buffers);
}

bool hasCopyName(const FileURL& url) {
    std::string name = url.lastPathComponent();
    const std::string extension = url.pathExtension();
    if (!extension.empty()) name.resize(name.size() - extension.size() - 1);
    return matchesCopyPattern(UnicodeText::lowercased(UnicodeText::decodedForDisplay(name)));
}

int keepingPenalty(const FileURL& url) {
    const auto components = lowercasedComponents(url.path);
    int penalty = 0;
    if (isInTrash(url.path, components)) penalty += 8;
    if (hasCopyName(url)) penalty += 4;
    if (std::find(components.begin(), components.end(), "downloads") != components.end()) penalty += 2;
    return penalty;
}

std::vector<DuplicateFile> rankedForKeeping(std::vector<DuplicateFile> files) {
    struct Keyed {
        int penalty;
        std::optional<StatxTime> created;  // absent: the distant future
        std::size_t length;
        std::size_t index;
    };
    std::vector<Keyed> keys;
    keys.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        keys.push_back(
            Keyed{keepingPenalty(files[i].url), creationDate(files[i].url), characterCount(files[i].url.path), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [&files](const Keyed& a, const Keyed& b) {
        if (a.penalty != b.penalty) return a.penalty < b.penalty;
        if (a.created.has_value() != b.created.has_value()) return a.created.has_value();
        if (a.created && *a.created != *b.created) {
            return a.created->seconds != b.created->seconds ? a.created->seconds < b.created->seconds
                                                            : a.created->nanoseconds < b.created->nanoseconds;
        }
        if (a.length != b.length) return a.length < b.length;
        return textBefore(files[a.index].url.path, files[b.index].url.path);
    });
    std::vector<DuplicateFile> ranked;
    ranked.reserve(files.size());
    for (const auto& key : keys) ranked.push_back(std::move(files[key.index]));
    return ranked;
}

DuplicateAnalysis analyze(const NodeStore& store, const std::vector<std::string>& exclusions,
                          const ProgressFunction& progress, std::stop_token stop) {
    DuplicateProgressReporter reporter(progress);
    reporter.sendNow();

    // Size pass: every regular file of the tree; candidates are kept as (size, node) until they are hashed.
    const PathMatcher excluded(exclusions);
    std::vector<std::pair<int64_t, NodeID>> candidates;
    std::unordered_map<int64_t, int64_t> bucketSizes;  // for the progress counts only
    int64_t filesChecked = 0;
    for (NodeID id = 0; id < store.count(); ++id) {
        checkCancellation(stop);
        if (!store.hasIdentity(id)) continue;
        const FileIdentity identity = *store.identity(id);
        if (!identity.isRegular()) continue;
        ++filesChecked;
        if (reporter.active()) {
            reporter.state.filesChecked = filesChecked;
            if (filesChecked % 256 == 0) {
                reporter.state.currentPath = store.path(id);
                reporter.throttled();
            }
        }
        // Every sighting of a hard-linked file stays out: its other names may lie outside the tree.
        if (identity.links != 1 || identity.size <= 0) continue;
        if (!excluded.empty() && isExcluded(store.path(id), excluded)) continue;
        candidates.emplace_back(identity.size, id);
        if (reporter.active()) {
            const int64_t count = ++bucketSizes[identity.size];
            if (count == 2) {
                reporter.state.candidateCount += 2;
                reporter.state.candidateBytes += 2 * identity.size;
            } else if (count > 2) {
                reporter.state.candidateCount += 1;
                reporter.state.candidateBytes += identity.size;
            }
        }
    }
    bucketSizes = {};
    reporter.state.filesChecked = filesChecked;
    reporter.state.stage = DuplicateProgress::Stage::comparing;
    reporter.sendNow();

    // Size buckets largest first, so the groups come out in their final order; ascending ids within one.
    std::sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });

    Buffers buffers;
    Sha256 hash;
    std::vector<DuplicateGroup> groups;
    std::unordered_set<std::string> skipped;
    const ChunkFunction addComparedBytes = [&reporter](int64_t bytes) { reporter.addComparedBytes(bytes); };
    std::vector<DigestBucket> byDigest;
    std::unordered_map<std::string, std::size_t> digestIndex;
    for (std::size_t first = 0; first < candidates.size();) {
        std::size_t end = first + 1;
        while (end < candidates.size() && candidates[end].first == candidates[first].first) ++end;
        const std::size_t bucketEnd = end;
        if (end - first < 2) {
            first = end;
            continue;
        }
        byDigest.clear();
        digestIndex.clear();
        for (std::size_t i = first; i < bucketEnd; ++i) {
            DuplicateFile file(store.url(candidates[i].second), *store.identity(candidates[i].second));
            int64_t comparedBefore = 0;
            if (reporter.active()) {
                reporter.state.currentPath = file.url.path;
                reporter.throttled();
                comparedBefore = reporter.state.comparedBytes;
            }
            std::optional<std::string> digest;
            try {
                digest = digestWith(file, reporter.active() ? addComparedBytes : ChunkFunction{}, stop, buffers.first,
                                    hash, false);
            } catch (const CancellationError&) {
                throw;
            } catch (const std::exception&) {
                skipped.insert(file.url.path);
            }
            if (reporter.active()) {
                reporter.state.comparedBytes = comparedBefore + file.identity.size;
                reporter.state.comparedCount += 1;
                reporter.throttled();
            }
            if (!digest) continue;
            auto [at, inserted] = digestIndex.try_emplace(*digest, byDigest.size());
            if (inserted) byDigest.push_back(DigestBucket{*digest, {}});
            byDigest[at->second].files.push_back(std::move(file));
        }
        for (auto& bucket : byDigest) {
            if (bucket.files.size() < 2) continue;
            // Only files whose digest meets another's can form a group: they alone need the identity
            // read after hashing (a file unique by digest is left out either way).
            std::erase_if(bucket.files, [&skipped](const DuplicateFile& file) {
                try {
                    verifyUnchangedAfterHashing(file);
                    return false;
                } catch (const std::exception&) {
                    skipped.insert(file.url.path);
                    return true;
                }
            });
            if (bucket.files.size() >= 2) confirm(bucket, stop, buffers, groups, skipped);
        }
        first = bucketEnd;
    }
    reporter.send();

    std::stable_sort(groups.begin(), groups.end(), [](const DuplicateGroup& a, const DuplicateGroup& b) {
        return a.keeper().identity.size > b.keeper().identity.size;
    });
    return DuplicateAnalysis{std::move(groups), int64_t(skipped.size()), filesChecked};
}

std::vector<DuplicateGroup> find(const NodeStore& store, const std::vector<std::string>& exclusions,
                                 std::stop_token stop) {
    return analyze(store, exclusions, {}, stop).groups;
}

}  // namespace sorvel::DuplicateFinder
