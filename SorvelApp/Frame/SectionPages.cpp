/*
 * Keeps one page per section in a stacked layout and shows one at a time. ensure builds a page by
 * asking the given factory for its screen, and files page and screen under the same section in two
 * maps that are filled together. show and layOut look pages up with at(), which throws for a
 * section that has none, so ensure has to come first; screen and page answer nullptr instead.
 */
#include "SorvelApp/Frame/SectionPages.h"

#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Shared/SectionScreen.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/FadeCover.h"
#include "SorvelApp/Toolkit/View.h"

#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QVBoxLayout>

namespace sorvel {

namespace {

QString sectionTitle(SorvelSection section) { return QString::fromUtf8(SorvelSections::title(section).data()); }

}  // namespace

SectionPages::SectionPages(MakeScreen makeScreen, QWidget* parent)
    : QWidget(parent), makeScreen_(std::move(makeScreen)), stack_(new QStackedLayout(this)) {
    stack_->setContentsMargins(0, 0, 0, 0);
}

bool SectionPages::ensure(SorvelSection section) {
    // A second call for the same section leaves the maps and the stack untouched.
    if (pages_.count(section) != 0) return false;
    SectionScreen* screen = makeScreen_(section);
    auto* page = new View;
    page->setObjectName(QStringLiteral("page-") + QString::fromUtf8(SorvelSections::rawValue(section).data()));
    Environment::setSectionTitle(page, sectionTitle(section));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
    stack_->addWidget(page);
    pages_[section] = page;
    screens_[section] = screen;
    return true;
}

void SectionPages::show(SorvelSection section, bool animated) {
    QWidget* selected = pages_.at(section);
    // Hidden pages take no input already; disabling them would walk every widget of two pages on each switch.
    stack_->setCurrentWidget(selected);
    if (!animated) return;
    FadeCover::fadeIn(selected, SorvelPalette::canvas, Animation::easeInOut(0.22), false);
}

void SectionPages::layOut(SorvelSection section) {
    QWidget* page = pages_.at(section);
    page->ensurePolished();
    // The stack sizes only its current page, so a hidden one gets the stack's rectangle by hand
    // before its nested layouts are activated.
    page->setGeometry(stack_->geometry());
    for (QLayout* layout : page->findChildren<QLayout*>()) layout->activate();
}

SectionScreen* SectionPages::screen(SorvelSection section) const {
    const auto found = screens_.find(section);
    return found == screens_.end() ? nullptr : found->second;
}

QWidget* SectionPages::page(SorvelSection section) const {
    const auto found = pages_.find(section);
    return found == pages_.end() ? nullptr : found->second;
}

}  // namespace sorvel
