#include "SorvelApp/Shared/Logic/ReopenCommand.h"

namespace sorvel {

std::string ReopenCommand::script() {
    return "i=0\n"
           "while /bin/kill -0 \"$1\" 2>/dev/null; do\n"
           "  i=$((i + 1)); [ \"$i\" -gt 150 ] && exit 0\n"
           "  /bin/sleep 0.2\n"
           "done\n"
           // There is no launcher to hand a bundle to here: the executable itself is run.
           "exec \"$2\"";
}

ReopenCommand ReopenCommand::make(std::int64_t processIdentifier, std::string executablePath) {
    return ReopenCommand{
        .program = std::string(shell),
        .arguments = {"-c", script(), std::string(scriptName), std::to_string(processIdentifier),
                      std::move(executablePath)},
    };
}

}  // namespace sorvel
