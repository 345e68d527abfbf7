/*
 * Checks the acknowledgements at three levels: the bundled notices against the licence files
 * installed on the system, the Markdown and file rules on small made-up inputs, and the view with
 * its list, placeholder and both colour schemes. The rule tests write their files to a scratch
 * folder and pass their own table, so they do not depend on the bundled notices. The view test
 * drives the list widget itself, which exercises the path from a row change to the text shown.
 */
#include "SorvelApp/Acknowledgements/SorvelAcknowledgements.h"
#include "SorvelApp/Acknowledgements/SorvelAcknowledgementsView.h"
#include "SorvelApp/Toolkit/SystemAppearance.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "platform/tests/ScratchFolder.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>

#include <gtest/gtest.h>

#include <fstream>

namespace sorvel {
namespace {

namespace A = SorvelAcknowledgements;

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, so
// the comparison then fails against any notice with content.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Compares whole texts, so a notice must equal its system file byte for byte, including after the
// trip through QString and back. The packages that own these paths have to be installed where the
// test runs, and a package whose folder name changes needs a new path here.
TEST(SorvelAcknowledgements, TheShippedNoticesAreTheRealLicenceTextsAsWritten) {
    const auto documents = A::loadDocuments(QString::fromLatin1(A::resourceFolder));
    const std::vector<std::pair<std::string, std::string>> sources{
        {"nlohmann-json.txt", "/usr/share/doc/nlohmann-json3-dev/copyright"},
        {"libarchive.txt", "/usr/share/doc/libarchive-dev/copyright"},
        {"openssl.txt", "/usr/share/doc/libssl-dev/copyright"},
        {"qt6-base.txt", "/usr/share/doc/qt6-base-dev/copyright"},
        {"libplist.txt", "/usr/share/doc/libplist-dev/copyright"},
        {"icu.txt", "/usr/share/doc/libicu72/copyright"},
        {"inter.txt", "/usr/share/doc/fonts-inter/copyright"},
        {"libpng.txt", "/usr/share/doc/libpng16-16/copyright"},
        {"zlib.txt", "/usr/share/doc/zlib1g/copyright"},
        {"libacl.txt", "/usr/share/doc/libacl1/copyright"},
        {"libjpeg-turbo.txt", "/usr/share/doc/libturbojpeg0/copyright"},
        {"libtiff.txt", "/usr/share/doc/libtiff6/copyright"},
        {"libwebp.txt", "/usr/share/doc/libwebp7/copyright"},
        {"libheif.txt", "/usr/share/doc/libheif1/copyright"},
        {"libblkid.txt", "/usr/share/doc/libblkid1/copyright"},
        {"libxcb.txt", "/usr/share/doc/libxcb1/copyright"},
    };
    // Has to be an assertion that stops the test: the loop below indexes documents by position,
    // and one skipped notice would shift or overrun it. With the 16 sources the expected count is
    // 17.
    ASSERT_EQ(documents.size(), 1 + sources.size());
    EXPECT_EQ(documents[0], A::overviewDocument());
    for (std::size_t i = 0; i < sources.size(); ++i) {
        EXPECT_EQ(documents[i + 1].id, sources[i].first);
        EXPECT_TRUE(documents[i + 1].monospaced);
        EXPECT_EQ(documents[i + 1].text, fileText(sources[i].second)) << sources[i].first;
    }
    // The credits name the project, its author and its licence truthfully.
    EXPECT_NE(documents[1].text.find("Copyright: 2013-2022 Niels Lohmann\nLicense: Expat"), std::string::npos);
    EXPECT_TRUE(A::creditsText().contains(QStringLiteral("Niels Lohmann")));
    // The sentence sends the reader to a menu item, so its ending is pinned word for word.
    EXPECT_TRUE(A::creditsText().endsWith(QStringLiteral("See Help → Acknowledgements for every notice.")));
}

// Pairs of input and expected plain text. Besides markup that is removed, they fix what must stay:
// an indented '#', list and quote markers, and stars with spaces around them. The doubled
// backslashes are C++ escapes, so the scanner sees a single one before each star.
TEST(SorvelAcknowledgements, MarkdownLines) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"## Word", "Word"},
        {"#Word", "Word"},
        {"  # not a heading", "  # not a heading"},
        {"a **strong** word", "a strong word"},
        {"an *emphasised* and _other_ word", "an emphasised and other word"},
        {"see [the licence](https://example.com/l) and `code`", "see the licence and code"},
        {"<https://example.com>", "https://example.com"},
        {"- a list item", "- a list item"},
        {"> quoted", "> quoted"},
        {"2 * 3 * 4", "2 * 3 * 4"},
        {"escaped \\*star\\*", "escaped *star*"},
        {"", ""},
    };
    for (const auto& [line, expected] : cases) EXPECT_EQ(A::markdownLineText(line), expected) << line;
}

