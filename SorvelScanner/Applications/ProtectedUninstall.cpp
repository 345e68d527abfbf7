#include "ProtectedUninstall.h"

#include "FileFlagBits.h"
#include "HelperPath.h"

#include "SorvelScanner/Policy/BundleInfo.h"
#include "SorvelScanner/Policy/FilePolicy.h"
#include "platform/UnicodeText.h"

#include <sys/stat.h>

namespace sorvel::ProtectedUninstall {

const FileURL& applicationsFolder() {
    static const FileURL url("/Applications", true);
    return url;
}

std::optional<std::string> refusal(const FileURL& bundle, const FileIdentity& identity,
                                   const std::optional<std::string>& bundleID, const FileURL& applications,
                                   std::uint32_t rootOwner) {
    const std::string notEligible = "This bundle is not eligible for app uninstalling.";
    // The bundle must look like an app bundle at all.
    if (!HelperPath::isWellFormed(bundle.path) || bundle.pathExtension() != "app") return notEligible;
    // Sorvel itself and suites with their own uninstallers are refused by identifier.
    std::optional<std::string> identifier;
    try {
        const auto info = BundleInfo::read(bundle);
        if (const std::string* found = BundleInfo::identifier(info)) identifier = *found;
    } catch (...) {
        // An unreadable Info.plist leaves the identifier absent; the rules below then refuse the bundle.
    }
    if (identifier) {
        if (UnicodeText::lowercased(*identifier).rfind("local.sorvel.", 0) == 0)
            return "Sorvel can't uninstall itself.";
        if (identifier->rfind("com.adobe.", 0) == 0)
            return "Use Creative Cloud to uninstall Adobe applications and choose which preferences to retain.";
    }
    // Only direct children of the applications folder: a nested bundle belongs to a suite or another place.
    std::string apps = applications.path;
    while (apps.size() > 1 && apps.back() == '/') apps.pop_back();
    const std::string parent = bundle.deletingLastPathComponent().path;
    if (!UnicodeText::canonicallyEqual(parent, apps)) {
        if (FilePolicy::contains(apps, parent) && UnicodeText::nfc(parent) != UnicodeText::nfc(apps))
            return "This app is part of an application suite. Use the vendor's uninstaller so the rest of the suite is "
                   "removed with it.";
        return "Only apps directly in the Applications folder can be removed with administrator rights.";
    }
    // A root-owned folder, not restricted, whose identifier is the reviewed one.
    if (!identity.isDirectory()) return notEligible;
    if (identity.flags & FileFlagBits::restricted) return "System application — inspection only.";
    if (identity.owner != rootOwner)
        return "Only apps installed with administrator rights use the administrator helper.";
    if (!identifier || identifier->empty()) return notEligible;
    if (bundleID && *bundleID != *identifier) return "The app changed after you reviewed it. Refresh the inventory.";
    // A system extension must be turned off by its own app first.
    struct stat status {};
    const std::string extensions = bundle.path + "/Contents/Library/SystemExtensions";
    if (::lstat(extensions.c_str(), &status) == 0)
        return "This app installs a system extension. Use the app's own uninstaller so macOS turns the extension off "
               "first.";
    return std::nullopt;
}

}  // namespace sorvel::ProtectedUninstall
