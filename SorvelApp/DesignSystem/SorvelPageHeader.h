// The header at the top of a page: the section's name as an eyebrow when the page has another
// title, the title, and a muted subtitle.
#pragma once

#include "SorvelApp/Toolkit/Box.h"

namespace sorvel {

class Text;

class SorvelPageHeader : public Box {
    Q_OBJECT

public:
    SorvelPageHeader(const QString& title, const QString& subtitle, QWidget* parent = nullptr);

    Text* eyebrow() const { return eyebrow_; }
    Text* title() const { return title_; }
    Text* subtitle() const { return subtitle_; }
    // The eyebrow's text for a section title: upper-cased, shown only when it differs from the title.
    static std::optional<QString> eyebrowText(const std::optional<QString>& sectionTitle, const QString& title);

protected:
    void environmentChanged() override;

private:
    Text* eyebrow_;
    Text* title_;
    Text* subtitle_;
};

}  // namespace sorvel
