#include "CheckerChain.h"

#include "platform/FileError.h"
#include "platform/Statx.h"
#include "platform/UniqueFd.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace sorvel::CheckerChain {

namespace {

// What the kernel reads of a script's first line (BINPRM_BUF_SIZE).
constexpr std::size_t scriptHeadSize = 256;
// The kernel gives up on a path after this many symbolic links.
constexpr int maxLinks = 40;
// A loader's path; far beyond any real one.
constexpr std::size_t loaderPathLimit = 4096;
constexpr std::uint32_t programHeaderLimit = 4096;

// Every file system an ordinary user can mount (udisks, FUSE) is nosuid, and may show files as root's that the user
// controls.
std::optional<std::string> mountFlaw(int file, const std::string& place) {
    struct statvfs volume {};
    if (::fstatvfs(file, &volume) != 0) return place + " cannot be read: " + systemErrorText(errno);
    if (volume.f_flag & ST_NOSUID) return place + " lies on a file system mounted nosuid";
    return std::nullopt;
}

std::optional<std::string> placeFlaw(int file, const StatxRecord& record, const std::string& place) {
    if (record.uid != 0) return place + " is not owned by root";
    if (record.mode & (S_IWGRP | S_IWOTH)) return place + " can be changed by others than root";
    return mountFlaw(file, place);
}

// Pushes the names of `path` so that its first comes off the back first.
void pushNames(std::vector<std::string>& pending, std::string_view path) {
    std::vector<std::string> names;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        if (slash != 0) names.emplace_back(path.substr(0, slash));
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    }
    pending.insert(pending.end(), names.rbegin(), names.rend());
}

// Follows `path` from "/" as the kernel does, symbolic links included, each folder it passes through and the file it
// reaches root's and writable by root alone; a link passes when the folder holding it does. Sets `reached` to the
// path without links; else answers why not.
std::optional<std::string> follow(const std::string& path, std::string& reached) {
    if (path.empty() || path.front() != '/') return path + " is not an absolute path";
    std::vector<UniqueFd> folders;
    folders.emplace_back(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    const auto top = folders.back() ? Statx::of(folders.back().get()) : std::nullopt;
    if (!top) return "/ cannot be read";
    if (auto problem = placeFlaw(folders.back().get(), *top, "/")) return problem;
    std::vector<std::string> pending;
    pushNames(pending, path);
    reached.clear();
    int links = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.back());
        pending.pop_back();
        if (name == ".") continue;
        if (name == "..") {
            if (folders.size() > 1) {
                folders.pop_back();
                reached.erase(reached.rfind('/'));
            }
            continue;
        }
        const std::string place = reached + "/" + name;
        UniqueFd next(::openat(folders.back().get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!next) return place + " cannot be opened: " + systemErrorText(errno);
        const auto record = Statx::of(next.get());
        if (!record) return place + " cannot be read: " + systemErrorText(errno);
        if (record->isSymbolicLink()) {
            if (++links > maxLinks) return place + " leads through too many symbolic links";
            std::array<char, 4096> target{};
            const ssize_t length = ::readlinkat(next.get(), "", target.data(), target.size());
            if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
                return place + " cannot be read: " + systemErrorText(errno);
            if (target.front() == '/') {
                folders.resize(1);
                reached.clear();
            }
            pushNames(pending, std::string_view(target.data(), static_cast<std::size_t>(length)));
            continue;
        }
        if (auto problem = placeFlaw(next.get(), *record, place)) return problem;
        if (!pending.empty() && !record->isDirectory()) return place + " is not a folder";
        folders.push_back(std::move(next));
        reached = place;
    }
    if (reached.empty()) return path + " is not a file";
    return std::nullopt;
}

