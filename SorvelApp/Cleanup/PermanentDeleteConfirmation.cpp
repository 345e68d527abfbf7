/*
 * Prepares and shows the dialog that comes before a permanent deletion. single() and batch() only
 * build a Content value, so the wording can be checked without opening a dialog; present() hands
 * that value to DialogSheet. The two outer functions join these steps for one item and for a
 * selection. Content.deletes decides whether the caller's callback is passed on at all.
 */
#include "SorvelApp/Cleanup/PermanentDeleteConfirmation.h"

#include "SorvelApp/DesignSystem/DialogSheet.h"

#include "platform/SharedFormatters.h"
#include "platform/UnicodeText.h"

namespace sorvel::PermanentDeleteConfirmation {

namespace {

// Names and paths are bytes; the dialog shows them decoded.
QString shown(std::string_view bytes) { return QString::fromStdString(UnicodeText::decodedForDisplay(bytes)); }

}  // namespace

// Only a refused decision gives the informational form; any other kind leads to the destructive
// one, with the title and message taken from the decision.
Content single(const TrashConfirmation& decision, const FileURL& url) {
    if (decision.kind == TrashConfirmation::Case::refused) {
        return {
            .title = QStringLiteral("This item can't be deleted"),
            .summary = std::nullopt,
            .message = shown(decision.reason),
            .items = {},
            .action = QStringLiteral("OK"),
            .intent = SorvelDialog::Intent::information,
            .deletes = false,
        };
    }
    return {
        .title = shown(decision.title),
        .summary = std::nullopt,
        .message = shown(decision.message),
        .items = {SorvelDialog::Item{.name = shown(url.lastPathComponent()), .path = shown(url.path)}},
        .action = QStringLiteral("Delete Permanently"),
        .intent = SorvelDialog::Intent::destructive,
        .deletes = true,
    };
}

// names decides how many items are listed and counted. urls only adds paths and is matched to
// names by position, so both must be in the same order.
std::optional<Content> batch(const std::vector<std::string>& names, std::int64_t totalBytes,
                             const std::vector<FileURL>& urls, const std::optional<std::string>& detail,
                             const QString& action) {
    if (names.empty()) return std::nullopt;
    const QString count = QString::number(names.size());
    Content content;
    content.title = QStringLiteral("Permanently delete ") + count +
                    (names.size() == 1 ? QStringLiteral(" item") : QStringLiteral(" items")) + QStringLiteral("?");
    // The total is taken as the caller gives it and is not checked against the items; three names
    // give "3 selected", a middle dot and the formatted size.
    content.summary = count + QStringLiteral(" selected \u00B7 ") +
                      QString::fromStdString(sharedByteCountFormatter().string(totalBytes));
    content.message =
        names.size() == 1
            ? QStringLiteral("This item will be permanently deleted. It won't go to Trash, and this cannot be undone.")
            : QStringLiteral(
                  "These items will be permanently deleted. They won't go to Trash, and this cannot be undone.");
    if (detail) content.message += QStringLiteral("\n\n") + shown(*detail);
    for (std::size_t i = 0; i < names.size(); ++i) {
        SorvelDialog::Item item{.name = shown(names[i])};
        // urls may be shorter than names: with three names and two URLs, the third item is listed
        // without a path. Surplus URLs are ignored.
        if (i < urls.size()) item.path = shown(urls[i].path);
        content.items.push_back(std::move(item));
    }
    content.action = action;
    content.intent = SorvelDialog::Intent::destructive;
    content.deletes = true;
    return content;
}

// For content that deletes nothing, the callback is replaced with an empty one, so pressing OK on
// a refusal cannot start the caller's deletion.
void present(const Content& content, std::function<void()> onConfirm) {
    DialogSheet::present(content.title, content.summary, content.message, content.items, content.action, content.intent,
                         content.deletes ? std::move(onConfirm) : std::function<void()>());
}

void presentSingle(const TrashConfirmation& decision, const FileURL& url, std::function<void()> onConfirm) {
    present(single(decision, url), std::move(onConfirm));
}

void presentDeleteConfirmationSheet(const std::vector<std::string>& names, std::int64_t totalBytes,
                                    const std::vector<FileURL>& urls, const std::optional<std::string>& detail,
                                    const QString& action, std::function<void()> onConfirm) {
    // With no names there is no content, so no dialog opens and onConfirm is dropped without being
    // called.
    if (const auto content = batch(names, totalBytes, urls, detail, action)) present(*content, std::move(onConfirm));
}

}  // namespace sorvel::PermanentDeleteConfirmation
