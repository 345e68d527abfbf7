// The shell's stack of section pages: each section's page made once, on its first visit or on an idle turn after
// launch, then kept; one of them shown at a time.
#pragma once

#include "SorvelApp/Shared/Logic/SorvelSection.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <map>

class QStackedLayout;

namespace sorvel {

class SectionScreen;

class SectionPages : public QWidget {
public:
    using MakeScreen = std::function<SectionScreen*(SorvelSection)>;

    explicit SectionPages(MakeScreen makeScreen, QWidget* parent = nullptr);

    // Makes the section's page unless it exists; true when this call made it.
    bool ensure(SorvelSection section);
    // Shows the section's page, which must exist; animated, it fades in from the canvas under it.
    void show(SorvelSection section, bool animated);
    // Polishes the section's page and lays it out at the size it will show at, so that its first showing only
    // paints.
    void layOut(SorvelSection section);

    // The section's screen or page once made, else nullptr.
    SectionScreen* screen(SorvelSection section) const;
    QWidget* page(SorvelSection section) const;
    const std::map<SorvelSection, SectionScreen*>& screens() const { return screens_; }

private:
    MakeScreen makeScreen_;
    QStackedLayout* stack_;
    std::map<SorvelSection, QWidget*> pages_;
    std::map<SorvelSection, SectionScreen*> screens_;
};

}  // namespace sorvel