// The loader an ELF program names (PT_INTERP): empty for a program that needs none, nothing when it cannot be read.
template <typename Header, typename ProgramHeader>
std::optional<std::string> elfLoader(int file) {
    Header header{};
    if (::pread(file, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
        header.e_phentsize != sizeof(ProgramHeader) || header.e_phnum > programHeaderLimit)
        return std::nullopt;
    for (std::uint32_t i = 0; i < header.e_phnum; ++i) {
        ProgramHeader entry{};
        const auto at = static_cast<off_t>(header.e_phoff + i * sizeof entry);
        if (::pread(file, &entry, sizeof entry, at) != static_cast<ssize_t>(sizeof entry)) return std::nullopt;
        if (entry.p_type != PT_INTERP) continue;
        if (entry.p_filesz == 0 || entry.p_filesz > loaderPathLimit) return std::nullopt;
        std::string path(entry.p_filesz, '\0');
        if (::pread(file, path.data(), path.size(), static_cast<off_t>(entry.p_offset)) !=
            static_cast<ssize_t>(path.size()))
            return std::nullopt;
        path.resize(std::strlen(path.c_str()));
        return path;
    }
    return std::string();
}

// The dynamic loader of `file` when it is an ELF program, checked as an interpreter is. The loader itself names no
// further one. Anything else the kernel might start through binfmt_misc, which only root configures.
std::optional<std::string> loaderFlaw(int file, const std::string& name) {
    std::array<unsigned char, EI_NIDENT> identity{};
    if (::pread(file, identity.data(), identity.size(), 0) != static_cast<ssize_t>(identity.size()) ||
        std::memcmp(identity.data(), ELFMAG, SELFMAG) != 0)
        return std::nullopt;
    const auto loader = identity[EI_CLASS] == ELFCLASS64   ? elfLoader<Elf64_Ehdr, Elf64_Phdr>(file)
                        : identity[EI_CLASS] == ELFCLASS32 ? elfLoader<Elf32_Ehdr, Elf32_Phdr>(file)
                                                           : std::nullopt;
    if (!loader) return name + " cannot be read as a program";
    if (loader->empty()) return std::nullopt;
    std::string reached;
    if (auto problem = follow(*loader, reached)) return "its loader " + *loader + ": " + *problem;
    return std::nullopt;
}

std::string_view baseName(std::string_view path) { return path.substr(path.rfind('/') + 1); }

// Whether the interpreter a "#!" line names as `named`, reached at `program`, is env: by either name (a multi-call
// program such as busybox acts by the name it is run by), or as a hard link to the system's env under another name.
// A copy under another name is not recognised; only root can put one where the checker runs through it.
bool isEnv(std::string_view named, const std::string& program) {
    if (baseName(named) == "env" || baseName(program) == "env") return true;
    std::string env;
    if (follow("/usr/bin/env", env) || baseName(env) != "env") return false;
    struct stat own {};
    struct stat system {};
    return ::stat(program.c_str(), &own) == 0 && ::stat(env.c_str(), &system) == 0 && own.st_dev == system.st_dev &&
           own.st_ino == system.st_ino;
}

// Finds the program `name` as `env` does (execvp): the first regular file of that name root may run in the folders
// of `searchPath`, which must pass as the program itself does. Every folder searched before it must be root's alone
// too, else a file of that name could come to stand before it.
std::optional<std::string> searched(const std::string& name, const std::string& env, std::string& found) {
    std::string_view folders = searchPath;
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::string folder(folders.substr(0, colon));
        folders.remove_prefix(colon == std::string_view::npos ? folders.size() : colon + 1);
        std::string reached;
        // A folder that does not exist holds nothing, and only root can make one beside /usr's.
        if (::access(folder.c_str(), F_OK) != 0 && errno == ENOENT) continue;
        if (auto problem = follow(folder, reached))
            return "the folder " + folder + " " + env + " searches: " + *problem;
        const std::string candidate = reached + "/" + name;
        struct stat status {};
        if (::stat(candidate.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || !(status.st_mode & 0111)) continue;
        if (auto problem = follow(candidate, found))
            return "the program " + candidate + " " + env + " runs: " + *problem;
        return std::nullopt;
    }
    return "its interpreter " + env + " runs " + name + ", which none of the folders " + std::string(searchPath) +
           " holds";
}

}  // namespace

