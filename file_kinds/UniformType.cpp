#include "file_kinds/UniformType.h"

#include "platform/MimeDatabase.h"
#include "platform/UnicodeText.h"

#include <array>

namespace sorvel {

namespace {

using namespace std::string_view_literals;

// Extensions of macOS bundles and sources that shared-mime-info does not know, with a type name of ours.
struct ExtraType {
    std::string_view extension;
    std::string_view mimeType;
    std::string_view description;
};

constexpr std::array extraTypes{
    ExtraType{"app", "application/x-apple-application-bundle", "Application"},
    ExtraType{"framework", "application/x-apple-framework", "Framework"},
    ExtraType{"bundle", "application/x-apple-bundle", "Bundle"},
    ExtraType{"plugin", "application/x-apple-plugin", "Plug-in"},
    ExtraType{"appex", "application/x-apple-app-extension", "App extension"},
    ExtraType{"kext", "application/x-apple-kernel-extension", "Kernel extension"},
    ExtraType{"xpc", "application/x-apple-xpc-service", "XPC service"},
    ExtraType{"swift", "text/x-swift", "Swift source code"},
};

constexpr std::array movieTypes{"video/*"sv, "application/vnd.rn-realmedia"sv, "application/mxf"sv};
constexpr std::array videoTypes{"video/*"sv};
constexpr std::array audioTypes{"audio/*"sv};
constexpr std::array imageTypes{"image/*"sv};
constexpr std::array archiveTypes{
    "application/zip"sv,
    "application/gzip"sv,
    "application/x-tar"sv,
    "application/x-compressed-tar"sv,
    "application/x-bzip"sv,
    "application/x-bzip-compressed-tar"sv,
    "application/x-xz"sv,
    "application/x-xz-compressed-tar"sv,
    "application/x-lzma"sv,
    "application/x-lzip"sv,
    "application/x-lz4"sv,
    "application/x-lrzip"sv,
    "application/zstd"sv,
    "application/x-zstd-compressed-tar"sv,
    "application/x-7z-compressed"sv,
    "application/vnd.rar"sv,
    "application/x-cpio"sv,
    "application/x-compress"sv,
    "application/x-lha"sv,
    "application/x-arj"sv,
    "application/x-ace"sv,
    "application/x-zoo"sv,
    "application/x-stuffit"sv,
    "application/vnd.ms-cab-compressed"sv,
    "application/x-xar"sv,
    "application/x-archive"sv,
    "application/vnd.debian.binary-package"sv,
    "application/x-rpm"sv,
};
constexpr std::array diskImageTypes{
    "application/x-apple-diskimage"sv,
    "application/x-cd-image"sv,
    "application/x-raw-disk-image"sv,
    "application/x-compressed-iso"sv,
    "application/x-qemu-disk"sv,
    "application/x-qed-disk"sv,
    "application/x-vmdk-disk"sv,
    "application/x-vdi-disk"sv,
    "application/x-vhd-disk"sv,
    "application/x-vhdx-disk"sv,
    "application/x-raw-floppy-disk-image"sv,
};
constexpr std::array sourceCodeTypes{
    "text/x-csrc"sv,
    "text/x-chdr"sv,
    "text/x-c++src"sv,
    "text/x-c++hdr"sv,
    "text/x-objcsrc"sv,
    "text/x-objc++src"sv,
    "text/x-csharp"sv,
    "text/x-java"sv,
    "text/x-kotlin"sv,
    "text/x-scala"sv,
    "text/x-groovy"sv,
    "text/x-gradle"sv,
    "text/x-go"sv,
    "text/rust"sv,
    "text/x-swift"sv,
    "text/x-dart"sv,
    "text/x-dsrc"sv,
    "text/x-vala"sv,
    "text/x-genie"sv,
    "text/x-crystal"sv,
    "text/x-haskell"sv,
    "text/x-literate-haskell"sv,
    "text/x-ocaml"sv,
    "text/x-erlang"sv,
    "text/x-elixir"sv,
    "text/x-fortran"sv,
    "text/x-pascal"sv,
    "text/x-adasrc"sv,
    "text/x-cobol"sv,
    "text/x-eiffel"sv,
    "text/x-common-lisp"sv,
    "text/x-emacs-lisp"sv,
    "text/x-scheme"sv,
    "text/x-matlab"sv,
    "text/x-modelica"sv,
    "text/x-ooc"sv,
    "text/x-opencl-src"sv,
    "text/x-qml"sv,
    "text/x-verilog"sv,
    "text/x-vhdl"sv,
    "text/x-svsrc"sv,
    "text/x-svhdr"sv,
    "text/x-idl"sv,
    "text/x-moc"sv,
    "text/x-cmake"sv,
    "text/x-makefile"sv,
    "text/x-meson"sv,
    "text/x-scons"sv,
    "text/css"sv,
    "text/x-sass"sv,
    "text/x-scss"sv,
    "text/x-twig"sv,
    "text/x-kaitai-struct"sv,
    "application/sql"sv,
};
constexpr std::array scriptTypes{
    "application/x-shellscript"sv,
    "application/x-csh"sv,
    "application/x-perl"sv,
    "application/x-ruby"sv,
    "application/x-php"sv,
    "application/x-awk"sv,
    "application/ecmascript"sv,
    "application/javascript"sv,
    "application/vnd.coffeescript"sv,
    "application/x-gdscript"sv,
    "application/x-m4"sv,
    "text/x-python"sv,
    "text/x-python3"sv,
    "text/x-lua"sv,
    "text/tcl"sv,
    "text/vbscript"sv,
};
constexpr std::array jsonTypes{"application/json"sv};
constexpr std::array xmlTypes{"application/xml"sv, "text/xml"sv};
constexpr std::array yamlTypes{"application/x-yaml"sv, "application/yaml"sv};
constexpr std::array applicationTypes{
    "application/vnd.appimage"sv, "application/x-iso9660-appimage"sv,
    "application/vnd.flatpak"sv,  "application/vnd.snap"sv,
    "application/x-desktop"sv,    "application/x-ms-dos-executable"sv,
    "application/x-msi"sv,        "application/vnd.android.package-archive"sv,
};
constexpr std::array applicationBundleTypes{"application/x-apple-application-bundle"sv};
constexpr std::array executableTypes{
    "application/x-executable"sv,
    "application/x-pie-executable"sv,
    "application/x-sharedlib"sv,
    "application/x-java-archive"sv,
};
constexpr std::array frameworkTypes{"application/x-apple-framework"sv};
constexpr std::array bundleTypes{
    "application/x-apple-bundle"sv,        "application/x-apple-plugin"sv,
    "application/x-apple-app-extension"sv, "application/x-apple-kernel-extension"sv,
    "application/x-apple-xpc-service"sv,
};
constexpr std::array pdfTypes{"application/pdf"sv};
constexpr std::array spreadsheetTypes{
    "application/vnd.oasis.opendocument.spreadsheet"sv,
    "application/vnd.oasis.opendocument.spreadsheet-template"sv,
    "application/vnd.ms-excel"sv,
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"sv,
    "application/vnd.openxmlformats-officedocument.spreadsheetml.template"sv,
    "application/vnd.apple.numbers"sv,
    "application/vnd.sun.xml.calc"sv,
    "application/vnd.sun.xml.calc.template"sv,
    "application/x-gnumeric"sv,
    "application/vnd.lotus-1-2-3"sv,
};
constexpr std::array presentationTypes{
    "application/vnd.oasis.opendocument.presentation"sv,
    "application/vnd.oasis.opendocument.presentation-template"sv,
    "application/vnd.ms-powerpoint"sv,
    "application/vnd.openxmlformats-officedocument.presentationml.presentation"sv,
    "application/vnd.openxmlformats-officedocument.presentationml.slideshow"sv,
    "application/vnd.openxmlformats-officedocument.presentationml.template"sv,
    "application/vnd.openxmlformats-officedocument.presentationml.slide"sv,
    "application/vnd.apple.keynote"sv,
    "application/vnd.sun.xml.impress"sv,
    "application/vnd.sun.xml.impress.template"sv,
};
constexpr std::array rtfTypes{"application/rtf"sv};
constexpr std::array wordProcessingTypes{
    "application/msword"sv,
    "application/vnd.openxmlformats-officedocument.wordprocessingml.document"sv,
    "application/vnd.openxmlformats-officedocument.wordprocessingml.template"sv,
    "application/vnd.oasis.opendocument.text"sv,
    "application/vnd.oasis.opendocument.text-template"sv,
    "application/vnd.oasis.opendocument.text-master"sv,
    "application/vnd.oasis.opendocument.text-web"sv,
    "application/vnd.apple.pages"sv,
    "application/vnd.sun.xml.writer"sv,
    "application/vnd.sun.xml.writer.template"sv,
    "application/vnd.sun.xml.writer.global"sv,
    "application/vnd.wordperfect"sv,
    "application/vnd.ms-works"sv,
    "application/x-abiword"sv,
    "application/x-mswrite"sv,
};
constexpr std::array textTypes{"text/plain"sv};
constexpr std::array epubTypes{"application/epub+zip"sv};
constexpr std::array databaseTypes{
    "application/vnd.sqlite3"sv,
    "application/x-sqlite3"sv,
    "application/x-sqlite2"sv,
    "application/vnd.ms-access"sv,
    "application/vnd.oasis.opendocument.database"sv,
    "application/x-dbf"sv,
};
constexpr std::array propertyListTypes{"application/x-plist"sv, "application/x-bplist"sv};
constexpr std::array logTypes{"text/x-log"sv};
constexpr std::array fontTypes{"font/*"sv, "application/x-font-*"sv, "application/vnd.ms-fontobject"sv};

}  // namespace

namespace UniformTypes {

std::span<const std::string_view> mimeSupertypes(UniformType type) {
    switch (type) {
    case UniformType::movie: return movieTypes;
    case UniformType::video: return videoTypes;
    case UniformType::audio: return audioTypes;
    case UniformType::image: return imageTypes;
    case UniformType::archive: return archiveTypes;
    case UniformType::diskImage: return diskImageTypes;
    case UniformType::sourceCode: return sourceCodeTypes;
    case UniformType::script: return scriptTypes;
    case UniformType::json: return jsonTypes;
    case UniformType::xml: return xmlTypes;
    case UniformType::yaml: return yamlTypes;
    case UniformType::application: return applicationTypes;
    case UniformType::applicationBundle: return applicationBundleTypes;
    case UniformType::executable: return executableTypes;
    case UniformType::framework: return frameworkTypes;
    case UniformType::bundle: return bundleTypes;
    case UniformType::pdf: return pdfTypes;
    case UniformType::spreadsheet: return spreadsheetTypes;
    case UniformType::presentation: return presentationTypes;
    case UniformType::rtf: return rtfTypes;
    case UniformType::wordProcessingDocument: return wordProcessingTypes;
    case UniformType::text: return textTypes;
    case UniformType::epub: return epubTypes;
    case UniformType::database: return databaseTypes;
    case UniformType::propertyList: return propertyListTypes;
    case UniformType::log: return logTypes;
    case UniformType::font: return fontTypes;
    }
    return {};
}

std::optional<std::string> typeForExtension(std::string_view extension, const MimeDatabase& database) {
    if (extension.empty()) return std::nullopt;
    std::string lower = UnicodeText::lowercased(extension);
    for (const auto& extra : extraTypes)
        if (extra.extension == lower) return std::string(extra.mimeType);
    auto type = database.typeForExtension(extension);
    if (!type || type->starts_with("inode/")) return std::nullopt;
    return type;
}

bool conforms(std::string_view mimeType, UniformType type, const MimeDatabase& database) {
    if (type == UniformType::archive && database.unaliased(mimeType) != "application/zip" &&
        database.conforms(mimeType, "application/zip"))
        return false;
    for (std::string_view supertype : mimeSupertypes(type))
        if (database.conforms(mimeType, supertype)) return true;
    return false;
}

std::optional<std::string> localizedDescription(std::string_view mimeType, const MimeDatabase& database) {
    for (const auto& extra : extraTypes)
        if (extra.mimeType == mimeType) return std::string(extra.description);
    return database.comment(mimeType);
}

}  // namespace UniformTypes

}  // namespace sorvel
