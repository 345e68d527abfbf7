#include "PolicyTables.h"

#include "platform/PathComponents.h"
#include "platform/UnicodeText.h"

namespace sorvel {

const std::set<std::string, std::less<>>& lowercasedProtectedNames() {
    static const std::set<std::string, std::less<>> names = [] {
        std::set<std::string, std::less<>> result;
        for (auto name : protectedNames) result.insert(UnicodeText::lowercased(name));
        return result;
    }();
    return names;
}

}  // namespace sorvel
