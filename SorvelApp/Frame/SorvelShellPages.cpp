// The shell's pages: each section's page made at its first visit or on an idle turn after launch, and shown.
#include "SorvelApp/Frame/SorvelShell.h"

#include "SorvelApp/DesignSystem/SorvelFontWarmup.h"
#include "SorvelApp/DesignSystem/SorvelPalette.h"
#include "SorvelApp/Frame/SectionPagePrebuild.h"
#include "SorvelApp/Shared/SectionScreen.h"
#include "SorvelApp/Toolkit/Animation.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/FadeCover.h"

#include <QtGui/QWindow>
#include <QtWidgets/QStackedLayout>
#include <QtWidgets/QVBoxLayout>

namespace sorvel {

namespace {

QString sectionTitle(SorvelSection section) { return QString::fromUtf8(SorvelSections::title(section).data()); }

}  // namespace

void SorvelShell::ensurePage(SorvelSection section) {
    if (pageWidgets_.count(section) != 0) return;
    SectionScreen* screen = services_.makeScreen(section);
    auto* page = new View;
    page->setObjectName(QStringLiteral("page-") + QString::fromUtf8(SorvelSections::rawValue(section).data()));
    Environment::setSectionTitle(page, sectionTitle(section));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
    pages_->addWidget(page);
    pageWidgets_[section] = page;
    screens_[section] = screen;
    screen->setWindowWidth(windowWidth_);
    screen->setActive(presented_ && section == section_);
}

void SorvelShell::showSelectedPage(bool animated) {
    QWidget* selected = pageWidgets_.at(section_);
    // Hidden pages take no input already; disabling them would walk every widget of two pages on each switch.
    pages_->setCurrentWidget(selected);
    if (!animated || reduceMotion()) return;
    // The page fades in from the canvas under it.
    FadeCover::fadeIn(selected, SorvelPalette::canvas, Animation::easeInOut(0.22), false);
}

SectionScreen* SorvelShell::screen(SorvelSection section) const {
    const auto found = screens_.find(section);
    return found == screens_.end() ? nullptr : found->second;
}

QWidget* SorvelShell::page(SorvelSection section) const {
    const auto found = pageWidgets_.find(section);
    return found == pageWidgets_.end() ? nullptr : found->second;
}

void SorvelShell::warmFonts() {
    if (fontsWarmed_) return;
    fontsWarmed_ = true;
    // The pages are built after the fonts, which they would otherwise load one by one.
    SorvelFontWarmup::start(this, environment().sorvelTextScale,
                            [this] { SectionPagePrebuild::start(this, [this] { return buildNextPage(); }); });
}

bool SorvelShell::buildNextPage() {
    // The screens a person opens first, each longer than a frame to build; they start no work until shown.
    for (const SorvelSection section : {SorvelSection::applications, SorvelSection::developer, SorvelSection::explore})
        if (pageWidgets_.count(section) == 0) {
            ensurePage(section);
            QWidget* page = pageWidgets_.at(section);
            page->ensurePolished();
            // Laid out at the size it will show at, top down, so that its first showing only paints.
            page->setGeometry(pages_->geometry());
            for (QLayout* layout : page->findChildren<QLayout*>()) layout->activate();
            return true;
        }
    return false;
}

bool SorvelShell::eventFilter(QObject* watched, QEvent* event) {
    // The window paints on its first exposure; the fonts are warmed on the turns after that.
    if (watched == window()->windowHandle() && event->type() == QEvent::Expose) {
        watched->removeEventFilter(this);
        warmFonts();
    }
    return View::eventFilter(watched, event);
}

}  // namespace sorvel
