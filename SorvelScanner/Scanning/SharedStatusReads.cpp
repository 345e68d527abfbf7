#include "SharedStatusReads.h"

#include <fcntl.h>

#include <algorithm>

#include "DirectoryReader.h"
#include "platform/UniqueFd.h"

namespace sorvel {

namespace {

// Small enough that the reads spread evenly and the reader never waits long for a helper's last part.
constexpr size_t kReadsPerTake = 64;

}  // namespace

SharedStatusReads::SharedStatusReads(int directoryFd, std::span<const char* const> names,
                                     std::span<std::optional<StatInfo>> out)
    : directoryFd_(directoryFd), names_(names), out_(out) {}

bool SharedStatusReads::readSome() {
    const size_t first = next_.fetch_add(kReadsPerTake);
    if (first >= names_.size()) return false;
    readFrom(first, directoryFd_);
    return true;
}

void SharedStatusReads::help() {
    UniqueFd own;
    for (size_t first = next_.fetch_add(kReadsPerTake); first < names_.size(); first = next_.fetch_add(kReadsPerTake)) {
        // Opened once a read is taken: the reader keeps its descriptor open until that read is done.
        if (!own) own.reset(::openat(directoryFd_, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        readFrom(first, own ? own.get() : directoryFd_);
    }
}

void SharedStatusReads::readFrom(size_t first, int directoryFd) {
    const size_t end = std::min(first + kReadsPerTake, names_.size());
    for (size_t i = first; i < end; ++i) out_[i] = DirectoryReader::statusAt(directoryFd, names_[i]);
    if (read_.fetch_add(end - first) + (end - first) == names_.size()) read_.notify_all();
}

void SharedStatusReads::waitUntilRead() const {
    for (size_t read = read_.load(); read < names_.size(); read = read_.load()) read_.wait(read);
}

}  // namespace sorvel
