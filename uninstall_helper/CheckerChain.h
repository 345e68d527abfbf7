// What the authority's checker runs through before its own code: the interpreter a "#!" line names (and a file that
// line gives it), that interpreter's own "#!" line in turn, and the dynamic loader an ELF program names. Each runs
// as root at every removal and decides it, so each must lie where only root can change it, as the checker itself
// does (RootChain). A "#!" line may name its interpreter through symbolic links (/bin/sh is one): each link must
// then lie in folders only root can change, and what it leads to must pass too. An argument on that line that holds
// a path but is not one whole absolute path ("-S /path", "path/script"), and any option or setting given to env, are
// refused. A program env is given by name is found as env finds it, on the checker's fixed search path, and must
// pass as the checker does, its own "#!" line and loader too; one found nowhere is refused. Nothing of it all may lie
// on a file system mounted nosuid, as every one an ordinary user can mount is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvel::CheckerChain {

// The kernel starts at most this many interpreters for one program (fs/exec.c); a longer chain never runs.
inline constexpr int maxInterpreters = 5;
// How many programs (interpreters, and those env runs) one check follows at most: env may run itself without end.
inline constexpr int maxPrograms = 32;

// The search path the checker runs with, where env finds a program it is given by name.
inline constexpr std::string_view searchPath = "/usr/sbin:/usr/bin:/sbin:/bin";

// A script's first line as the kernel reads it: the interpreter, then at most one argument (the rest of the line,
// spaces and all).
struct ScriptLine {
    std::string interpreter;
    std::string argument;
    bool operator==(const ScriptLine&) const = default;
};

// The "#!" line at the start of `head` (a file's first bytes), or nothing when it is no script. An interpreter
// that the kernel's 256-byte buffer cuts off comes back empty.
std::optional<ScriptLine> scriptLine(std::string_view head);

// Why something `program` runs through lies where others than root can change it, naming it; nothing when all
// of it is root's. `program` itself is checked only for its file system (RootChain::flaw checks the rest).
std::optional<std::string> flaw(const std::string& program);

}  // namespace sorvel::CheckerChain
