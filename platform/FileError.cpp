#include "FileError.h"

#include "UnicodeText.h"

#include <cerrno>
#include <cstring>

namespace sorvel {

namespace {

FileError::Code writeCode(int systemError) {
    if (systemError == EACCES || systemError == EPERM) return FileError::Code::fileWriteNoPermission;
    if (systemError == ENOSPC || systemError == EDQUOT) return FileError::Code::fileWriteOutOfSpace;
    if (systemError == EROFS) return FileError::Code::fileWriteVolumeReadOnly;
    return FileError::Code::fileWriteUnknown;
}

std::string quoted(std::string_view name) { return "\u201C" + UnicodeText::decodedForDisplay(name) + "\u201D"; }

std::string displayName(const FileURL& url) {
    std::string name = url.lastPathComponent();
    return name.empty() ? url.path : name;
}

}  // namespace

std::string systemErrorText(int systemError) {
    char buffer[256];
    // GNU strerror_r: returns the text, which may or may not live in buffer.
    return ::strerror_r(systemError, buffer, sizeof buffer);
}

FileError FileError::reading(const FileURL& url, int systemError) {
    Code code = Code::fileReadUnknown;
    if (systemError == EACCES || systemError == EPERM)
        code = Code::fileReadNoPermission;
    else if (systemError == ENOENT)
        code = Code::fileNoSuchFile;
    else if (systemError == EFBIG)
        code = Code::fileReadTooLarge;
    return FileError(code,
                     "The file " + quoted(displayName(url)) +
                         " couldn\u2019t be opened: " + systemErrorText(systemError) + ".",
                     url, systemError);
}

FileError FileError::writing(const FileURL& url, int systemError) {
    const Code code = writeCode(systemError);
    const std::string folder = displayName(url.deletingLastPathComponent());
    return FileError(code,
                     "The file " + quoted(displayName(url)) + " couldn\u2019t be saved in the folder " +
                         quoted(folder) + ": " + systemErrorText(systemError) + ".",
                     url, systemError);
}

FileError FileError::creatingFolder(const FileURL& url, int systemError) {
    const Code code = writeCode(systemError);
    return FileError(code,
                     "The folder " + quoted(displayName(url)) +
                         " couldn\u2019t be created: " + systemErrorText(systemError) + ".",
                     url, systemError);
}

FileError FileError::copying(const FileURL& url, int systemError) {
    const Code code = writeCode(systemError);
    return FileError(code,
                     "The item " + quoted(displayName(url)) +
                         " couldn\u2019t be copied: " + systemErrorText(systemError) + ".",
                     url, systemError);
}

FileError FileError::readCorruptFile() {
    return FileError(Code::fileReadCorruptFile,
                     "The file couldn\u2019t be opened because it isn\u2019t in the correct format.");
}

}  // namespace sorvel
