/*
 * Starts from the built-in defaults and lets a protected file override them. load() settles
 * whether the file exists and who could change it before it reads the contents, then hands the
 * text to parse(), which touches no files itself. An absent file gives the defaults, but one that
 * is present and faulty stops the setup with an error.
 */
#include "HelperConfiguration.h"

#include "HelperSetupError.h"
#include "SorvelScanner/Applications/RootChain.h"

#include "SorvelScanner/Applications/ProtectedUninstall.h"
#include "platform/FileContents.h"
#include "platform/FileError.h"

#include <sys/stat.h>

#include <cerrno>
#include <set>

namespace sorvel {

namespace {

constexpr std::size_t configurationLimit = 64 * 1024;

// The result is a view into `text`, so it lives no longer than that. Dropping "\r" lets files with
// Windows line ends parse; inner blanks stay: " a b\r" has its first kept character at 1 and its
// last at 3, giving the 3 characters "a b".
std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

HelperConfiguration::HelperConfiguration()
    : administratorGroup(ProtectedUninstall::administratorGroupName),
      application(SORVEL_INSTALLED_APPLICATION),
      authorityCheck("/usr/bin/pkcheck") {}

const std::string& HelperConfiguration::installedPath() {
    static const std::string path = SORVEL_HELPER_CONFIGURATION;
    return path;
}

HelperConfiguration HelperConfiguration::parse(std::string_view text) {
    HelperConfiguration configuration;
    std::set<std::string, std::less<>> seen;
    std::size_t number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        // On a last line without "\n", `end` is npos and substr takes all that is left.
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++number;
        if (line.empty() || line.front() == '#') continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        const auto equals = line.find('=');
        const std::string_view key = trimmed(line.substr(0, equals));
        // Only the first "=" splits, so a value may contain more of them. A line without one
        // becomes all key with an empty value, which the next check refuses.
        const std::string_view value = equals == std::string_view::npos ? "" : trimmed(line.substr(equals + 1));
        if (key.empty() || value.empty()) throw HelperSetupError(where + "expected \"key = value\"");
        if (!seen.emplace(key).second) throw HelperSetupError(where + std::string(key) + " is set twice");
        if (key == "administrator-group") {
            configuration.administratorGroup = value;
        } else if (key == "application" || key == "authority-check") {
            // front() is defined here because empty values were refused above.
            if (value.front() != '/')
                throw HelperSetupError(where + "the " + std::string(key) + " must be an absolute path");
            (key == "application" ? configuration.application : configuration.authorityCheck) = value;
        } else {
            throw HelperSetupError(where + "unknown setting " + std::string(key));
        }
    }
    return configuration;
}

HelperConfiguration HelperConfiguration::load(const std::string& path) {
    struct stat status {};
    // lstat does not follow a link at the path itself, so a dangling link counts as present and
    // does not quietly give the defaults.
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) return {};
        throw HelperSetupError("The configuration " + path + " cannot be read: " + systemErrorText(errno));
    }
    if (auto flaw = RootChain::flaw(path)) throw HelperSetupError("The configuration is not protected: " + *flaw);
    try {
        const auto text = FileContents::readIfPresent(FileURL(path), configurationLimit);
        if (!text) throw HelperSetupError("The configuration " + path + " went away");
        return parse(*text);
    } catch (const HelperSetupError& error) {
        throw HelperSetupError("The configuration " + path + ", " + error.what());
    } catch (const std::exception& error) {
        throw HelperSetupError("The configuration " + path + " cannot be read: " + error.what());
    }
}

}  // namespace sorvel
