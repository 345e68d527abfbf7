/*
 * Answers questions about file types from text tables under one root folder. The first lookup that
 * needs the glob, alias and subclass lists parses them once; they don't change afterwards, so
 * lookups read them without a lock. Conformance resolves both names through the aliases, then
 * walks the subclass graph upwards. Descriptions are read separately under a mutex, from the
 * type's own file first and then from one large package file, and the outcome is cached.
 */
#include "MimeDatabase.h"

#include "UnicodeText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <deque>
#include <unordered_set>

namespace sorvel {

namespace {

// Upper limits of 8 MiB, 1 MiB and 64 MiB; readBounded treats a larger file as empty instead of
// cutting it short.
constexpr std::size_t maxIndexBytes = 8u << 20;
constexpr std::size_t maxTypeFileBytes = 1u << 20;
constexpr std::size_t maxPackageBytes = 64u << 20;

// Gives an empty string when the file can't be opened, isn't a regular file or exceeds the limit.
// O_NOFOLLOW refuses a symbolic link as the last path component, and O_NONBLOCK keeps the open
// from waiting on a FIFO without a writer.
std::string readBounded(const FileURL& file, std::size_t maxBytes) {
    int fd = ::open(file.path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return {};
    std::string bytes;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) <= maxBytes) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = 0;
        while (got < bytes.size()) {
            ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        // The file may have shrunk since fstat, or a read failed; the unread tail would otherwise
        // stay as zero bytes.
        bytes.resize(got);
    }
    ::close(fd);
    return bytes;
}

// Passes on lines without their LF or CRLF, skipping empty ones and those starting with '#'. The
// views point into `text`, so a callback must copy what it keeps.
template <class F>
void forEachLine(std::string_view text, F&& f) {
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line.front() != '#') f(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// Empty fields are kept, so n separators give n + 1 parts: "50:text/x-c++src:*.C:cs" gives four.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + 1);
    }
    return parts;
}

// Only names that stay inside the database folder when used as "<media>/<subtype>.xml".
bool isPlainTypeName(std::string_view type) {
    auto slash = type.find('/');
    if (slash == std::string_view::npos || slash == 0 || slash + 1 == type.size()) return false;
    if (type.find('/', slash + 1) != std::string_view::npos) return false;
    // Testing the first character of both halves rules out "." and ".." as path components.
    if (type.front() == '.' || type[slash + 1] == '.') return false;
    for (std::size_t i = 0; i < type.size(); ++i) {
        char c = type[i];
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '-' ||
                  c == '.' || c == '_' || i == slash;
        if (!ok) return false;
    }
    return true;
}

// Encodes one code point as UTF-8: U+20AC becomes E2 82 AC. Zero, surrogates and values above
// 10FFFF become U+FFFD, so a numeric reference can't add a null byte or malformed UTF-8.
void appendUTF8(std::string& out, std::uint32_t scalar) {
    if (scalar == 0 || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) scalar = 0xFFFD;
    if (scalar < 0x80) {
        out.push_back(static_cast<char>(scalar));
    } else if (scalar < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (scalar >> 6)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else if (scalar < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (scalar >> 12)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (scalar >> 18)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    }
}

// Decodes the five named XML entities and numeric references. An ampersand that begins none of
// these is copied as it stands and decoding resumes right after it, so "a & b" stays unchanged.
std::string decodeXmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        char c = text.front();
        if (c != '&') {
            out.push_back(c);
            text.remove_prefix(1);
            continue;
        }
        auto semicolon = text.find(';');
        std::string_view entity =
            semicolon == std::string_view::npos ? std::string_view() : text.substr(1, semicolon - 1);
        if (entity == "amp")
            out.push_back('&');
        else if (entity == "lt")
            out.push_back('<');
        else if (entity == "gt")
            out.push_back('>');
        else if (entity == "quot")
            out.push_back('"');
        else if (entity == "apos")
            out.push_back('\'');
        else if (entity.size() > 1 && entity.size() < 10 && entity.front() == '#') {
            bool hex = entity[1] == 'x' || entity[1] == 'X';
            // The entity's length limit leaves at most 8 decimal or 7 hexadecimal digits, which
            // fit in 32 bits: "#x20AC" gives 8364.
            std::uint32_t value = 0;
            bool ok = entity.size() > (hex ? 2u : 1u);
            for (char d : entity.substr(hex ? 2 : 1)) {
                int digit = (d >= '0' && d <= '9')          ? d - '0'
                            : hex && (d >= 'a' && d <= 'f') ? d - 'a' + 10
                            : hex && (d >= 'A' && d <= 'F') ? d - 'A' + 10
                                                            : -1;
                if (digit < 0) {
                    ok = false;
                    break;
                }
                value = value * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
            }
            if (!ok) {
                out.push_back('&');
                text.remove_prefix(1);
                continue;
            }
            appendUTF8(out, value);
        } else {
            out.push_back('&');
            text.remove_prefix(1);
            continue;
        }
        text.remove_prefix(semicolon + 1);
    }
    return out;
}

