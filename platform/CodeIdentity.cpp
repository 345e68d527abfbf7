#include "CodeIdentity.h"

#include "PropertyListValue.h"
#include "UniqueFd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cerrno>
#include <memory>

namespace sorvel {

namespace {

constexpr int directoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
constexpr int fileFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
constexpr std::string_view statementDomain = "local.sorvel.team-statement.1";

int openRetrying(int parent, const std::string& name, int flags) {
    int fd = -1;
    do fd = ::openat(parent, name.c_str(), flags);
    while (fd < 0 && errno == EINTR);
    return fd;
}

bool walkableName(std::string_view name) { return !name.empty() && name != "." && name != ".."; }

// Opens the absolute `path` one component at a time; no link is followed, not even in an ancestor. The last
// component is opened as a folder when `directory`, else as a file that must be regular.
UniqueFd openNoFollow(std::string_view path, bool directory) {
    if (path.empty() || path.front() != '/') return {};
    UniqueFd current(openRetrying(AT_FDCWD, "/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<std::string> names;
    for (std::size_t start = 1; start <= path.size();) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start) names.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    for (std::size_t i = 0; current && i < names.size(); ++i) {
        if (!walkableName(names[i])) return {};
        const bool last = i + 1 == names.size();
        current = UniqueFd(openRetrying(current.get(), names[i], last && !directory ? fileFlags : directoryFlags));
    }
    if (!current || directory) return current;
    struct stat status {};
    if (::fstat(current.get(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
    return current;
}

// The regular file `name` in the open folder `parent`, or nothing.
UniqueFd openFileIn(int parent, const std::string& name) {
    if (!walkableName(name) || name.find('/') != std::string::npos) return {};
    UniqueFd file(openRetrying(parent, name, fileFlags));
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
    return file;
}

// The path `relative` ("a/b/c") below `folder`, walked without following links: the folders, then the file.
UniqueFd openRelative(int folder, std::string_view relative) {
    UniqueFd current;
    int at = folder;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = relative.find('/', start);
        const std::string name(relative.substr(start, slash == std::string_view::npos ? relative.npos : slash - start));
        if (slash == std::string_view::npos) return openFileIn(at, name);
        if (!walkableName(name)) return {};
        current = UniqueFd(openRetrying(at, name, directoryFlags));
        if (!current) return {};
        at = current.get();
        start = slash + 1;
    }
}

// Every byte of the open regular file, when there are at most `limit`.
std::optional<std::string> readAll(int fd, std::int64_t limit) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || status.st_size > limit) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) return bytes;
        if (static_cast<std::int64_t>(bytes.size()) + count > limit) return std::nullopt;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

std::optional<PropertyListValue::Dictionary> readDictionary(int folder, std::string_view relative, std::int64_t limit) {
    const UniqueFd file = openRelative(folder, relative);
    if (!file) return std::nullopt;
    const auto bytes = readAll(file.get(), limit);
    if (!bytes) return std::nullopt;
    auto value = PropertyListValue::parse(*bytes);
    if (!value || !value->dictionaryValue()) return std::nullopt;
    return *value->dictionaryValue();
}

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};

// SHA-256 of the open regular file, streamed, when it holds at most `limit` bytes.
std::optional<CodeIdentity::Digest> sha256(int fd, std::int64_t limit) {
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    std::int64_t total = 0;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) break;
        total += count;
        if (total > limit || EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(count)) != 1)
            return std::nullopt;
    }
    CodeIdentity::Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest.data(), &length) != 1 || length != digest.size()) return std::nullopt;
    return digest;
}

bool verifiesEd25519(const std::vector<std::uint8_t>& publicKey, const std::string& message,
                     const PropertyListValue::Data& signature) {
    if (publicKey.size() != 32 || signature.size() != 64) return false;
    std::unique_ptr<EVP_PKEY, KeyFree> key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey.data(), publicKey.size()));
    std::unique_ptr<EVP_MD_CTX, DigestContextFree> context(EVP_MD_CTX_new());
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