std::optional<ScriptLine> scriptLine(std::string_view head) {
    head = head.substr(0, std::min(head.size(), scriptHeadSize));
    if (!head.starts_with("#!")) return std::nullopt;
    head.remove_prefix(2);
    const std::size_t newline = head.find('\n');
    const bool whole = newline != std::string_view::npos;
    std::string_view line = head.substr(0, newline);
    line = line.substr(0, line.find('\0'));
    constexpr std::string_view blank = " \t";
    line.remove_prefix(std::min(line.find_first_not_of(blank), line.size()));
    const std::size_t nameEnd = std::min(line.find_first_of(blank), line.size());
    ScriptLine result;
    // An interpreter's name that runs to the end of a line the buffer cut off is not whole.
    if (!whole && nameEnd == line.size() && head.size() == scriptHeadSize - 2) return result;
    result.interpreter = line.substr(0, nameEnd);
    std::string_view argument = line.substr(nameEnd);
    argument.remove_prefix(std::min(argument.find_first_not_of(blank), argument.size()));
    argument = argument.substr(0, argument.find_last_not_of(blank) + 1);
    result.argument = argument;
    return result;
}

std::optional<std::string> flaw(const std::string& program) {
    struct Program {
        std::string path;
        int interpreters = 0;  // how many the kernel started before it for the same exec
    };
    // A stack: env comes off before the program it runs.
    std::vector<Program> pending{{program, 0}};
    for (int steps = 0; !pending.empty(); ++steps) {
        if (steps == maxPrograms) return program + " runs through more programs than can be checked";
        const Program current = std::move(pending.back());
        pending.pop_back();
        const UniqueFd file(::open(current.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!file) return current.path + " cannot be opened: " + systemErrorText(errno);
        struct stat status {};
        if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return current.path + " is not a file";
        if (auto problem = mountFlaw(file.get(), current.path)) return problem;
        std::array<char, scriptHeadSize> head{};
        const ssize_t count = ::pread(file.get(), head.data(), head.size(), 0);
        if (count < 0) return current.path + " cannot be read: " + systemErrorText(errno);
        const auto line = scriptLine(std::string_view(head.data(), static_cast<std::size_t>(count)));
        if (!line) {
            if (auto problem = loaderFlaw(file.get(), current.path)) return problem;
            continue;
        }
        if (current.interpreters == maxInterpreters)
            return current.path + " runs through more interpreters than the system starts";
        if (line->interpreter.empty()) return current.path + " names no interpreter the system can read";
        std::string next;
        if (auto problem = follow(line->interpreter, next))
            return "its interpreter " + line->interpreter + ": " + *problem;
        const bool env = isEnv(line->interpreter, next);
        // A file the line hands its interpreter ("#!/bin/sh /path/script") is run as surely as the interpreter. One
        // named inside an option ("env -S /path/program") or from the checker's folder ("sh path/script") may be too,
        // and cannot be followed here.
        std::string given;
        if (line->argument.starts_with('/')) {
            if (auto problem = follow(line->argument, given))
                return "the file " + line->argument + " its interpreter is given: " + *problem;
            if (env) pending.push_back({given, 0});
        } else if (line->argument.find('/') != std::string::npos ||
                   (env && (line->argument.starts_with('-') || line->argument.find('=') != std::string::npos))) {
            // env's options and settings ("-S -C tmp PATH=: name") can choose what it runs without naming a path.
            return "its interpreter is given " + line->argument + ", which may name a file that cannot be checked";
        } else if (env && !line->argument.empty()) {
            if (auto problem = searched(line->argument, next, given)) return problem;
            pending.push_back({given, 0});
        }
        pending.push_back({next, current.interpreters + 1});
    }
    return std::nullopt;
}

}  // namespace sorvel::CheckerChain
