// Where the scan session's duplicate analysis stands.
#pragma once

namespace sorvel {

enum class DuplicateAnalysisState { notStarted, running, completed, cancelled, failed };

}  // namespace sorvel
