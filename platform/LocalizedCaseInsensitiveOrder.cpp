#include "platform/LocalizedCaseInsensitiveOrder.h"

#include <unicode/coll.h>
#include <unicode/tblcoll.h>
#include <unicode/ucol.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/usetiter.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

#include "platform/ParallelWork.h"
#include "platform/UnicodeText.h"
#include "platform/UserCollator.h"

namespace sorvel::LocalizedCaseInsensitiveOrder {

namespace {

// Lists shorter than this are keyed and sorted on the calling thread alone.
constexpr std::size_t kParallelFrom = 4096;
constexpr std::size_t kBlock = 4096;  // texts keyed by one worker at a time
constexpr int kMostThreads = 8;

// ICU collators are cheap to use but not to make, and are not shared between threads: each keeps its own.
const icu::Collator* collator() {
    thread_local const std::unique_ptr<icu::Collator> instance = UserCollator::make(icu::Collator::SECONDARY);
    return instance.get();
}

icu::UnicodeString unicodeOf(std::string_view text) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

// Appends texts' keys to one pool, reusing its UTF-16 room from text to text.
class KeyWriter {
public:
    // Appends the key of `text` (without ICU's terminating 0) to `pool`.
    void append(std::string_view text, std::string& pool) {
        const icu::Collator* keys = collator();
        if (!keys) {
            pool.append(text);
            return;
        }
        const int32_t units = toUTF16(text);
        const std::size_t start = pool.size();
        std::size_t room = std::max<std::size_t>(32, std::size_t(units) * 3 + 8);
        for (;;) {
            pool.resize(start + room);
            const int32_t length = keys->getSortKey(
                utf16_.data(), units, reinterpret_cast<uint8_t*>(pool.data() + start), static_cast<int32_t>(room));
            if (length <= static_cast<int32_t>(room)) {
                pool.resize(start + std::size_t(std::max(length, 1) - 1));
                return;
            }
            room = std::size_t(length);
        }
    }

private:
    // The text as UTF-16, ill-formed bytes replaced as UnicodeString::fromUTF8 replaces them.
    int32_t toUTF16(std::string_view text) {
        for (;;) {
            int32_t length = 0;
            UErrorCode status = U_ZERO_ERROR;
            u_strFromUTF8WithSub(utf16_.data(), static_cast<int32_t>(utf16_.size()), &length, text.data(),
                                 static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
            if (status != U_BUFFER_OVERFLOW_ERROR && status != U_STRING_NOT_TERMINATED_WARNING) {
                if (U_FAILURE(status)) return 0;
                return length;
            }
            utf16_.resize(std::size_t(length) + 1);
        }
    }

    std::vector<UChar> utf16_ = std::vector<UChar>(256);
};

// Keys for names of ASCII characters alone, without ICU. Where the collation gives each ASCII character a single
// collation element of its own, and characters of equal primary weight are equal at every level compared, two such
// names compare as the sequences of their characters' primary ranks do (ignorable characters left out): a table of
// 128 ranks then keys them, in the same order and with the same ties as the collator's own keys.
class AsciiRanks {
public:
    // Nothing when the collator does not work so for every ASCII character: a contraction or prefix made of ASCII
    // characters (Czech "ch"), an ASCII character that expands, digits read as numbers, or characters of equal
    // primary weight told apart at a lower level compared (case counted).
    static std::optional<AsciiRanks> of(const icu::Collator& collator) {
        const auto* rules = dynamic_cast<const icu::RuleBasedCollator*>(&collator);
        if (!rules) return std::nullopt;
        UErrorCode status = U_ZERO_ERROR;
        if (collator.getAttribute(UCOL_NUMERIC_COLLATION, status) != UCOL_OFF || U_FAILURE(status)) return std::nullopt;
        icu::UnicodeSet contractions, expansions;
        ucol_getContractionsAndExpansions(rules->toUCollator(), contractions.toUSet(), expansions.toUSet(), true,
                                          &status);
        if (U_FAILURE(status)) return std::nullopt;
        const icu::UnicodeSet ascii(0, 0x7F);
        if (expansions.containsSome(ascii)) return std::nullopt;
        for (int32_t i = 0; i < contractions.getRangeCount(); ++i)  // single characters: ranges
            if (contractions.getRangeStart(i) < 0x80) return std::nullopt;
        icu::UnicodeSetIterator strings(contractions);
        while (strings.next())
            if (strings.isString() && ascii.containsAll(strings.getString())) return std::nullopt;

        std::unique_ptr<icu::Collator> primary(collator.clone());
        if (!primary) return std::nullopt;
        primary->setStrength(icu::Collator::PRIMARY);
        const auto text = [](int c) { return icu::UnicodeString(static_cast<UChar>(c)); };
        const auto order = [&](const icu::Collator& by, const icu::UnicodeString& a, const icu::UnicodeString& b) {
            UErrorCode error = U_ZERO_ERROR;
            const UCollationResult result = by.compare(a, b, error);
            return U_FAILURE(error) ? std::optional<UCollationResult>() : std::optional(result);
        };
        std::vector<int> kept;
        for (int c = 0; c < 0x80; ++c) {
            const auto toNothing = order(*primary, text(c), icu::UnicodeString());
            if (!toNothing) return std::nullopt;
            if (*toNothing != UCOL_EQUAL) {
                kept.push_back(c);
            } else if (order(collator, text(c), icu::UnicodeString()) != UCOL_EQUAL) {
                return std::nullopt;  // ignorable at the first level only
            }
        }
        bool failed = false;
        std::stable_sort(kept.begin(), kept.end(), [&](int a, int b) {
            const auto result = order(*primary, text(a), text(b));
            failed = failed || !result;
            return result == UCOL_LESS;
        });
        if (failed) return std::nullopt;
        AsciiRanks ranks;
        unsigned char rank = 0;
        int classFirst = -1;
        for (int c : kept) {
            if (classFirst < 0 || order(*primary, text(classFirst), text(c)) != UCOL_EQUAL) {
                classFirst = c;
                ++rank;
            } else if (order(collator, text(classFirst), text(c)) != UCOL_EQUAL) {
                return std::nullopt;
            }
            ranks.rank_[std::size_t(c)] = rank;
        }
        return ranks;
    }

