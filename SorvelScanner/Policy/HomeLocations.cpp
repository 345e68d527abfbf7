#include "HomeLocations.h"

#include "FilePolicy.h"
#include "PolicyTables.h"

namespace sorvel {

HomeLocations::HomeLocations(const FileURL& home)
    : personal(home),
      containerCaches(FilePolicy::containerCacheRoots(home)),
      cacheDomains(home),
      trash(home.appending(homeTrashPath, true).path) {}

}  // namespace sorvel
