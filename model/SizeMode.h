// Which of a node's two sizes an operation reads.
#pragma once

namespace sorvel {

enum class SizeMode {
    logical,  // the recorded file length
    physical,  // the allocated size
};

}  // namespace sorvel
