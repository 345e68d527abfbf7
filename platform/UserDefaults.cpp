#include "UserDefaults.h"

#include "AtomicFile.h"
#include "FileError.h"
#include "SorvelError.h"
#include "UserDirectories.h"

#include <sys/stat.h>
#include <syslog.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>

namespace sorvel {

struct UserDefaults::Registry {
    std::mutex mutex;
    std::uint64_t nextToken = 1;
    std::map<std::uint64_t, std::shared_ptr<Observer>> observers;
};

namespace {

bool isValidDomainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

std::string_view skipLeadingSpace(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                             text.front() == '\r' || text.front() == '\f' || text.front() == '\v'))
        text.remove_prefix(1);
    return text;
}

UserDefaults::Dictionary readDomainFile(const FileURL& file) {
    auto value = PropertyListValue::readFile(file);
    if (!value) return {};
    if (auto* dict = value->dictionaryValue()) return std::move(*dict);
    return {};
}

std::int64_t clampedInteger(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);
}

std::int64_t leadingInteger(std::string_view text) {
    text = skipLeadingSpace(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Accumulate negatively so that the minimum fits; saturate on overflow.
    std::int64_t value = 0;
    constexpr std::int64_t minimum = std::numeric_limits<std::int64_t>::min();
    bool saturated = false;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        int digit = c - '0';
        if (!saturated && (value < (minimum + digit) / 10)) saturated = true;
        if (!saturated) value = value * 10 - digit;
    }
    if (saturated) return negative ? minimum : std::numeric_limits<std::int64_t>::max();
    if (negative) return value;
    return value == minimum ? std::numeric_limits<std::int64_t>::max() : -value;
}

