// The six kinds of temporary files a junk finding is shown under.
#pragma once

namespace sorvel {

enum class JunkCategory { developer, user, applications, browser, editor, system };

}  // namespace sorvel
