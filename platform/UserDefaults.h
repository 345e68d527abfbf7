// The user-defaults store: one property list per domain in a preferences folder, typed reads,
// registered fallbacks and change notification within the process.
#pragma once

#include "FileURL.h"
#include "PropertyListValue.h"
#include "Subscription.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel {

class UserDefaults {
public:
    using Dictionary = PropertyListValue::Dictionary;
    using Observer = std::function<void(const std::string& key)>;

    static constexpr std::string_view standardDomainName = "local.sorvel.app";

    // Ends one observation when destroyed (or on cancel()); safe to outlive the store.
    using Subscription = sorvel::Subscription;

    // The domain's values live in <preferencesFolder>/<domain>.plist. A domain name that is empty,
    // "." or "..", or holds "/" or a NUL, throws SorvelError.
    UserDefaults(std::string domain, FileURL preferencesFolder);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // Domain "local.sorvel.app" in ~/Library/Preferences, the home read from $HOME at first use and
    // kept for the process. Tests construct their own instances, or set HOME before anything touches it.
    static UserDefaults& standard();

    const std::string& domain() const { return domain_; }
    FileURL preferencesFolder() const { return folder_; }
    FileURL fileURL() const;

    // The value from the application domain, else from the registered defaults.
    std::optional<PropertyListValue> object(std::string_view key) const;

    // Typed reads in Foundation's manner. boolForKey: a boolean, a non-zero number, or a text starting
    // with Y, y, T, t or a digit 1-9; false otherwise. integerForKey / doubleForKey: the number (reals
    // truncated toward zero, clamped), a boolean as 0/1, or a text that starts with a number; 0 otherwise.
    bool boolForKey(std::string_view key) const;
    std::int64_t integerForKey(std::string_view key) const;
    double doubleForKey(std::string_view key) const;
    // A text, or a number written as text; nothing for any other value.
    std::optional<std::string> stringForKey(std::string_view key) const;
    // An array of texts only; nothing when any element is not a text.
    std::optional<std::vector<std::string>> stringArrayForKey(std::string_view key) const;
    std::optional<Dictionary> dictionaryForKey(std::string_view key) const;

    // Both write the domain's file at once and then call every observer with the key.
    void set(std::string_view key, PropertyListValue value);
    void removeObject(std::string_view key);
    // Stores every entry with one write (for bulk copies), then notifies each key in key order.
    void setValues(const Dictionary& values);

    // Adds or replaces fallback values (kept in memory only). Observers hear of keys whose
    // visible value changed.
    void registerDefaults(const Dictionary& defaults);

    // Every domain of the search list merged, the application domain winning.
    Dictionary dictionaryRepresentation() const;

    // The stored values of another domain in the same folder; nothing when it has no readable file.
    std::optional<Dictionary> persistentDomain(std::string_view name) const;

    // Writes values a failed write left unsaved; true when the file holds the current values.
    bool synchronize();

    // The observer runs on the thread that made the change, after the store's lock is released.
    // A notification already under way on another thread may still finish after the subscription ends.
    [[nodiscard]] Subscription observe(Observer observer);

private:
    struct FileSignature {
        bool exists = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t mtimeSeconds = 0;
        std::int64_t mtimeNanoseconds = 0;
        std::int64_t size = 0;
        bool operator==(const FileSignature&) const = default;
    };

    void refreshLocked() const;
    // Writes the unsaved values; true when the write succeeded. The file is written outside `mutex_`: a write
    // waits for the disk to confirm it, and a reader on the interface thread must not wait with it.
    bool persist();
    std::optional<PropertyListValue> objectLocked(std::string_view key) const;
    void notify(const std::vector<std::string>& keys);
    static std::optional<FileSignature> signatureOf(const FileURL& file);

    std::string domain_;
    FileURL folder_;
    mutable std::mutex mutex_;
    std::mutex writing_;  // one writer of the file at a time; taken before `mutex_`, never while holding it
    mutable Dictionary values_;
    Dictionary registered_;
    mutable std::optional<FileSignature> loadedSignature_;
    // Set from a change until a write of it (or of a later one) succeeds: the store is newer than the file then,
    // and is not read again from it.
    bool unsaved_ = false;
    std::uint64_t changes_ = 0;
    struct Registry;
    std::shared_ptr<Registry> observers_;
};

}  // namespace sorvel