// The first <comment> without attributes (the untranslated one) within the text.
std::optional<std::string> untranslatedComment(std::string_view xml) {
    constexpr std::string_view open = "<comment>";
    constexpr std::string_view close = "</comment>";
    auto start = xml.find(open);
    if (start == std::string_view::npos) return std::nullopt;
    start += open.size();
    auto end = xml.find(close, start);
    if (end == std::string_view::npos) return std::nullopt;
    return decodeXmlText(xml.substr(start, end - start));
}

}  // namespace

MimeDatabase::MimeDatabase(FileURL root) : root_(std::move(root)) { root_.isDirectory = true; }

MimeDatabase::~MimeDatabase() = default;

MimeDatabase& MimeDatabase::shared() {
    static MimeDatabase database;
    return database;
}

// Concurrent first callers wait in call_once until the tables are complete, which is what lets
// later reads go without a lock.
void MimeDatabase::load() const {
    std::call_once(loaded_, [this] {
        // Position among the accepted globs; it settles weight ties between the two tables in
        // typeForExtension.
        std::size_t order = 0;
        forEachLine(readBounded(root_.appending("globs2"), maxIndexBytes), [&](std::string_view line) {
            auto fields = split(line, ':');
            if (fields.size() < 3) return;
            int weight = 0;
            for (char c : fields[0]) {
                if (c < '0' || c > '9') return;
                weight = weight * 10 + (c - '0');
                // Rejecting the line here also keeps a long run of digits from overflowing the
                // int.
                if (weight > 1000) return;
            }
            std::string_view type = fields[1];
            std::string_view glob = fields[2];
            // Only plain suffix patterns are kept: "*.tar.gz" is stored under "tar.gz", while a
            // literal file name is skipped.
            if (type.empty() || glob.size() < 3 || glob.substr(0, 2) != "*.") return;
            std::string_view extension = glob.substr(2);
            if (extension.find_first_of("*?[") != std::string_view::npos) return;
            bool caseSensitive = false;
            if (fields.size() > 3)
                for (auto flag : split(fields[3], ','))
                    if (flag == "cs") caseSensitive = true;
            auto& table = caseSensitive ? caseSensitiveGlobs_ : globs_;
            std::string key = caseSensitive ? std::string(extension) : UnicodeText::lowercased(extension);
            Glob candidate{weight, order++, std::string(type)};
            auto [it, inserted] = table.try_emplace(std::move(key), candidate);
            // Strictly greater, so on equal weights the entry listed first stays.
            if (!inserted && candidate.weight > it->second.weight) it->second = std::move(candidate);
        });
        forEachLine(readBounded(root_.appending("aliases"), maxIndexBytes), [&](std::string_view line) {
            auto space = line.find(' ');
            if (space == std::string_view::npos) return;
            aliases_.try_emplace(std::string(line.substr(0, space)), std::string(line.substr(space + 1)));
        });
        forEachLine(readBounded(root_.appending("subclasses"), maxIndexBytes), [&](std::string_view line) {
            auto space = line.find(' ');
            if (space == std::string_view::npos) return;
            parents_[std::string(line.substr(0, space))].emplace_back(line.substr(space + 1));
        });
    });
}

std::optional<std::string> MimeDatabase::typeForExtension(std::string_view extension) const {
    if (extension.empty()) return std::nullopt;
    load();
    const Glob* best = nullptr;
    if (auto it = caseSensitiveGlobs_.find(std::string(extension)); it != caseSensitiveGlobs_.end()) best = &it->second;
    if (auto it = globs_.find(UnicodeText::lowercased(extension)); it != globs_.end()) {
        const Glob& g = it->second;
        // A case-sensitive hit gets no preference as such: for "C", a "*.c" glob of weight 60
        // beats a "*.C" glob of weight 50, and at equal weights the earlier line wins.
        if (!best || g.weight > best->weight || (g.weight == best->weight && g.order < best->order)) best = &g;
    }
    if (!best) return std::nullopt;
    return best->type;
}

