// The coverage sheet's list: each group's heading, then every place's path and what became of it, then the scan's
// own notes. One read-only text view rather than a label a line: a scan can name hundreds of places, and the text
// stays selectable, so a path can be copied.
#pragma once

#include "SorvelApp/Home/Logic/Common/HomePresenter.h"
#include "SorvelApp/Toolkit/DynamicColor.h"

#include <QtWidgets/QTextEdit>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sorvel {

class HomeCoverageList : public QTextEdit {
    Q_OBJECT

public:
    struct Content {
        std::vector<HomeCoverageGroup> groups = {};
        std::vector<std::string> notes = {};  // the scan's issues, under "Additional scan notes"
        std::optional<std::string> empty = {};  // shown when there are no notes

        bool operator==(const Content&) const = default;
    };
    static Content of(const HomePresenter& presenter);

    explicit HomeCoverageList(Content content, QWidget* parent = nullptr);

    const Content& content() const { return content_; }
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;

private:
    // Writes the document in the scheme's colours and the text scale.
    void render();

    Content content_;
    // What the document was written for: enabling, polishing and reparenting change neither.
    std::optional<std::pair<ColorScheme, double>> writtenFor_;
};

}  // namespace sorvel
