#include "BundleInfo.h"

#include "SorvelScanner/Coverage/NoFollowReads.h"
#include "model/FileIdentity.h"
#include "platform/FileError.h"

namespace sorvel::BundleInfo {

PropertyListValue::Dictionary read(const FileURL& bundle) {
    const FileURL url = bundle.appending("Contents", true).appending("Info.plist");
    const std::string bytes = FileIdentity::withParent(url, [&](int parent, const std::string& name) {
        return noFollowBoundedRead(parent, name, infoPlistLimit, url);
    });
    auto value = PropertyListValue::parse(bytes);
    if (!value) throw FileError::readCorruptFile();
    auto* dictionary = value->dictionaryValue();
    if (!dictionary) throw IdentityError::unavailable();
    return std::move(*dictionary);
}

const std::string* identifier(const PropertyListValue::Dictionary& info) {
    auto it = info.find("CFBundleIdentifier");
    if (it == info.end()) return nullptr;
    const std::string* value = it->second.stringValue();
    return value && !value->empty() ? value : nullptr;
}

}  // namespace sorvel::BundleInfo
