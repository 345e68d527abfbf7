// A failed file operation, with Foundation's error code and a text naming the file and the system's reason.
#pragma once

#include "FileURL.h"
#include "SorvelError.h"

#include <string>

namespace sorvel {

class FileError : public SorvelError {
public:
    // Foundation's file error codes that these failures correspond to.
    enum class Code {
        fileNoSuchFile,
        fileReadNoPermission,
        fileReadCorruptFile,
        fileReadTooLarge,
        fileReadUnknown,
        fileWriteNoPermission,
        fileWriteOutOfSpace,
        fileWriteVolumeReadOnly,
        fileWriteUnknown,
    };

    FileError(Code code, std::string userText, FileURL url = {}, int systemError = 0)
        : SorvelError(std::move(userText)), code_(code), url_(std::move(url)), systemError_(systemError) {}

    // Reading `url` failed with errno `systemError`.
    static FileError reading(const FileURL& url, int systemError);
    // Writing `url` failed with errno `systemError`.
    static FileError writing(const FileURL& url, int systemError);
    // Creating the folder `url` (or one of its parents) failed with errno `systemError`.
    static FileError creatingFolder(const FileURL& url, int systemError);
    // Copying the item `url` (or something inside it) failed with errno `systemError`.
    static FileError copying(const FileURL& url, int systemError);
    // Foundation's fileReadCorruptFile with no user information: names no file.
    static FileError readCorruptFile();

    Code code() const { return code_; }
    const FileURL& url() const { return url_; }
    int systemError() const { return systemError_; }

private:
    Code code_;
    FileURL url_;
    int systemError_;
};

// The system's text for an errno value ("Permission denied").
std::string systemErrorText(int systemError);

}  // namespace sorvel
