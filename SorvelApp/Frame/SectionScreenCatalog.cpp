#include "SorvelApp/Frame/SectionScreenCatalog.h"

#include "SorvelApp/Frame/ShellServices.h"

namespace sorvel {

SectionScreen* SectionScreenCatalog::make(SorvelSection section, const ShellServices&) {
    switch (section) {
    case SorvelSection::overview:      // OverviewView: session, windowWidth, isActive
    case SorvelSection::explore:       // ContentView: session, compact, isActive
    case SorvelSection::applications:  // ApplicationsView: session, inventory roots, compact, isActive
    case SorvelSection::duplicates:    // DuplicatesView: session, cleanup, windowWidth, isActive
    case SorvelSection::developer:     // DeveloperStorageView: its controller made once per page, compact
    case SorvelSection::ssd:           // RelocationView: session
    case SorvelSection::activity:      // ActivityView: isActive, its monitor made once per page, density
    case SorvelSection::history:       // HistoryView: session, no selection, "Scan comparisons"
        break;
    }
    return new EmptySectionPage(section);
}

}  // namespace sorvel