    // Appends the key of `asciiText` (bytes below 0x80 only) to `pool`.
    void append(std::string_view asciiText, std::string& pool) const {
        for (const char c : asciiText)
            if (const unsigned char rank = rank_[std::size_t(static_cast<unsigned char>(c))])
                pool.push_back(char(rank));
    }

private:
    std::array<unsigned char, 0x80> rank_{};  // from 1 on; 0 for an ignorable character
};

// The calling thread's table, for its collator; nothing when that collator cannot have one.
const AsciiRanks* asciiRanks() {
    thread_local const std::optional<AsciiRanks> table =
        collator() ? AsciiRanks::of(*collator()) : std::optional<AsciiRanks>();
    return table ? &*table : nullptr;
}

// An item of the list being sorted: the 8 key bytes after the prefix every key shares, big-endian (so they
// compare as the bytes do), decide most comparisons without touching the key itself.
struct Keyed {
    std::uint64_t leading;
    std::uint32_t position;  // in the list before sorting, which also finds the key
    std::int32_t item;
};

// Keys hold no 0 byte, so padding a short key with zeros orders it before the keys it begins.
std::uint64_t leadingBytes(std::string_view key, std::size_t from) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i)
        value = value << 8 | (from + i < key.size() ? static_cast<unsigned char>(key[from + i]) : 0u);
    return value;
}

std::size_t commonPrefixLength(std::string_view a, std::string_view b) {
    const std::size_t limit = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i < limit && a[i] == b[i]) ++i;
    return i;
}

// The keys of a list, block by block: each block's keys back to back in its own pool.
class KeyTable {
public:
    KeyTable(std::size_t count) : blocks_((count + kBlock - 1) / kBlock) {}

    std::size_t blockCount() const { return blocks_.size(); }
    // Fills one block (the positions from block * kBlock on) and notes the prefix its keys share. With `ascii`,
    // every text is ASCII and keyed by that table.
    void fill(std::size_t block, std::size_t count, const std::function<std::string_view(std::size_t)>& textAt,
              const AsciiRanks* ascii) {
        Block& keys = blocks_[block];
        KeyWriter writer;
        const std::size_t first = block * kBlock;
        const std::size_t last = std::min(count, first + kBlock);
        keys.pool.reserve((last - first) * 24);
        keys.ends.reserve(last - first);
        for (std::size_t position = first; position < last; ++position) {
            if (ascii)
                ascii->append(textAt(position), keys.pool);
            else
                writer.append(textAt(position), keys.pool);
            keys.ends.push_back(static_cast<std::uint32_t>(keys.pool.size()));
        }
        keys.shared = keys.ends.empty() ? 0 : keyAt(first).size();
        for (std::size_t position = first + 1; position < last; ++position)
            keys.shared = commonPrefixLength(keyAt(first).substr(0, keys.shared), keyAt(position));
    }
    std::string_view keyAt(std::size_t position) const {
        const Block& keys = blocks_[position / kBlock];
        const std::size_t i = position % kBlock;
        const std::uint32_t start = i == 0 ? 0 : keys.ends[i - 1];
        return std::string_view(keys.pool).substr(start, keys.ends[i] - start);
    }
    // The prefix every key shares.
    std::size_t sharedPrefix() const {
        std::size_t shared = std::string::npos;
        for (std::size_t block = 0; block < blocks_.size(); ++block) {
            shared = std::min(shared, blocks_[block].shared);
            if (block > 0) shared = std::min(shared, commonPrefixLength(keyAt(0), keyAt(block * kBlock)));
        }
        return shared == std::string::npos ? 0 : shared;
    }

private:
    struct Block {
        std::string pool;
        std::vector<std::uint32_t> ends;
        std::size_t shared = 0;
    };
    std::vector<Block> blocks_;
};

