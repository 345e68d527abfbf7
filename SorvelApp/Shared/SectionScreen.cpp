/*
 * Stores what the shell reports and signals only real changes, so repeated calls with the same
 * value start no work twice. The new value is stored before the signal, so slots can read it back
 * from the screen.
 */
#include "SorvelApp/Shared/SectionScreen.h"

#include "SorvelApp/DesignSystem/SorvelPageHeader.h"
#include "SorvelApp/DesignSystem/Text.h"

#include <QtWidgets/QVBoxLayout>

namespace sorvel {

SectionScreen::SectionScreen(QWidget* parent) : View(parent) {}

void SectionScreen::setActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    emit activeChanged(active);
}

void SectionScreen::setWindowWidth(double width) {
    if (windowWidth_ == width) return;
    windowWidth_ = width;
    emit windowWidthChanged(width);
}

QWidget* makeTitledEmptyPage(const QString& title) {
    auto* page = new View;
    auto* header = new SorvelPageHeader(title, {});
    // The header is made with an empty subtitle; hiding it keeps it from taking room in the
    // layout.
    header->subtitle()->setVisible(false);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(32, 28, 32, 28);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addStretch(1);
    return page;
}

EmptySectionPage::EmptySectionPage(SorvelSection section, QWidget* parent) : SectionScreen(parent), section_(section) {
    // The name comes from the section's value, for example "empty-ssd".
    setObjectName(QStringLiteral("empty-") + QString::fromUtf8(SorvelSections::rawValue(section).data()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeTitledEmptyPage(QString::fromUtf8(SorvelSections::title(section).data())));
}

}  // namespace sorvel
