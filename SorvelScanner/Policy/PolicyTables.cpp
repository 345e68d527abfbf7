#include "PolicyTables.h"

#include "platform/PathComponents.h"
#include "platform/UnicodeText.h"

namespace sorvel {

const NameSet& lowercasedProtectedNames() {
    static const NameSet names = [] {
        NameSet result;
        for (auto name : protectedNames) result.insert(UnicodeText::lowercased(name));
        return result;
    }();
    return names;
}

}  // namespace sorvel
