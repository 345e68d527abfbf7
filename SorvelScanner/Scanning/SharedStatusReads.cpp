#include "SharedStatusReads.h"

#include <algorithm>

#include "DirectoryReader.h"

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
    const size_t end = std::min(first + kReadsPerTake, names_.size());
    for (size_t i = first; i < end; ++i) out_[i] = DirectoryReader::statusAt(directoryFd_, names_[i]);
    if (read_.fetch_add(end - first) + (end - first) == names_.size()) read_.notify_all();
    return true;
}

void SharedStatusReads::waitUntilRead() const {
    for (size_t read = read_.load(); read < names_.size(); read = read_.load()) read_.wait(read);
}

}  // namespace sorvel
