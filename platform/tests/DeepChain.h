// Folder chains deeper than a path may be long (30,000 levels and more), made, measured and removed through
// descriptors one level at a time: never a full path, never recursion, a bounded number of descriptors.
#pragma once

#include "platform/DirectoryStream.h"
#include "platform/FolderTrail.h"
#include "platform/UniqueFd.h"
#include "platform/tests/Sanitizers.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sorvel::testing {

// The depth of the chains: under the sanitizers, whose builds run the walks' per-level work (a manifest's keys grow
// with the depth, so a chain's keys with its square) many times slower, a tenth. Either way the walks run on a stack
// far smaller than a thread's (onSmallStack), which a walk that recursed per level would overflow at either depth.
inline constexpr int deepChainLevels = underSanitizers ? 3'000 : 30'000;
// The depth of the chains through the walks' other callers: past the stack of onSmallStack for any walk that
// recursed per level, and past the descriptors a walk keeps open.
inline constexpr int chainLevels = 1'000;

// Runs `body` on a thread of its own with a stack of `bytes`, passing on what it throws.
inline void onSmallStack(const std::function<void()>& body, std::size_t bytes = 256 * 1024) {
    struct Call {
        const std::function<void()>* body;
        std::exception_ptr failure;
    } call{&body, nullptr};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, bytes);
    pthread_t thread;
    const int started = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            auto* c = static_cast<Call*>(argument);
            try {
                (*c->body)();
            } catch (...) {
                c->failure = std::current_exception();
            }
            return nullptr;
        },
        &call);
    pthread_attr_destroy(&attributes);
    if (started != 0) throw std::runtime_error("cannot start a thread");
    pthread_join(thread, nullptr);
    if (call.failure) std::rethrow_exception(call.failure);
}

// Makes `depth` nested folders named `name` inside the folder at `path`, and in the deepest a file `leaf` holding
// `contents` when `leaf` is given.
inline void makeChain(const std::string& path, int depth, const std::string& name = "d", const std::string& leaf = "",
                      std::string_view contents = "data") {
    UniqueFd current(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (int level = 0; level < depth; ++level) {
        if (!current || ::mkdirat(current.get(), name.c_str(), 0755) != 0)
            throw std::runtime_error("cannot make the chain in " + path);
        current = UniqueFd(::openat(current.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (leaf.empty()) return;
    const UniqueFd file(::openat(current.get(), leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!file || ::write(file.get(), contents.data(), contents.size()) != static_cast<ssize_t>(contents.size()))
        throw std::runtime_error("cannot write the chain's leaf in " + path);
}

// How many folders named `name` nest inside the folder at `path` (0 when it is not there).
inline int chainDepth(const std::string& path, const std::string& name = "d") {
    UniqueFd current(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!current) return 0;
    int depth = 0;
    while ((current = UniqueFd(::openat(current.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))))
        ++depth;
    return depth;
}

// The deepest folder of the chain of folders named `name` inside the folder at `path`, open.
inline UniqueFd chainBottom(const std::string& path, const std::string& name = "d") {
    UniqueFd current(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    while (current) {
        UniqueFd next(::openat(current.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next) break;
        current = std::move(next);
    }
    return current;
}

// Removes whatever is at `path`, a tree of any depth included: the teardown of a test that made a chain.
inline void removeDeepTree(const std::string& path) {
    const std::filesystem::path target(path);
    const UniqueFd parent(::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent) return;
    const std::string top = target.filename().string();
    if (::unlinkat(parent.get(), top.c_str(), 0) == 0) return;
    UniqueFd first(::openat(parent.get(), top.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!first) return;
    std::vector<std::string> names{top};  // of the folders in the trail
    FolderTrail trail;
    trail.enter(std::move(first));
    while (!trail.empty()) {
        const int folder = trail.innermost();
        ::fchmod(folder, 0700);  // a test may have taken the folder's permissions away
        std::optional<std::string> inner;
        for (const std::string& child : listDirectory(folder).names)
            if (::unlinkat(folder, child.c_str(), 0) != 0 && ::unlinkat(folder, child.c_str(), AT_REMOVEDIR) != 0) {
                inner = child;
                break;
            }
        if (inner) {
            UniqueFd next(::openat(folder, inner->c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next) return;
            trail.enter(std::move(next));
            names.push_back(*inner);
            continue;
        }
        if (!trail.leave()) return;
        ::unlinkat(trail.empty() ? parent.get() : trail.innermost(), names.back().c_str(), AT_REMOVEDIR);
        names.pop_back();
    }
}

// Removes the tree at `path` when it goes, before the fixture that holds it (whose own teardown would recurse).
class DeepTreeRemoval {
public:
    explicit DeepTreeRemoval(std::string path) : path_(std::move(path)) {}
    ~DeepTreeRemoval() { removeDeepTree(path_); }
    DeepTreeRemoval(const DeepTreeRemoval&) = delete;
    DeepTreeRemoval& operator=(const DeepTreeRemoval&) = delete;

private:
    std::string path_;
};

// A memory file system mounted at `path` (made when missing) while it lives, where the process may mount one (as root
// in CI): a disk that discards each removed folder's blocks takes minutes over a chain, and the mount's detaching
// takes the chain with it at once. Elsewhere the chain lives on the disk, and DeepTreeRemoval removes it.
class ChainVolume {
public:
    explicit ChainVolume(std::string path) : path_(std::move(path)) {
        ::mkdir(path_.c_str(), 0755);
        mounted_ = ::mount("sorvel-chain", path_.c_str(), "tmpfs", 0, "mode=0755") == 0;
    }
    ~ChainVolume() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    ChainVolume(const ChainVolume&) = delete;
    ChainVolume& operator=(const ChainVolume&) = delete;

private:
    std::string path_;
    bool mounted_ = false;
};

// Lowers this process's soft limit of open descriptors while it lives (with `hardToo` the hard limit as well, which
// only root may raise again, for code that raises its soft limit to the hard one): a walk that kept one descriptor
// per level would run out far above a chain's bottom.
class DescriptorLimit {
public:
    explicit DescriptorLimit(rlim_t limit, bool hardToo = false) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = limit;
        if (hardToo) lowered.rlim_max = limit;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

private:
    rlimit saved_{};
};

}  // namespace sorvel::testing
