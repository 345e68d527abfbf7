#include "SorvelApp/DesignSystem/SorvelPageHeader.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Toolkit/Accessibility.h"
#include "SorvelApp/Toolkit/Frame.h"
#include "SorvelApp/DesignSystem/Text.h"

namespace sorvel {

SorvelPageHeader::SorvelPageHeader(const QString& title, const QString& subtitle, QWidget* parent)
    : Box(Axis::vertical, Qt::AlignLeft, 8, parent) {
    eyebrow_ =
        new Text({}, {.size = 11, .weight = FontWeight::semibold, .tracking = 1.1, .color = SorvelPalette::violet});
    Accessibility::setHidden(eyebrow_);
    title_ = new Text(title, {.size = 24, .weight = FontWeight::semibold, .tracking = -0.5, .wraps = true});
    Accessibility::setHeader(title_);
    subtitle_ = new Text(subtitle, {.size = 13, .color = SorvelPalette::inkMuted, .wraps = true});
    add(eyebrow_);
    add(title_);
    add(subtitle_);
    fillWidth(this);
    environmentChanged();
}

std::optional<QString> SorvelPageHeader::eyebrowText(const std::optional<QString>& sectionTitle, const QString& title) {
    if (!sectionTitle || *sectionTitle == title) return std::nullopt;
    return sectionTitle->toUpper();
}

void SorvelPageHeader::environmentChanged() {
    const auto text = eyebrowText(environment().sorvelSectionTitle, title_->text());
    eyebrow_->setText(text.value_or(QString()));
    eyebrow_->setVisible(text.has_value());
    Box::environmentChanged();
}

}  // namespace sorvel
