// The places in one home folder that hold the user's personal data, and why each may not be removed.
#pragma once

#include "NormalizedPath.h"
#include "platform/FileURL.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

// Standard folders of a home, refused themselves (not what lies inside them).
inline constexpr std::array<std::string_view, 15> personalFolders = {
    "Documents",
    "Desktop",
    "Downloads",
    "Pictures",
    "Movies",
    "Music",
    "Public",
    "Applications",
    "Library/Application Support",
    "Library/Caches",
    "Library/Preferences",
    "Library/Logs",
    "Library/Containers",
    "Library/Group Containers",
    "Library/Saved Application State",
};

// Personal data roots: refused with everything inside them.
inline constexpr std::array<std::string_view, 11> personalDataRoots = {
    ".ssh",
    ".gnupg",
    "Library/Keychains",
    "Library/Mail",
    "Library/Messages",
    "Library/Safari",
    "Library/Cookies",
    "Library/Accounts",
    "Library/Calendars",
    "Library/Application Support/AddressBook",
    "Library/Application Support/Firefox",
};

// Where this platform keeps the same kinds of personal data; refused with the personal data text.
inline constexpr std::array<std::string_view, 5> platformPersonalDataRoots = {
    ".local/share/keyrings", ".password-store", ".pki", ".mozilla", ".thunderbird",
};

// Compared with a lower-cased path extension.
inline constexpr std::array<std::string_view, 4> photoLibraryExtensions = {"photoslibrary", "photolibrary", "aplibrary",
                                                                           "migratedphotolibrary"};

struct PersonalLocations {
    struct Folder {
        std::string name;  // the table entry
        NormalizedPath path;
        bool operator==(const Folder&) const = default;
    };
    struct Profile {
        NormalizedPath root;
        size_t componentCount = 0;  // components of the root's path, "/" counting as one
        std::string owner;
        bool opera = false;  // the root itself is the profile, no per-profile folder
        bool operator==(const Profile&) const = default;
    };

    NormalizedPath home;
    std::vector<Folder> folders;
    std::vector<NormalizedPath> data;
    std::vector<Profile> profiles;
    // The same kinds of places where this platform keeps them, checked after the rows above.
    std::vector<NormalizedPath> platformData;
    std::vector<Profile> platformProfiles;

    explicit PersonalLocations(const FileURL& home);

    // The refusal text for a URL that is or lies in a personal location, or nothing. `normalizedPath`, when
    // given, is the URL's path already normalised.
    std::optional<std::string> protectionReason(const FileURL& url,
                                                std::optional<std::string_view> normalizedPath = std::nullopt) const;

    // "Default", "Guest Profile" or "Profile <digits>".
    static bool isProfileFolderName(std::string_view name);
    // Cleanable folders inside a browser profile (exact, case-sensitive).
    static bool isProfileCacheName(std::string_view name);
    // Every browser profile root below a home, the written rows first.
    static const std::vector<std::string_view>& profileRootPaths();

    bool operator==(const PersonalLocations&) const = default;

private:
    static std::optional<std::string> profileReason(const Profile& profile,
                                                    const std::vector<std::string_view>& components);
};

}  // namespace sorvel
