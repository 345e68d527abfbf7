// Which scan made a junk result: the quick junk scan or the deep storage scan.
#pragma once

namespace sorvel {

enum class JunkScanMode { quick, deep };

}  // namespace sorvel
