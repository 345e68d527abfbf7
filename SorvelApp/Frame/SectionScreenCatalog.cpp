#include "SorvelApp/Frame/SectionScreenCatalog.h"

#include "SorvelApp/Explore/ContentView.h"
#include "SorvelApp/Frame/ShellServices.h"
#include "SorvelApp/History/HistoryView.h"
#include "SorvelApp/Session/ScanSessionObject.h"
#include "SorvelApp/Telemetry/SorvelTelemetryPublisher.h"

namespace sorvel {

SectionScreen* SectionScreenCatalog::make(SorvelSection section, const ShellServices& services) {
    switch (section) {
    case SorvelSection::explore:  // compact and isActive follow from the shell
        if (services.scanSession) return new ContentView(*services.scanSession, services.defaults);
        break;
    case SorvelSection::overview:  // OverviewView: session, windowWidth, isActive
    case SorvelSection::applications:  // ApplicationsView: session, inventory roots, compact, isActive
    case SorvelSection::duplicates:  // DuplicatesView: session, cleanup, windowWidth, isActive
    case SorvelSection::developer:  // DeveloperStorageView: its controller made once per page, compact
    case SorvelSection::ssd:  // RelocationView: session
    case SorvelSection::activity:  // ActivityView: isActive, its monitor made once per page, density
        break;
    case SorvelSection::history:  // no selection, "Scan comparisons"
        if (services.scanSession)
            return new HistoryView(*services.scanSession, services.telemetry.telemetry(), services.notifications);
        break;
    }
    return new EmptySectionPage(section);
}

}  // namespace sorvel
