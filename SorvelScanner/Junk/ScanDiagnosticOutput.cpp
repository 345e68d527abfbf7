/*
 * Takes the report's destination from the arguments, tests that the name is free and writes the
 * report there as a new file. outputURL works on the argument text and resolves the parent folder;
 * checkOutput and write then act on the last name through a descriptor of that folder. checkOutput
 * gives an early answer only, as write handles a taken name itself. Standard exceptions in both
 * become an OutputError, whose text is worded for the user.
 */
#include "ScanDiagnosticOutput.h"

#include "model/FileIdentity.h"
#include "platform/PathComponents.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

namespace sorvel::ScanDiagnosticReport {

namespace {

std::string outputText(OutputError::Case which) {
    switch (which) {
    case OutputError::Case::invalidArgument:
        return "The report needs a full file path, for example /Users/you/Desktop/sorvel-report.json.";
    case OutputError::Case::exists:
        return "A file with that name already exists and was left untouched. Choose a new file name.";
    case OutputError::Case::unavailable:
        return "Couldn\u2019t save the report in that folder. Choose a different folder.";
    case OutputError::Case::incomplete: return "The report couldn\u2019t be saved completely. Try saving it again.";
    }
    return {};
}

// Every failure that is not already an OutputError is the folder's.
template <class Body>
void asOutputError(Body&& body) {
    try {
        body();
    } catch (const OutputError&) {
        // Passed on unchanged, or the handler below would report a taken name as an unavailable
        // folder.
        throw;
    } catch (const std::exception&) {
        throw OutputError(OutputError::Case::unavailable);
    }
}

}  // namespace

OutputError::OutputError(Case which) : SorvelError(outputText(which)), case_(which) {}

std::optional<FileURL> outputURL(const std::vector<std::string>& arguments) {
    std::optional<std::size_t> at;
    // Index 0 is skipped, being the program's own name by convention.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (arguments[i] != reportOption) continue;
        // A repeated option is refused rather than letting one of the two paths win.
        if (at) throw OutputError(OutputError::Case::invalidArgument);
        at = i;
    }
    if (!at) return std::nullopt;
    // With the option at index 2 there must be at least four arguments.
    if (*at + 1 >= arguments.size()) throw OutputError(OutputError::Case::invalidArgument);
    const std::string& path = arguments[*at + 1];
    // A closing slash names no file, and an embedded null would cut the path short in the C calls
    // below.
    if (path.empty() || path.front() != '/' || path.back() == '/' || path.find('\0') != std::string::npos)
        throw OutputError(OutputError::Case::invalidArgument);
    const auto pieces = PathComponents::of(path);
    for (std::string_view piece : pieces) {
        if (piece == "." || piece == "..") throw OutputError(OutputError::Case::invalidArgument);
    }
    const FileURL given(path);
    // Only the parent is resolved; the last name is put back as given, so a link standing there is
    // not followed. realpath allocates the buffer when passed null, hence free as the deleter.
    const std::unique_ptr<char, decltype(&::free)> resolved(
        ::realpath(given.deletingLastPathComponent().path.c_str(), nullptr), &::free);
    // An unresolvable parent is no error here, since an empty result already means that the option
    // was absent.
    if (!resolved) return given;
    return FileURL(resolved.get(), true).appending(given.lastPathComponent());
}

void checkOutput(const FileURL& url) {
    asOutputError([&url] {
        FileIdentity::withParent(url, [](int folder, const std::string& name) {
            struct stat status {};
            // The entry itself is examined, so even a link that leads nowhere counts as a taken
            // name.
            if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0)
                throw OutputError(OutputError::Case::exists);
            // Only ENOENT shows that the name is free; after any other error that remains unknown.
            if (errno != ENOENT) throw OutputError(OutputError::Case::unavailable);
        });
    });
}

void write(std::string_view bytes, const FileURL& url, const NewFileOptions& options) {
    asOutputError([&] {
        FileIdentity::withParent(url, [&](int folder, const std::string& name) {
            try {
                writeNewFile(folder, name, bytes, options);
            } catch (const NewFileError& error) {
                // The stage picks the advice: another name, another folder, or another try when
                // the writing itself broke off.
                switch (error.stage()) {
                case NewFileError::Stage::exists: throw OutputError(OutputError::Case::exists);
                case NewFileError::Stage::creating: throw OutputError(OutputError::Case::unavailable);
                case NewFileError::Stage::writing: throw OutputError(OutputError::Case::incomplete);
                }
            }
        });
    });
}

}  // namespace sorvel::ScanDiagnosticReport
