// The generic file types kinds are sorted by, answered from shared-mime-info through our own table of
// MIME supertypes per type, plus the few bundle and source extensions the MIME database lacks.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace sorvel {

class MimeDatabase;

enum class UniformType {
    movie,
    video,
    audio,
    image,
    archive,
    diskImage,
    sourceCode,
    script,
    json,
    xml,
    yaml,
    application,
    applicationBundle,
    executable,
    framework,
    bundle,
    pdf,
    spreadsheet,
    presentation,
    rtf,
    wordProcessingDocument,  // ours: word-processor files, so that they count as documents
    text,
    epub,
    database,
    propertyList,
    log,
    font,
};

namespace UniformTypes {

// The MIME types (and "prefix*" patterns) a type stands for; a MIME type conforms to the uniform type
// when it conforms to one of them.
std::span<const std::string_view> mimeSupertypes(UniformType type);

// The MIME type of a filename extension (without the dot) that names file contents: our bundle table
// first, then the database's globs; inode types are no data and give nothing.
std::optional<std::string> typeForExtension(std::string_view extension, const MimeDatabase& database);

// Whether a MIME type from typeForExtension conforms to the uniform type. Types built on application/zip
// (office documents, e-books, Java archives) are not archives.
bool conforms(std::string_view mimeType, UniformType type, const MimeDatabase& database);

// The English description of a MIME type from typeForExtension, when there is one.
std::optional<std::string> localizedDescription(std::string_view mimeType, const MimeDatabase& database);

}  // namespace UniformTypes

}  // namespace sorvel
