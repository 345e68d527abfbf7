// A path in the one normal form rules compare paths in, with its "/"-terminated prefix form, built once.
#pragma once

#include <string>
#include <string_view>

namespace sorvel {

class NormalizedPath {
public:
    NormalizedPath() : NormalizedPath(std::string_view{}) {}
    explicit NormalizedPath(std::string_view path);

    // PathComponents::normalForm: NFC with letter case kept, no trailing "/". Every listed path (exclusions above
    // all) is compared in this form, however it was stored.
    static std::string normalize(std::string_view path);
    // The same form without a copy where the path is ASCII (its own normal form once trimmed): a view of `path`, or
    // of `storage` holding the composed form.
    static std::string_view normalize(std::string_view path, std::string& storage);
    // "/" for "/", otherwise the key followed by "/".
    static std::string prefixForm(std::string_view normalizedPath);

    const std::string& key() const { return key_; }
    const std::string& prefix() const { return prefix_; }

    // An already normalised candidate equal to the key or beginning with the prefix.
    bool covers(std::string_view normalizedCandidate) const;

    bool operator==(const NormalizedPath&) const = default;

private:
    std::string key_;
    std::string prefix_;
};

}  // namespace sorvel
