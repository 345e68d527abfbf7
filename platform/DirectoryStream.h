// Reading a folder's entries with every failure of the directory stream reported: opening it, a read cut short
// (an interrupted read is tried again) and closing it. "." and ".." are never returned.
#pragma once

#include "UniqueDir.h"
#include "UniqueFd.h"

#include <dirent.h>

#include <string>
#include <vector>

namespace sorvel {

class DirectoryStream {
public:
    // Lists the folder open at `folder`, taking the descriptor: descriptor() is that very descriptor, so calls
    // relative to it reach the folder listed. An invalid `folder` is reported as EBADF.
    explicit DirectoryStream(UniqueFd folder);
    // Lists the folder open at `folder` from its first entry through a duplicate: the caller keeps `folder`.
    explicit DirectoryStream(int folder);
    // Lists the folder at `path`, following links as opendir does.
    explicit DirectoryStream(const std::string& path);

    bool isOpen() const { return dir_ != nullptr; }
    // The stream's descriptor, or -1 when it did not open.
    int descriptor() const;
    // The next entry, or nothing at the end of the listing or at a failure (error()).
    const dirent* next();
    // Closes the stream now (the destructor does otherwise); a failure to close counts as the listing's error.
    void close();
    // 0, or the errno of the first failure: opening, reading or closing.
    int error() const { return error_; }

private:
    UniqueDir dir_;
    int error_ = 0;
};

// The entries of a folder in listing order, and the errno that cut the listing short (then `names` holds what was
// read before it).
struct DirectoryNames {
    std::vector<std::string> names;
    int error = 0;

    bool complete() const { return error == 0; }
};

// Lists the folder open at `folder` through a duplicate of it, from its first entry; the caller keeps `folder`.
DirectoryNames listDirectory(int folder);
// Lists the folder at `path`, following links as opendir does.
DirectoryNames listDirectory(const std::string& path);

}  // namespace sorvel
