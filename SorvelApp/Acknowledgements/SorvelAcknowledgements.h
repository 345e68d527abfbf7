// The acknowledgements: the overview of the open-source software Sorvel includes, the licence notices read from
// the application's resources each time the window is shown (bounded in size, UTF-8 only, Markdown notices
// turned into plain text line by line), and the About panel's credits sentence.
#pragma once

#include <QtCore/QString>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {

struct SorvelAcknowledgementDocument {
    std::string id;
    std::string title;
    std::string text;
    bool monospaced = false;
    bool operator==(const SorvelAcknowledgementDocument&) const = default;
};

namespace SorvelAcknowledgements {

struct NoticeFile {
    std::string fileName;
    std::string folder;  // empty: the resources folder itself
    std::string title;
};

inline constexpr std::size_t maximumNoticeBytes = 524'288;
// The notices inside the application, under ":/Notices".
inline constexpr const char* resourceFolder = ":/Notices";

const std::vector<NoticeFile>& noticeFiles();
const SorvelAcknowledgementDocument& overviewDocument();
// One sentence naming the project Sorvel stands on, its author and licence.
QString creditsText();

// The overview, then each notice that could be read, in table order; the overview alone without a folder.
std::vector<SorvelAcknowledgementDocument> loadDocuments(const std::optional<QString>& resourceFolder,
                                                         const std::vector<NoticeFile>& notices = noticeFiles());

// One line of Markdown as plain text: heading markers dropped, inline markup (emphasis, strong, code spans,
// links, escapes) removed; block syntax stays as written.
std::string markdownLineText(const std::string& line);

}  // namespace SorvelAcknowledgements

}  // namespace sorvel
