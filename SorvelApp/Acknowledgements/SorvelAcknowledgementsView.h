// The acknowledgements window's content: the list of documents beside the one selected, read again each time
// the view is shown.
#pragma once

#include "SorvelApp/Acknowledgements/SorvelAcknowledgements.h"

#include <QtWidgets/QWidget>

#include <optional>

class QListWidget;
class QPlainTextEdit;
class QStackedWidget;

namespace sorvel {

class Text;

class SorvelAcknowledgementsView : public QWidget {
    Q_OBJECT

public:
    static constexpr const char* placeholder = "Choose a notice to read it.";

    // `resourceFolder`: where the notices are; none reads no notice.
    explicit SorvelAcknowledgementsView(
        std::optional<QString> resourceFolder = QString::fromLatin1(SorvelAcknowledgements::resourceFolder),
        QWidget* parent = nullptr);

    const std::vector<SorvelAcknowledgementDocument>& documents() const { return documents_; }
    const std::optional<std::string>& selection() const { return selection_; }
    void select(const std::optional<std::string>& id);
    // Reads the documents again; the selection becomes the overview when there is none.
    void load();

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void showSelection();
    void restyle();

    std::optional<QString> resourceFolder_;
    std::vector<SorvelAcknowledgementDocument> documents_;
    std::optional<std::string> selection_;
    QListWidget* list_;
    QStackedWidget* detail_;
    QPlainTextEdit* text_;
    Text* placeholder_;
};

}  // namespace sorvel
