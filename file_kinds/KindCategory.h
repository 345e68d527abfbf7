// The ten broad groups file kinds are sorted into, each with a title and a colour.
#pragma once

#include "file_kinds/ColorRGB8.h"

#include <array>
#include <optional>
#include <string_view>

namespace sorvel {

class MimeDatabase;

enum class KindCategory { folders, documents, images, video, audio, archives, apps, code, system, other };

// The raw values are the case names.
std::string_view rawValue(KindCategory category);
// Exactly one of the ten raw values (letter case significant); nothing for any other text.
std::optional<KindCategory> kindCategory(std::string_view rawValue);
// Display title ("Music & audio", ...).
std::string_view title(KindCategory category);
ColorRGB8 color(KindCategory category);

namespace KindCategories {

// Declaration order.
inline constexpr std::array<KindCategory, 10> allCases{
    KindCategory::folders,  KindCategory::documents, KindCategory::images, KindCategory::video,  KindCategory::audio,
    KindCategory::archives, KindCategory::apps,      KindCategory::code,   KindCategory::system, KindCategory::other};

// Decided before the type database is asked; compared exactly (the catalogue passes lower case).
inline constexpr std::array<std::string_view, 15> archiveExtensions{"dmg", "iso", "sparseimage", "sparsebundle", "img",
                                                                    "zip", "gz",  "tgz",         "bz2",          "xz",
                                                                    "7z",  "rar", "tar",         "pkg",          "xip"};
inline constexpr std::array<std::string_view, 18> systemExtensions{"plist", "log", "db",  "sqlite", "sqlite3", "wal",
                                                                   "shm",   "ttf", "otf", "ttc",    "dylib",   "so",
                                                                   "a",     "o",   "bin", "dat",    "cache",   "tmp"};

// The category of a filename extension given without its dot. Never folders.
KindCategory forExtension(std::string_view extension);
KindCategory forExtension(std::string_view extension, const MimeDatabase& database);

}  // namespace KindCategories

}  // namespace sorvel
