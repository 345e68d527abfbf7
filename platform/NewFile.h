// Publishing a file under a name that nothing holds yet: the reader sees the whole file or none, and an entry
// that appears meanwhile is never replaced.
#pragma once

#include "SorvelError.h"

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace sorvel {

// Why a new file was not published; nothing of it is left behind in any case.
class NewFileError : public SorvelError {
public:
    enum class Stage {
        exists,  // something already has the name
        creating,  // the file could not be made or named in the folder
        writing,  // the bytes could not be written or flushed
    };

    NewFileError(Stage stage, int systemError);

    Stage stage() const { return stage_; }
    int systemError() const { return systemError_; }

private:
    Stage stage_;
    int systemError_;
};

struct NewFileOptions {
    mode_t mode = 0600;  // less the umask
    // The write call; a test puts a failing one in. Empty: the system's.
    std::function<ssize_t(int fd, const void* bytes, std::size_t count)> write = {};
    // Off: an exclusive, randomly named file and an exclusive rename, as where O_TMPFILE is unsupported.
    bool unnamedFirst = true;
};

// Writes `bytes` to an unnamed file in the folder `directory` (a descriptor), flushes it, gives it `name`
// with a call that fails when the name is taken, then flushes the folder. Where the file system has no
// unnamed files, a randomly named file is created exclusively and renamed without replacing; only that file,
// checked by identity, is ever removed. Throws NewFileError.
void writeNewFile(int directory, const std::string& name, std::string_view bytes, const NewFileOptions& options = {});

}  // namespace sorvel
