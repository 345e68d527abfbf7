/*
 * Builds two fixed-width widget columns from plain data: the details of one move record, and a
 * list of storage hints with optional guide links. Each column is assembled once from its
 * arguments and has no update path, so a changed record needs a newly built column. The wording
 * and the choice of the optional backup row come from RelocationDetailsText, while user actions
 * leave through the callbacks passed in. The caller receives the finished column and has to show
 * it.
 */
#include "SorvelApp/Relocation/RelocationDetails.h"

#include "SorvelApp/DesignSystem/SorvelButton.h"
#include "SorvelApp/DesignSystem/SorvelLinkButton.h"
#include "SorvelApp/DesignSystem/SorvelNotice.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Relocation/Logic/RelocationDetailsText.h"
#include "SorvelApp/Toolkit/Box.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/Toolkit/KeyHandling.h"
#include "SorvelApp/Toolkit/QtText.h"

#include <QtCore/QUrl>

namespace sorvel {

namespace {

// The path wraps instead of being cut and can be selected, so a long location stays readable and
// can be copied out.
QWidget* detailRow(const std::string& label, const std::string& path) {
    Box* row =
        VStack(Qt::AlignLeft, 3,
               {new Text(qs(label), {.size = 10, .color = SorvelPalette::inkMuted}),
                new Text(qs(path), {.size = 11, .design = FontDesign::monospaced, .wraps = true, .selectable = true})});
    row->padding(10)->background(SorvelPalette::fill, Shape::rounded(8));
    return fillWidth(row);
}

}  // namespace

// `journal` and `drives` are read while the column is built and are not captured by a handler.
// `close` is reached in two ways, by the Close button and by the exit command, so both leave the
// sheet along the same path.
QWidget* relocationRecordDetails(const RelocationJournal& journal, const std::vector<RelocationDrive>& drives,
                                 std::function<void()> showRecords, std::function<void()> close) {
    namespace Text_ = RelocationDetailsText;
    Box* column = VStack(Qt::AlignLeft, 12,
                         {new Text(qs(journal.name), {.size = 19, .weight = FontWeight::semibold}),
                          detailRow("Original location", journal.source.path),
                          detailRow(Text_::driveRowLabel(journal, drives), journal.destination.path)});
    if (Text_::showsKeptOriginal(journal)) column->add(detailRow("Original kept for undo", journal.backup.path));
    column->add(new Text(qs(Text_::stepLine(journal)), {.size = 10, .color = SorvelPalette::inkMuted}));
    // At most one error comes first, then one notice for each warning in the journal's order; an
    // empty list adds nothing.
    if (journal.error) column->add(new SorvelNotice(qs(*journal.error), "exclamationmark.triangle"));
    for (const auto& warning : journal.warnings) column->add(new SorvelNotice(qs(warning), "info.circle"));
    auto* records = new SorvelLinkButton(QStringLiteral("Show move records"));
    // The button is also the context object, so the connection ends with it. The callback is
    // copied because the parameter is gone by the time of a click.
    QObject::connect(records, &QAbstractButton::clicked, records, [showRecords] { showRecords(); });
    auto* closeButton = new SorvelButton(QStringLiteral("Close"), false);
    closeButton->setObjectName(QStringLiteral("relocationDetailsClose"));
    QObject::connect(closeButton, &QAbstractButton::clicked, closeButton, [close] { close(); });
    column->add(fillWidth(HStack(Qt::AlignVCenter, 8, {records, Spacer{}, closeButton})));
    KeyHandling::onExitCommand(column, close);
    column->padding(26)->background(SorvelPalette::canvas);
    column->setObjectName(QStringLiteral("relocationDetails"));
    column->setFixedWidth(560);
    return column;
}

QWidget* relocationStorageHints(std::function<void(const std::string&)> openURL, std::function<void()> developer) {
    Box* column = VStack(Qt::AlignLeft, 12,
                         {new Text(QStringLiteral("These use their own storage settings"),
                                   {.size = 14, .weight = FontWeight::semibold})});
    for (const auto& hint : RelocationDetailsText::storageHints()) {
        Box* block = VStack(Qt::AlignLeft, 3,
                            {new Text(qs(hint.title), {.size = 12, .weight = FontWeight::semibold}),
                             new Text(qs(hint.text), {.size = 11, .color = SorvelPalette::inkMuted, .wraps = true})});
        // Strict parsing rejects a malformed address instead of mending it. A hint with no guide,
        // or with an invalid one, keeps its title and text but gets no link.
        const QUrl url(qs(hint.guide), QUrl::StrictMode);
        if (!hint.guide.empty() && url.isValid()) {
            auto* link = SorvelLinkButton::textLink(QStringLiteral("Read the guide \u2197"), SorvelPalette::violet, 11);
            // The address is copied into the handler, since `hint` refers to loop data that may be
            // gone when the link is clicked.
            QObject::connect(link, &QAbstractButton::clicked, link, [openURL, guide = hint.guide] { openURL(guide); });
            block->add(link);
        }
        column->add(fillWidth(block));
    }
    auto* more = new SorvelLinkButton(QStringLiteral("See Developer storage"));
    QObject::connect(more, &QAbstractButton::clicked, more, [developer] { developer(); });
    column->add(more);
    column->padding(18);
    column->setFixedWidth(380);
    return column;
}

}  // namespace sorvel