// The main executable's name from the open bundle's Info.plist: one plain file name, or nothing.
std::optional<std::string> executableName(int bundle) {
    const auto info = readDictionary(bundle, "Contents/Info.plist", CodeIdentity::infoPlistLimit);
    if (!info) return std::nullopt;
    const auto found = info->find("CFBundleExecutable");
    if (found == info->end() || !found->second.stringValue()) return std::nullopt;
    const std::string& name = *found->second.stringValue();
    if (!walkableName(name) || name.find('/') != std::string::npos) return std::nullopt;
    return name;
}

// The team whose trusted key signed the bundle's statement about exactly this executable, or nothing.
std::optional<std::string> signedTeam(int bundle, const CodeIdentity::Digest& executable,
                                      const CodeIdentity::TrustedTeams& trusted) {
    if (trusted.empty()) return std::nullopt;
    const auto statement = readDictionary(bundle, CodeIdentity::teamStatementPath, CodeIdentity::teamStatementLimit);
    if (!statement) return std::nullopt;
    auto field = [&](std::string_view key) -> const PropertyListValue* {
        const auto found = statement->find(key);
        return found == statement->end() ? nullptr : &found->second;
    };
    const PropertyListValue* team = field("TeamIdentifier");
    const PropertyListValue* digest = field("ExecutableSHA256");
    const PropertyListValue* signature = field("Signature");
    if (!team || !team->stringValue() || team->stringValue()->empty() || !digest || !digest->dataValue() ||
        !signature || !signature->dataValue())
        return std::nullopt;
    if (!std::equal(executable.begin(), executable.end(), digest->dataValue()->begin(), digest->dataValue()->end()))
        return std::nullopt;
    const auto key = trusted.find(*team->stringValue());
    if (key == trusted.end() ||
        !verifiesEd25519(key->second, CodeIdentity::teamStatementMessage(*team->stringValue(), executable),
                         *signature->dataValue()))
        return std::nullopt;
    return *team->stringValue();
}

std::optional<CodeIdentity> identityOf(int executable) {
    struct stat status {};
    if (::fstat(executable, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    const auto digest = sha256(executable, CodeIdentity::executableLimit);
    if (!digest) return std::nullopt;
    CodeIdentity identity;
    identity.executableSHA256 = *digest;
    identity.owner = status.st_uid;
    identity.mode = static_cast<std::uint16_t>(status.st_mode);
    return identity;
}

}  // namespace

std::optional<CodeIdentity> CodeIdentity::read(const FileURL& url, const TrustedTeams& trusted) {
    if (const UniqueFd bundle = openNoFollow(url.path, true)) {
        const auto name = executableName(bundle.get());
        if (!name) return std::nullopt;
        const UniqueFd executable = openRelative(bundle.get(), "Contents/MacOS/" + *name);
        if (!executable) return std::nullopt;
        auto identity = identityOf(executable.get());
        if (identity) identity->teamIdentifier = signedTeam(bundle.get(), identity->executableSHA256, trusted);
        return identity;
    }
    const UniqueFd file = openNoFollow(url.path, false);
    return file ? identityOf(file.get()) : std::nullopt;
}

std::optional<FileURL> CodeIdentity::executableURL(const FileURL& bundle) {
    const UniqueFd folder = openNoFollow(bundle.path, true);
    if (!folder) return std::nullopt;
    const auto name = executableName(folder.get());
    if (!name || !openRelative(folder.get(), "Contents/MacOS/" + *name)) return std::nullopt;
    return bundle.appending("Contents").appending("MacOS").appending(*name);
}

std::string CodeIdentity::teamStatementMessage(std::string_view team, const Digest& executable) {
    std::string message(statementDomain);
    message.push_back('\0');
    message.append(team);
    message.push_back('\0');
    message.append(reinterpret_cast<const char*>(executable.data()), executable.size());
    return message;
}

}  // namespace sorvel
