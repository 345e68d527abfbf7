// File types by filename extension, their conformance and descriptions, from shared-mime-info's database.
#pragma once

#include "FileURL.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sorvel {

class MimeDatabase {
public:
    // root holds globs2, subclasses, aliases and one <media>/<subtype>.xml per type. Nothing is read
    // until the first question; a missing or unreadable file counts as empty.
    explicit MimeDatabase(FileURL root = FileURL("/usr/share/mime", true));
    ~MimeDatabase();
    MimeDatabase(const MimeDatabase&) = delete;
    MimeDatabase& operator=(const MimeDatabase&) = delete;

    // The system's database, shared by the process.
    static MimeDatabase& shared();

    // The type of "*.<extension>" (without the dot). Globs match regardless of letter case unless the
    // database marks them case-sensitive; of several types the highest weight wins, then the first listed.
    std::optional<std::string> typeForExtension(std::string_view extension) const;

    // The canonical name of a type given by one of its aliases; other names come back unchanged.
    std::string unaliased(std::string_view type) const;

    // True when type is supertype or descends from it through the subclass lists, aliases resolved.
    // Implicitly every text/* type is a text/plain and every type outside inode/* an
    // application/octet-stream. A supertype ending in "*" ("video/*", "application/x-font-*") matches any
    // type whose name, or an ancestor's, begins with the text before the "*".
    bool conforms(std::string_view type, std::string_view supertype) const;

    // The type's English description (the comment without a language), aliases resolved.
    std::optional<std::string> comment(std::string_view type) const;

private:
    struct Glob {
        int weight = 0;
        std::size_t order = 0;
        std::string type;
    };

    void load() const;
    std::optional<std::string> commentFromTypeFile(const std::string& type) const;
    void loadPackageComments() const;
    std::vector<std::string> ancestors(const std::string& type) const;

    FileURL root_;
    mutable std::once_flag loaded_;
    mutable std::unordered_map<std::string, Glob> globs_;  // lower-cased extension
    mutable std::unordered_map<std::string, Glob> caseSensitiveGlobs_;  // extension as written
    mutable std::unordered_map<std::string, std::vector<std::string>> parents_;
    mutable std::unordered_map<std::string, std::string> aliases_;

    mutable std::mutex commentsMutex_;
    mutable std::unordered_map<std::string, std::optional<std::string>> comments_;
    mutable bool packageCommentsLoaded_ = false;
    mutable std::unordered_map<std::string, std::string> packageComments_;
};

}  // namespace sorvel