// Follows a single step: the target isn't looked up again as an alias.
std::string MimeDatabase::unaliased(std::string_view type) const {
    load();
    if (auto it = aliases_.find(std::string(type)); it != aliases_.end()) return it->second;
    return std::string(type);
}

// Walks the subclass graph breadth first, so nearer ancestors come first, and leaves out `type`
// itself. The tables must be loaded already; conforms sees to that by calling unaliased first.
std::vector<std::string> MimeDatabase::ancestors(const std::string& type) const {
    std::vector<std::string> result;
    // Seeded with the type itself, this set ends cycles and lists a type reached by two paths
    // once.
    std::unordered_set<std::string> seen{type};
    std::deque<std::string> pending{type};
    auto visit = [&](const std::string& parent) {
        if (seen.insert(parent).second) {
            result.push_back(parent);
            pending.push_back(parent);
        }
    };
    while (!pending.empty()) {
        std::string current = std::move(pending.front());
        pending.pop_front();
        if (auto it = parents_.find(current); it != parents_.end())
            for (const auto& parent : it->second) visit(unaliased(parent));
        // Implicit parents follow the listed ones. With no subclass line, "text/x-log" yields
        // "text/plain", then "application/octet-stream".
        if (current.starts_with("text/")) visit("text/plain");
        if (!current.starts_with("inode/")) visit("application/octet-stream");
    }
    return result;
}

bool MimeDatabase::conforms(std::string_view type, std::string_view supertype) const {
    if (type.empty() || supertype.empty()) return false;
    std::string t = unaliased(type);
    if (supertype.ends_with('*')) {
        std::string_view prefix = supertype.substr(0, supertype.size() - 1);
        if (prefix.empty()) return false;
        if (t.starts_with(prefix)) return true;
        for (const auto& ancestor : ancestors(t))
            if (ancestor.starts_with(prefix)) return true;
        return false;
    }
    std::string s = unaliased(supertype);
    if (t == s) return true;
    for (const auto& ancestor : ancestors(t))
        if (ancestor == s) return true;
    return false;
}

// `type` becomes part of a path, so the caller must have checked it with isPlainTypeName.
std::optional<std::string> MimeDatabase::commentFromTypeFile(const std::string& type) const {
    std::string xml = readBounded(root_.appending(type + ".xml"), maxTypeFileBytes);
    if (xml.empty()) return std::nullopt;
    return untranslatedComment(xml);
}

// Call with commentsMutex_ held, as it guards both the flag and the map.
void MimeDatabase::loadPackageComments() const {
    if (packageCommentsLoaded_) return;
    // Set before reading, so a missing or oversized file isn't tried again.
    packageCommentsLoaded_ = true;
    std::string xml = readBounded(root_.appending("packages").appending("freedesktop.org.xml"), maxPackageBytes);
    std::string_view rest = xml;
    constexpr std::string_view open = "<mime-type type=\"";
    constexpr std::string_view close = "</mime-type>";
    for (;;) {
        auto start = rest.find(open);
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start + open.size());
        auto quote = rest.find('"');
        if (quote == std::string_view::npos) break;
        std::string type = decodeXmlText(rest.substr(0, quote));
        auto end = rest.find(close);
        // Confining the search to this element keeps a type without a comment from taking the next
        // type's. With no closing tag, the block runs to the end of the text and the loop stops
        // after it.
        std::string_view block = rest.substr(0, end);
        if (auto text = untranslatedComment(block)) packageComments_.try_emplace(std::move(type), std::move(*text));
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + close.size());
    }
}

std::optional<std::string> MimeDatabase::comment(std::string_view type) const {
    std::string t = unaliased(type);
    if (!isPlainTypeName(t)) return std::nullopt;
    // Held across the file reads too, so threads asking for the same type don't both read its
    // file.
    std::lock_guard lock(commentsMutex_);
    if (auto it = comments_.find(t); it != comments_.end()) return it->second;
    auto text = commentFromTypeFile(t);
    if (!text) {
        loadPackageComments();
        if (auto it = packageComments_.find(t); it != packageComments_.end()) text = it->second;
    }
    // A missing description is stored as well, so asking again doesn't go back to the disk.
    comments_.emplace(t, text);
    return text;
}

}  // namespace sorvel
