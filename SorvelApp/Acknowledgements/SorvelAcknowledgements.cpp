/*
 * Turns the bundled licence notices into documents ready to show, always led by a fixed overview.
 * loadDocuments walks a table of files in order, reads each one through a size and encoding check,
 * and leaves out a file that fails. Notices whose name ends in ".md" then go through
 * markdownLineText line by line; it strips a heading marker and hands the rest to inlineText, a
 * recursive left-to-right scanner. The table and the overview are function-local statics, built on
 * first use and returned by reference, so they stay valid for callers.
 */
#include "SorvelAcknowledgements.h"

#include <QtCore/QFile>
#include <QtCore/QStringDecoder>

namespace sorvel::SorvelAcknowledgements {

namespace {

// Gives nullopt for a file that cannot be opened, is over the limit or is not valid UTF-8, and the
// caller then skips it. An empty file is not a failure: it yields an empty text.
std::optional<std::string> readNotice(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    // Asks for one byte more than the limit, so that too large can be told from exactly full
    // without reading the whole file: 524,288 bytes pass, while 524,289 or more come back as
    // 524,289 and are refused.
    const QByteArray bytes = file.read(static_cast<qint64>(maximumNoticeBytes) + 1);
    if (bytes.size() > static_cast<qsizetype>(maximumNoticeBytes)) return std::nullopt;
    // Stateless makes a sequence cut off at the end of the data count as an error instead of being
    // kept for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion happens on assignment to QString, so hasError() means something only after
    // this line.
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) return std::nullopt;
    return text.toStdString();
}

// Where a run of `marker` closes: the next run of it, not directly after the opening one.
std::size_t closing(const std::string& line, std::size_t from, const std::string& marker) {
    const auto found = line.find(marker, from);
    // A marker found at once would enclose nothing, so "****" has no closing run and stays as
    // written.
    return found == from ? std::string::npos : found;
}

// Each branch either consumes a whole construct and continues, or falls through to the end, where
// the character is copied as it stands. Unclosed markup therefore survives as text. Emphasis and
// link labels recurse, so markup nested in them is removed too.
std::string inlineText(const std::string& line) {
    std::string out;
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        // Tested first, so that an escaped marker never opens a construct. A backslash before a
        // letter, or at the end of the line, is kept.
        if (c == '\\' && i + 1 < line.size() && std::ispunct(static_cast<unsigned char>(line[i + 1]))) {
            out += line[i + 1];
            i += 2;
            continue;
        }
        if (c == '`') {
            std::size_t run = 0;
            while (i + run < line.size() && line[i + run] == '`') ++run;
            const std::string fence(run, '`');
            // A code span closes at a fence of the opening length, so shorter runs may stand
            // inside: "``a`b``" has a run of 2, finds its end at 5 and gives "a`b". The content is
            // copied without recursion, because markup in code is literal.
            const auto end = line.find(fence, i + run);
            if (end != std::string::npos) {
                out += line.substr(i + run, end - i - run);
                i = end + run;
                continue;
            }
        }
        if (c == '*' || c == '_') {
            const std::string strong(2, c);
            if (line.compare(i, 2, strong) == 0) {
                const auto end = closing(line, i + 2, strong);
                // In "a **strong** word" the opener is at 2 and the closer at 10, so the 6
                // characters from 4 are kept and scanning resumes at 12. A space after the opener
                // leaves the stars alone.
                if (end != std::string::npos && !std::isspace(static_cast<unsigned char>(line[i + 2]))) {
                    out += inlineText(line.substr(i + 2, end - i - 2));
                    i = end + 2;
                    continue;
                }
            } else if (i + 1 < line.size() && !std::isspace(static_cast<unsigned char>(line[i + 1]))) {
                // A single marker must touch text on both inner sides. That keeps "2 * 3 * 4"
                // intact, as its stars are followed by spaces.
                const auto end = closing(line, i + 1, std::string(1, c));
                if (end != std::string::npos && !std::isspace(static_cast<unsigned char>(line[end - 1]))) {
                    out += inlineText(line.substr(i + 1, end - i - 1));
                    i = end + 1;
                    continue;
                }
            }
        }
        if (c == '[') {
            const auto close = line.find("](", i + 1);
            // The target ends at the first ')' after "](" and is dropped; only the label is kept.
            const auto end = close == std::string::npos ? std::string::npos : line.find(')', close + 2);
            if (end != std::string::npos) {
                out += inlineText(line.substr(i + 1, close - i - 1));
                i = end + 1;
                continue;
            }
        }
        if (c == '<') {
            const auto end = line.find('>', i + 1);
            const std::string inner = end == std::string::npos ? std::string() : line.substr(i + 1, end - i - 1);
            // Only an address in angle brackets loses them. Other uses of '<', such as "a < b" or
            // a mail address, stay as written.
            if (inner.find("://") != std::string::npos && inner.find(' ') == std::string::npos) {
                out += inner;
                i = end + 1;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

}  // namespace

const std::vector<NoticeFile>& noticeFiles() {
    // Table order is the order of the documents. The overview text lists the same software by
    // hand, so an entry added here needs its own line there.
    static const std::vector<NoticeFile> files{
        {"nlohmann-json.txt", "Licenses", "JSON for Modern C++ (MIT License)"},
        {"libarchive.txt", "", "libarchive"},
        {"openssl.txt", "Licenses", "OpenSSL"},
        {"qt6-base.txt", "Licenses", "Qt 6"},
        {"libplist.txt", "Licenses", "libplist"},
        {"icu.txt", "Licenses", "ICU"},
        {"inter.txt", "Licenses", "Inter"},
        {"libpng.txt", "Licenses", "libpng"},
        {"zlib.txt", "Licenses", "zlib"},
        {"libacl.txt", "Licenses", "libacl"},
        {"libjpeg-turbo.txt", "Licenses", "libjpeg-turbo (TurboJPEG)"},
        {"libtiff.txt", "Licenses", "libtiff"},
        {"libwebp.txt", "Licenses", "libwebp"},
        {"libheif.txt", "Licenses", "libheif"},
        {"libblkid.txt", "Licenses", "libblkid (util-linux)"},
        {"libxcb.txt", "Licenses", "libxcb"},
    };
    return files;
}

const SorvelAcknowledgementDocument& overviewDocument() {
    // The id "overview" is the one the view selects by default, so the two must change together.
    // The final false asks for prose rather than monospaced text.
    static const SorvelAcknowledgementDocument overview{
        "overview", "Open-source software",
        "Sorvel includes the open-source software listed below. Each licence is shown in full in this window and "
        "included inside the application.\n\n"
        "• JSON for Modern C++ by Niels Lohmann, MIT License: reads and writes every JSON file Sorvel keeps. "
        "Sorvel builds on this project.\n"
        "• libarchive, BSD License: unpacks verified software updates.\n"
        "• OpenSSL, Apache License 2.0: checksums and update signatures.\n"
        "• Qt 6, GNU Lesser General Public License 3: windows, controls, networking and desktop services.\n"
        "• libplist, GNU Lesser General Public License 2.1: reads and writes property lists.\n"
        "• ICU, Unicode License: normalises, compares and sorts names.\n"
        "• Inter, SIL Open Font License 1.1: Sorvel's equal-width digits are a face derived from it, renamed "
        "\u201CSorvel Tabular\u201D.\n"
        "• libpng, PNG Reference Library License: reads and writes PNG images.\n"
        "• zlib, zlib License: the compression inside PNG images.\n"
        "• libacl, GNU Lesser General Public License 2.1: access control lists, for libarchive.\n"
        "• libjpeg-turbo (TurboJPEG), IJG License, BSD License and zlib License: decodes JPEG photos.\n"
        "• libtiff, libtiff License: decodes TIFF photos.\n"
        "• libwebp, BSD License: decodes WebP photos.\n"
        "• libheif, GNU Lesser General Public License 3: decodes HEIF photos.\n"
        "• libblkid from util-linux, GNU Lesser General Public License 2.1: reads volume identifiers.\n"
        "• libxcb, MIT License: talks to the X window system.\n\n"
        "Sorvel is a separate product and is not endorsed by or affiliated with these projects or their authors.",
        false};
    return overview;
}

QString creditsText() {
    return QStringLiteral("Sorvel builds on JSON for Modern C++ by Niels Lohmann, used under the MIT License, and "
                          "includes other open-source software. See Help → Acknowledgements for every notice.");
}

std::vector<SorvelAcknowledgementDocument> loadDocuments(const std::optional<QString>& resourceFolder,
                                                         const std::vector<NoticeFile>& notices) {
    std::vector<SorvelAcknowledgementDocument> documents{overviewDocument()};
    if (!resourceFolder) return documents;
    for (const auto& notice : notices) {
        QString folder = *resourceFolder;
        if (!notice.folder.empty()) folder += QLatin1Char('/') + QString::fromStdString(notice.folder);
        auto text = readNotice(folder + QLatin1Char('/') + QString::fromStdString(notice.fileName));
        if (!text) continue;
        if (notice.fileName.ends_with(".md")) {
            std::string plain;
            std::size_t start = 0;
            for (;;) {
                const auto end = text->find('\n', start);
                // On the last line end is npos, and substr cuts the oversized count to what
                // remains. Newlines are added back only where one was found, so a missing or
                // present final newline is preserved.
                plain += markdownLineText(text->substr(start, end - start));
                if (end == std::string::npos) break;
                plain += '\n';
                start = end + 1;
            }
            text = std::move(plain);
        }
        // The file name doubles as the document's id, so it must be unique within the table for
        // selection to find the right notice.
        documents.push_back({notice.fileName, notice.title, std::move(*text), true});
    }
    return documents;
}

std::string markdownLineText(const std::string& line) {
    std::string rest = line;
    if (!rest.empty() && rest.front() == '#') {
        // Only a '#' in the first column counts, with or without a space after it. A line of
        // nothing but markers becomes empty: the npos from either search erases everything that is
        // left.
        rest.erase(0, rest.find_first_not_of('#'));
        rest.erase(0, std::min(rest.size(), rest.find_first_not_of(' ')));
    }
    return inlineText(rest);
}

}  // namespace sorvel::SorvelAcknowledgements
