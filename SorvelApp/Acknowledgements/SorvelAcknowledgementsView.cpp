/*
 * Shows the documents as a list beside a stack that holds either the text or a placeholder.
 * Nothing is read at construction; showing the view restyles it and then loads. A click on a row
 * and a call to select both end in showSelection, which looks the selected id up in documents_ and
 * brings list and detail into line. List rows and documents_ share their indexes, so they are
 * always rebuilt together.
 */
#include "SorvelAcknowledgementsView.h"

#include "SorvelApp/DesignSystem/SorvelFont.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Toolkit/Environment.h"

#include <QtGui/QTextBlockFormat>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QStackedWidget>

namespace sorvel {

SorvelAcknowledgementsView::SorvelAcknowledgementsView(std::optional<QString> resourceFolder, QWidget* parent)
    : QWidget(parent), resourceFolder_(std::move(resourceFolder)) {
    setMinimumSize(720, 480);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(this);
    list_ = new QListWidget(split);
    list_->setMinimumWidth(190);
    list_->setAccessibleName(QStringLiteral("Acknowledgements"));
    detail_ = new QStackedWidget(split);
    text_ = new QPlainTextEdit(detail_);
    text_->setReadOnly(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setFrameShape(QFrame::NoFrame);
    text_->document()->setDocumentMargin(24);
    placeholder_ = new Text(
        QString::fromLatin1(placeholder),
        TextStyle{.size = 12, .color = SorvelPalette::inkMuted, .alignment = Qt::AlignTop | Qt::AlignLeft}, detail_);
    placeholder_->setContentsMargins(24, 24, 24, 24);
    detail_->addWidget(text_);
    detail_->addWidget(placeholder_);
    split->addWidget(list_);
    split->addWidget(detail_);
    split->setStretchFactor(1, 1);
    // The two widths add up to the minimum width of 720; extra width goes to the detail pane
    // through the stretch factor above.
    split->setSizes({210, 510});
    layout->addWidget(split);
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is -1 when the list has no current item, so it is checked before it is used as
        // an index.
        if (row >= 0 && row < static_cast<int>(documents_.size())) select(documents_[static_cast<std::size_t>(row)].id);
    });
}

void SorvelAcknowledgementsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    restyle();
    load();
}

bool SorvelAcknowledgementsView::event(QEvent* event) {
    // The event still goes on to QWidget, since restyling is an addition to the normal handling
    // and not a replacement.
    if (Environment::isChangeEvent(event)) restyle();
    return QWidget::event(event);
}

// The list and the text follow the application's light or dark colours.
void SorvelAcknowledgementsView::restyle() {
    const ColorScheme scheme = Environment::of(this).colorScheme;
    for (QWidget* area : {static_cast<QWidget*>(list_), static_cast<QWidget*>(text_)}) {
        QPalette palette = area->palette();
        // The item views paint their contents on Base, so this is what sets the list apart from
        // the text beside it.
        palette.setColor(QPalette::Base, (area == list_ ? SorvelPalette::fill : SorvelPalette::card).resolve(scheme));
        palette.setColor(QPalette::Window, SorvelPalette::card.resolve(scheme));
        palette.setColor(QPalette::Text, SorvelPalette::ink.resolve(scheme));
        area->setPalette(palette);
    }
    QPalette palette = detail_->palette();
    palette.setColor(QPalette::Window, SorvelPalette::card.resolve(scheme));
    detail_->setPalette(palette);
    // Without this the stack would not paint its Window colour itself, and the placeholder has to
    // sit on the same card colour as the text.
    detail_->setAutoFillBackground(true);
}

void SorvelAcknowledgementsView::load() {
    documents_ = SorvelAcknowledgements::loadDocuments(resourceFolder_);
    // An existing selection is kept by id, not by row, so it survives a reload in which a skipped
    // notice shifts the others: without libarchive, OpenSSL moves from row 3 to row 2.
    if (!selection_) selection_ = "overview";
    // Keeps the row handler quiet while rows and documents are being replaced. The second blocker
    // in showSelection restores the blocked state it found, so this one holds until load returns.
    const QSignalBlocker blocker(list_);
    list_->clear();
    for (const auto& document : documents_) list_->addItem(QString::fromStdString(document.title));
    showSelection();
}

void SorvelAcknowledgementsView::select(const std::optional<std::string>& id) {
    // The id is stored even if no document has it; the placeholder then shows, and a later load
    // may still find it.
    selection_ = id;
    showSelection();
}

void SorvelAcknowledgementsView::showSelection() {
    const auto found = std::find_if(documents_.begin(), documents_.end(),
                                    [&](const auto& document) { return selection_ && document.id == *selection_; });
    // Moving the current row from code would otherwise come back through the row handler and
    // select the same document again.
    const QSignalBlocker blocker(list_);
    if (found == documents_.end()) {
        list_->setCurrentRow(-1);
        detail_->setCurrentWidget(placeholder_);
        return;
    }
    list_->setCurrentRow(static_cast<int>(found - documents_.begin()));
    text_->setFont(found->monospaced ? sorvelFont(12, std::nullopt, FontDesign::monospaced) : sorvelFont(13));
    text_->setPlainText(QString::fromStdString(found->text));
    if (!found->monospaced) {
        // Prose reads easier with a little air between the lines.
        QTextCursor cursor(text_->document());
        // The spacing is merged after setPlainText, because the blocks it applies to are created
        // from the new text.
        cursor.select(QTextCursor::Document);
        QTextBlockFormat format;
        format.setLineHeight(3, QTextBlockFormat::LineDistanceHeight);
        cursor.mergeBlockFormat(format);
    }
    text_->setAccessibleName(QString::fromStdString(found->title));
    detail_->setCurrentWidget(text_);
}

}  // namespace sorvel