// One file per rule, loaded together, so the list of ids shows at once which were accepted and
// that the order of the table is kept.
TEST(SorvelAcknowledgements, SizeEncodingAndNameRules) {
    testing::ScratchFolder scratch;
    // A real Markdown licence as published by its project, and the same bytes under other names.
    const std::string markdown = "# The MIT License (MIT)\n\nCopyright (c) **2024** Someone\n\n"
                                 "Permission is hereby granted, free of charge, to any person obtaining a copy of "
                                 "this software ([the \"Software\"](https://opensource.org/licenses/MIT)).\n";
    scratch.file("Licenses/real.md", markdown);
    scratch.file("Licenses/upper.MD", markdown);
    // The two sizes straddle the limit: exactly 524,288 bytes is accepted and one byte more is
    // refused.
    scratch.file("Licenses/exact.txt", std::string(A::maximumNoticeBytes, 'a'));
    scratch.file("Licenses/over.txt", std::string(A::maximumNoticeBytes + 1, 'a'));
    // 0xE9 announces a three-byte sequence in UTF-8, but a newline follows, so decoding fails and
    // the notice is dropped. The next file holds the same letter as the valid pair C3 A9.
    scratch.file("Licenses/latin1.txt", "caf\xe9\n");
    scratch.file("Licenses/utf8.txt", "caf\xc3\xa9\n");
    const std::vector<A::NoticeFile> notices{
        {"real.md", "Licenses", "Real"},        {"upper.MD", "Licenses", "Upper"},   {"exact.txt", "Licenses", "Exact"},
        {"over.txt", "Licenses", "Over"},       {"latin1.txt", "Licenses", "Latin"}, {"utf8.txt", "Licenses", "UTF-8"},
        {"missing.txt", "Licenses", "Missing"},
    };
    const auto documents = A::loadDocuments(QString::fromStdString(scratch.path()), notices);
    std::vector<std::string> ids;
    for (const auto& document : documents) ids.push_back(document.id);
    // Three of the seven are left out: too large, not UTF-8, and missing. None of them stops the
    // ones after it.
    EXPECT_EQ(ids, (std::vector<std::string>{"overview", "real.md", "upper.MD", "exact.txt", "utf8.txt"}));
    // The link sits inside round brackets: the first ')' closes its target and the second is
    // ordinary text, which is why one remains after "Software".
    EXPECT_EQ(documents[1].text, "The MIT License (MIT)\n\nCopyright (c) 2024 Someone\n\nPermission is hereby granted, "
                                 "free of charge, to any person obtaining a copy of this software (the "
                                 "\"Software\").\n");
    // The ending is compared case-sensitively, so "upper.MD" is not treated as Markdown and keeps
    // its markers.
    EXPECT_EQ(documents[2].text, markdown);
    EXPECT_EQ(documents[3].text.size(), A::maximumNoticeBytes);
    EXPECT_EQ(documents[4].text, "caf\xc3\xa9\n");
    // Without a folder the default table is not consulted at all, and the overview stands alone.
    EXPECT_EQ(A::loadDocuments(std::nullopt), std::vector<SorvelAcknowledgementDocument>{A::overviewDocument()});
}

TEST(SorvelAcknowledgementsView, ListSelectionPlaceholderAndScreenshots) {
    testing::ScratchFolder empty;
    {
        // An existing folder without notices still gives one document, and showing the view makes
        // it the selection.
        SorvelAcknowledgementsView view(QString::fromStdString(empty.path()));
        view.show();
        EXPECT_EQ(view.documents().size(), 1u);
        EXPECT_EQ(view.selection(), "overview");
        // No document has this id, so the detail pane has to fall back to the placeholder.
        view.select("gone");
        EXPECT_TRUE(view.findChild<QLabel*>()->isVisible());
    }
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        // Set before the view is created, so that its first styling on show already uses the
        // scheme under test.
        SystemAppearance::instance().setColorSchemeOverride(scheme);
        SorvelAcknowledgementsView view;
        view.resize(900, 600);
        view.show();
        auto* list = view.findChild<QListWidget*>();
        ASSERT_EQ(static_cast<std::size_t>(list->count()), 1 + A::noticeFiles().size());
        EXPECT_EQ(list->item(0)->text(), QStringLiteral("Open-source software"));
        // Done from outside the view, where no signal blocker is active, so it acts like a user's
        // choice: the row handler runs, and row 1 becomes the first notice after the overview.
        list->setCurrentRow(1);
        EXPECT_EQ(view.selection(), "nlohmann-json.txt");
        auto* text = view.findChild<QPlainTextEdit*>();
        EXPECT_EQ(text->accessibleName(), QStringLiteral("JSON for Modern C++ (MIT License)"));
        EXPECT_TRUE(text->toPlainText().startsWith(QStringLiteral("Format: https://www.debian.org/")));
        test::processEvents();
        const QString folder = test::screenshotFolder(QStringLiteral("frame"));
        // Images are written only when a screenshot folder is given; otherwise the checks above
        // are the whole test.
        if (!folder.isEmpty()) {
            const QString name = scheme == ColorScheme::light ? QStringLiteral("acknowledgements-light")
                                                              : QStringLiteral("acknowledgements-dark");
            EXPECT_TRUE(test::render(&view, 2.0).save(folder + QLatin1Char('/') + name + QStringLiteral(".png")));
        }
    }
    // The override lives in a shared instance and outlasts the views, so it is cleared to keep the
    // dark scheme of the last pass from reaching later tests.
    SystemAppearance::instance().setColorSchemeOverride(std::nullopt);
}

}  // namespace
}  // namespace sorvel
