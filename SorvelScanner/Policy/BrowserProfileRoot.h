// The browsers whose profile folders hold personal data and caches: one row per browser, below the home folder.
#pragma once

#include <array>
#include <string_view>

namespace sorvel {

struct BrowserProfileRoot {
    std::string_view path;  // below the home folder
    std::string_view owner;
    std::string_view bundleID;
};

inline constexpr std::array<BrowserProfileRoot, 11> browserProfileRootTable = {{
    {"Library/Application Support/Google/Chrome", "Google Chrome", "com.google.Chrome"},
    {"Library/Application Support/Google/Chrome Canary", "Chrome Canary", "com.google.Chrome.canary"},
    {"Library/Application Support/Google/Chrome Beta", "Chrome Beta", "com.google.Chrome.beta"},
    {"Library/Application Support/Google/Chrome Dev", "Chrome Dev", "com.google.Chrome.dev"},
    {"Library/Application Support/Microsoft Edge", "Microsoft Edge", "com.microsoft.edgemac"},
    {"Library/Application Support/BraveSoftware/Brave-Browser", "Brave", "com.brave.Browser"},
    {"Library/Application Support/Chromium", "Chromium", "org.chromium.Chromium"},
    {"Library/Application Support/Vivaldi", "Vivaldi", "com.vivaldi.Vivaldi"},
    {"Library/Application Support/Arc/User Data", "Arc", "company.thebrowser.Browser"},
    {"Library/Application Support/com.operasoftware.Opera", "Opera", "com.operasoftware.Opera"},
    {"Library/Application Support/com.operasoftware.OperaGX", "Opera GX", "com.operasoftware.OperaGX"},
}};

}  // namespace sorvel
