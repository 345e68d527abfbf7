#include "PolicyTables.h"

#include "platform/PathComponents.h"
#include "platform/UnicodeText.h"

namespace sorvel {

namespace {

NameSet lowercasedSet(const auto& table) {
    NameSet result;
    for (auto name : table) result.insert(UnicodeText::lowercased(name));
    return result;
}

}  // namespace

const NameSet& lowercasedProtectedNames() {
    static const NameSet names = lowercasedSet(protectedNames);
    return names;
}

const NameSet& lowercasedManagedRuntimeNames() {
    static const NameSet names = lowercasedSet(managedRuntimeNames);
    return names;
}

}  // namespace sorvel