double leadingDouble(std::string_view text) {
    text = skipLeadingSpace(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : 0.0;
}

bool textMeansTrue(std::string_view text) {
    text = skipLeadingSpace(text);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
    while (!text.empty() && text.front() == '0') text.remove_prefix(1);
    if (text.empty()) return false;
    char c = text.front();
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

}  // namespace

UserDefaults::UserDefaults(std::string domain, FileURL preferencesFolder)
    : domain_(std::move(domain)), folder_(std::move(preferencesFolder)), observers_(std::make_shared<Registry>()) {
    if (!isValidDomainName(domain_)) throw SorvelError("The preferences domain name is not valid.");
    folder_.isDirectory = true;
}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard() {
    static UserDefaults instance(std::string(standardDomainName),
                                 homeDirectory().appending("Library", true).appending("Preferences", true));
    return instance;
}

FileURL UserDefaults::fileURL() const { return folder_.appending(domain_ + ".plist"); }

std::optional<UserDefaults::FileSignature> UserDefaults::signatureOf(const FileURL& file) {
    struct stat st {};
    if (::lstat(file.path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return FileSignature{};
        return std::nullopt;
    }
    return FileSignature{true,
                         static_cast<std::uint64_t>(st.st_dev),
                         static_cast<std::uint64_t>(st.st_ino),
                         static_cast<std::int64_t>(st.st_mtim.tv_sec),
                         static_cast<std::int64_t>(st.st_mtim.tv_nsec),
                         static_cast<std::int64_t>(st.st_size)};
}

void UserDefaults::refreshLocked() const {
    // Unsaved values are the newest we know of; they stay until a write succeeds.
    if (unsaved_) return;
    FileURL file = fileURL();
    auto signature = signatureOf(file);
    if (signature && loadedSignature_ && *signature == *loadedSignature_) return;
    values_ = signature && !signature->exists ? Dictionary{} : readDomainFile(file);
    loadedSignature_ = signature;
}

bool UserDefaults::persist() {
    const std::lock_guard writing(writing_);
    std::string bytes;
    std::uint64_t saving = 0;
    {
        const std::lock_guard lock(mutex_);
        if (!unsaved_) return true;
        // Written as XML: libplist's binary writer re-encodes texts that are not valid UTF-8.
        bytes = PropertyListValue(values_).serialized(PropertyListValue::Format::xml);
        saving = changes_;
    }
    const FileURL file = fileURL();
    try {
        createDirectories(folder_, 0700);
        writeFileAtomically(file, bytes, 0600);
    } catch (const FileError& error) {
        syslog(LOG_WARNING, "preferences not saved: %s", error.what());
        return false;
    }
    const auto signature = signatureOf(file);
    const std::lock_guard lock(mutex_);
    // A change made meanwhile stays unsaved: its own write follows this one.
    if (changes_ == saving) {
        unsaved_ = false;
        // What we just wrote is what we hold; a writer that slipped in since is seen at its next change.
        loadedSignature_ = signature;
    }
    return true;
}

std::optional<PropertyListValue> UserDefaults::objectLocked(std::string_view key) const {
    if (auto it = values_.find(key); it != values_.end()) return it->second;
    if (auto it = registered_.find(key); it != registered_.end()) return it->second;
    return std::nullopt;
}

std::optional<PropertyListValue> UserDefaults::object(std::string_view key) const {
    std::lock_guard lock(mutex_);
    refreshLocked();
    return objectLocked(key);
}

bool UserDefaults::boolForKey(std::string_view key) const {
    auto value = object(key);
    if (!value) return false;
    if (auto b = value->boolValue()) return *b;
    if (auto i = value->integerValue()) return *i != 0;
    if (auto d = value->realValue()) return *d != 0;
    if (auto s = value->stringValue()) return textMeansTrue(*s);
    return false;
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const {
    auto value = object(key);
    if (!value) return 0;
    if (auto i = value->integerValue()) return *i;
    if (auto d = value->realValue()) return clampedInteger(*d);
    if (auto b = value->boolValue()) return *b ? 1 : 0;
    if (auto s = value->stringValue()) return leadingInteger(*s);
    return 0;
}

double UserDefaults::doubleForKey(std::string_view key) const {
    auto value = object(key);
    if (!value) return 0;
    if (auto d = value->realValue()) return *d;
    if (auto i = value->integerValue()) return static_cast<double>(*i);
    if (auto b = value->boolValue()) return *b ? 1.0 : 0.0;
    if (auto s = value->stringValue()) return leadingDouble(*s);
    return 0;
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    auto value = object(key);
    if (!value) return std::nullopt;
    if (auto s = value->stringValue()) return *s;
    if (auto i = value->integerValue()) return std::to_string(*i);
    if (auto b = value->boolValue()) return std::string(*b ? "1" : "0");
    if (auto d = value->realValue()) {
        char buffer[64];
        auto result = std::to_chars(buffer, buffer + sizeof buffer, *d);
        return std::string(buffer, result.ptr);
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> UserDefaults::stringArrayForKey(std::string_view key) const {
    auto value = object(key);
    if (!value) return std::nullopt;
    const auto* array = value->arrayValue();
    if (!array) return std::nullopt;
    std::vector<std::string> texts;
    texts.reserve(array->size());
    for (const auto& item : *array) {
        const auto* s = item.stringValue();
        if (!s) return std::nullopt;
        texts.push_back(*s);
    }
    return texts;
}

std::optional<UserDefaults::Dictionary> UserDefaults::dictionaryForKey(std::string_view key) const {
    auto value = object(key);
    if (!value) return std::nullopt;
    if (auto* dict = value->dictionaryValue()) return std::move(*dict);
    return std::nullopt;
}

void UserDefaults::set(std::string_view key, PropertyListValue value) {
    {
        std::lock_guard lock(mutex_);
        refreshLocked();
        values_.insert_or_assign(std::string(key), std::move(value));
        ++changes_;
        unsaved_ = true;
    }
    persist();
    notify({std::string(key)});
}

void UserDefaults::setValues(const Dictionary& values) {
    if (values.empty()) return;
    std::vector<std::string> keys;
    {
        std::lock_guard lock(mutex_);
        refreshLocked();
        for (const auto& [key, value] : values) {
            values_.insert_or_assign(key, value);
            keys.push_back(key);
        }
        ++changes_;
        unsaved_ = true;
    }
    persist();
    notify(keys);
}

void UserDefaults::removeObject(std::string_view key) {
    {
        std::lock_guard lock(mutex_);
        refreshLocked();
        if (auto it = values_.find(key); it != values_.end()) {
            values_.erase(it);
            ++changes_;
            unsaved_ = true;
        }
    }
    persist();
    notify({std::string(key)});
}

void UserDefaults::registerDefaults(const Dictionary& defaults) {
    std::vector<std::string> changed;
    {
        std::lock_guard lock(mutex_);
        refreshLocked();
        for (const auto& [key, value] : defaults) {
            auto before = objectLocked(key);
            registered_.insert_or_assign(key, value);
            if (before != objectLocked(key)) changed.push_back(key);
        }
    }
    notify(changed);
}

UserDefaults::Dictionary UserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    refreshLocked();
    Dictionary merged = registered_;
    for (const auto& [key, value] : values_) merged.insert_or_assign(key, value);
    return merged;
}

std::optional<UserDefaults::Dictionary> UserDefaults::persistentDomain(std::string_view name) const {
    if (!isValidDomainName(name)) return std::nullopt;
    if (name == domain_) {
        std::lock_guard lock(mutex_);
        refreshLocked();
        if (unsaved_ || !values_.empty()) return values_;
    }
    auto value = PropertyListValue::readFile(folder_.appending(std::string(name) + ".plist"));
    if (!value) return std::nullopt;
    if (auto* dict = value->dictionaryValue()) return std::move(*dict);
    return std::nullopt;
}

bool UserDefaults::synchronize() {
    {
        const std::lock_guard lock(mutex_);
        if (!unsaved_) {
            refreshLocked();
            return true;
        }
    }
    return persist();
}

UserDefaults::Subscription UserDefaults::observe(Observer observer) {
    std::lock_guard lock(observers_->mutex);
    std::uint64_t token = observers_->nextToken++;
    observers_->observers.emplace(token, std::make_shared<Observer>(std::move(observer)));
    return Subscription([registry = std::weak_ptr(observers_), token] {
        if (auto live = registry.lock()) {
            std::lock_guard lock(live->mutex);
            live->observers.erase(token);
        }
    });
}

void UserDefaults::notify(const std::vector<std::string>& keys) {
    if (keys.empty()) return;
    std::vector<std::shared_ptr<Observer>> targets;
    {
        std::lock_guard lock(observers_->mutex);
        for (const auto& [token, observer] : observers_->observers) targets.push_back(observer);
    }
    for (const auto& key : keys)
        for (const auto& observer : targets)
            if (*observer) (*observer)(key);
}

}  // namespace sorvel
