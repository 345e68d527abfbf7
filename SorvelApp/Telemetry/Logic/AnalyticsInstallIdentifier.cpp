/*
 * Reuses a stored identifier if it can be read and parsed; any other outcome falls through to
 * making and storing a new one.
 */
#include "AnalyticsInstallIdentifier.h"

#include "platform/AtomicFile.h"
#include "platform/FileContents.h"
#include "platform/FileError.h"

namespace sorvel::AnalyticsInstallIdentifier {

namespace {
constexpr std::size_t maximumFileBytes = 256;
}

Uuid loadOrCreate(const FileURL& file) {
    try {
        if (const auto bytes = FileContents::readIfPresent(file, maximumFileBytes)) {
            // Drops the line end that the write below adds, since the parser is given the bare
            // identifier.
            std::string_view text = *bytes;
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
            if (const auto stored = Uuid::parse(text)) return *stored;
        }
    } catch (const FileError&) {
        // Unreadable or not a regular file: replaced below.
    }
    const Uuid made = Uuid::random();
    // Outside the try block, so a failure to store reaches the caller instead of yielding an
    // identifier that would change at the next start.
    createDirectories(file.deletingLastPathComponent(), 0700);
    writeFileAtomically(file, made.uuidString() + "\n", 0600);
    return made;
}

}  // namespace sorvel::AnalyticsInstallIdentifier
