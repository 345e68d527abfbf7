// The per-node flag set of a scan tree, one byte per node.
#pragma once

#include <cstdint>

namespace sorvel {

struct FileFlags {
    uint8_t rawValue = 0;

    constexpr FileFlags() = default;
    constexpr explicit FileFlags(uint8_t raw) : rawValue(raw) {}

    static const FileFlags directory;  // packages carry it too
    static const FileFlags symlink;  // never followed
    static const FileFlags package;  // a directory with a package extension
    static const FileFlags unreadable;  // a directory whose listing is missing or incomplete
    static const FileFlags hardLinkDuplicate;  // seen before: keeps its own sizes, adds nothing to totals
    static const FileFlags mountPoint;  // a directory or file where another mount begins: one node, never walked
    // With `unreadable`: the listing is incomplete only because the directory changed, or something in it vanished,
    // while it was read; nothing in it refused to be read.
    static const FileFlags changedWhileRead;

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(FileFlags other) const { return (rawValue & other.rawValue) == other.rawValue; }
    constexpr void insert(FileFlags other) { rawValue = static_cast<uint8_t>(rawValue | other.rawValue); }
    constexpr void remove(FileFlags other) { rawValue = static_cast<uint8_t>(rawValue & ~other.rawValue); }

    constexpr FileFlags operator|(FileFlags other) const {
        return FileFlags(static_cast<uint8_t>(rawValue | other.rawValue));
    }
    constexpr FileFlags operator&(FileFlags other) const {
        return FileFlags(static_cast<uint8_t>(rawValue & other.rawValue));
    }
    constexpr FileFlags& operator|=(FileFlags other) {
        insert(other);
        return *this;
    }

    constexpr bool operator==(const FileFlags&) const = default;
};

inline constexpr FileFlags FileFlags::directory{1};
inline constexpr FileFlags FileFlags::symlink{2};
inline constexpr FileFlags FileFlags::package{4};
inline constexpr FileFlags FileFlags::unreadable{8};
inline constexpr FileFlags FileFlags::hardLinkDuplicate{16};
inline constexpr FileFlags FileFlags::mountPoint{32};
inline constexpr FileFlags FileFlags::changedWhileRead{64};

static_assert(sizeof(FileFlags) == 1);

}  // namespace sorvel
