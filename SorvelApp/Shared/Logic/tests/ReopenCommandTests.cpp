// The command that opens the application again: its arguments, each passed on its own.
#include "SorvelApp/Shared/Logic/ReopenCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvel {
namespace {

// The path holds spaces and double quotes on purpose. It must come through unchanged as one
// argument, since the script reads it as "$2" and nothing is escaped.
TEST(ReopenCommand, PassesTheScriptItsNameThePidAndThePathAsSeparateArguments) {
    const std::string path = "/home/ann/My Apps/Sorvel \"beta\"/SorvelApp";
    const ReopenCommand command = ReopenCommand::make(4242, path);
    EXPECT_EQ(command.program, "/bin/sh");
    // After -c and the script, sh takes the next argument as $0, so 4242 becomes $1 and the path
    // $2.
    const std::vector<std::string> expected{"-c", ReopenCommand::script(), "sorvel-reopen", "4242", path};
    EXPECT_EQ(command.arguments, expected);
    // Gives up after 150 sleeps of 0.2 s, about 30 s, without opening anything.
    EXPECT_EQ(ReopenCommand::script(), "i=0\n"
                                       "while /bin/kill -0 \"$1\" 2>/dev/null; do\n"
                                       "  i=$((i + 1)); [ \"$i\" -gt 150 ] && exit 0\n"
                                       "  /bin/sleep 0.2\n"
                                       "done\n"
                                       "exec \"$2\"");
}

}  // namespace
}  // namespace sorvel