// Sorts `entries` with `before`, on several threads when asked: ranges sorted side by side, then merged pairwise.
template <class Before>
void sortEntries(Keyed* entries, std::size_t n, int threads, const Before& before) {
    if (threads <= 1) {
        std::sort(entries, entries + n, before);
        return;
    }
    std::vector<std::size_t> bounds;
    for (int range = 0; range <= threads; ++range) bounds.push_back(n * std::size_t(range) / std::size_t(threads));
    ParallelWork::forEach(std::size_t(threads), threads, [&](std::size_t range, int) {
        std::sort(entries + bounds[range], entries + bounds[range + 1], before);
    });
    auto spare = std::make_unique_for_overwrite<Keyed[]>(n);
    Keyed* from = entries;
    Keyed* to = spare.get();
    while (bounds.size() > 2) {
        const std::size_t ranges = bounds.size() - 1;
        ParallelWork::forEach((ranges + 1) / 2, threads, [&](std::size_t pair, int) {
            const std::size_t first = bounds[2 * pair];
            if (2 * pair + 1 == ranges) {  // an odd range out: carried over as it is
                std::copy(from + first, from + n, to + first);
                return;
            }
            const std::size_t middle = bounds[2 * pair + 1];
            const std::size_t last = bounds[2 * pair + 2];
            std::merge(from + first, from + middle, from + middle, from + last, to + first, before);
        });
        std::swap(from, to);
        std::vector<std::size_t> next;
        for (std::size_t i = 0; i < bounds.size(); i += 2) next.push_back(bounds[i]);
        if (next.back() != n) next.push_back(n);
        bounds.swap(next);
    }
    if (from != entries) std::copy(from, from + n, entries);
}

}  // namespace

int compare(std::string_view a, std::string_view b) {
    const icu::Collator* keys = collator();
    if (!keys) return a.compare(b);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = keys->compare(unicodeOf(a), unicodeOf(b), status);
    if (U_FAILURE(status)) return 0;
    return result == UCOL_LESS ? -1 : (result == UCOL_EQUAL ? 0 : 1);
}

std::string sortKey(std::string_view text) {
    std::string key;
    KeyWriter().append(text, key);
    return key;
}

void sort(std::vector<std::int32_t>& items, const std::function<std::string_view(std::int32_t)>& textOf,
          bool ascending) {
    const std::size_t n = items.size();
    if (n < 2) return;
    KeyTable keys(n);
    const auto textAt = [&](std::size_t position) { return textOf(items[position]); };
    // Names of ASCII characters alone, the usual case, are keyed by a table: too quickly to be worth more threads.
    const AsciiRanks* ascii = asciiRanks();
    for (std::size_t position = 0; ascii && position < n; ++position)
        if (!UnicodeText::isASCII(textAt(position))) ascii = nullptr;
    const int threads = n < kParallelFrom ? 1 : ParallelWork::threadCount(keys.blockCount(), kMostThreads);
    ParallelWork::forEach(keys.blockCount(), ascii ? 1 : threads,
                          [&](std::size_t block, int) { keys.fill(block, n, textAt, ascii); });

    const std::size_t shared = keys.sharedPrefix();
    auto entries = std::make_unique_for_overwrite<Keyed[]>(n);
    ParallelWork::forEach(keys.blockCount(), threads, [&](std::size_t block, int) {
        for (std::size_t position = block * kBlock; position < std::min(n, (block + 1) * kBlock); ++position)
            entries[position] = Keyed{leadingBytes(keys.keyAt(position), shared), static_cast<std::uint32_t>(position),
                                      items[position]};
    });
    const std::size_t decided = shared + 8;  // key bytes `leading` settles
    // Equal keys keep their places: the sort is stable without a stable algorithm.
    const auto before = [&keys, ascending, decided](const Keyed& x, const Keyed& y) {
        if (x.leading != y.leading) return ascending ? x.leading < y.leading : x.leading > y.leading;
        const std::string_view a = keys.keyAt(x.position);
        const std::string_view b = keys.keyAt(y.position);
        if (a.size() > decided || b.size() > decided) {
            const int order = a.substr(std::min(decided, a.size())).compare(b.substr(std::min(decided, b.size())));
            if (order != 0) return ascending ? order < 0 : order > 0;
        }
        return x.position < y.position;
    };
    sortEntries(entries.get(), n, threads, before);
    for (std::size_t i = 0; i < n; ++i) items[i] = entries[i].item;
}

}  // namespace sorvel::LocalizedCaseInsensitiveOrder
