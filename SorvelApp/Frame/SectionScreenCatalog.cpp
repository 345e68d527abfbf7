#include "SorvelApp/Frame/SectionScreenCatalog.h"

#include "SorvelApp/Applications/ApplicationsView.h"
#include "SorvelApp/Explore/ContentView.h"
#include "SorvelApp/Explore/ExploreServices.h"
#include "SorvelApp/Frame/ShellServices.h"
#include "SorvelApp/History/HistoryView.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"

namespace sorvel {

SectionScreen* SectionScreenCatalog::make(SorvelSection section, const ShellServices& services) {
    // Screens that read the scan session come only with it.
    const bool scanning = services.session && services.navigation && services.cleanup;
    switch (section) {
    case SorvelSection::explore:  // compact and isActive follow from the shell
        if (scanning) {
            return new ContentView(ExploreServices{
                .session = *services.session,
                .navigation = *services.navigation,
                .cleanup = *services.cleanup,
                .defaults = services.defaults,
                .telemetry = services.telemetry,
                .notifications = services.notifications,
                .fullDiskAccess = services.fullDiskAccess,
            });
        }
        break;
    case SorvelSection::overview:  // OverviewView: session, windowWidth, isActive
    case SorvelSection::applications:  // compact and isActive follow from the shell
        if (scanning) {
            return new ApplicationsView(ApplicationsView::Services{
                .controller =
                    ApplicationsController::Services{
                        .main = QtMainThreadExecutor::shared(),
                        .defaults = services.defaults,
                        .telemetry = services.telemetry,
                        .session = *services.session,
                        .cleanup = *services.cleanup,
                    },
                .adminHelper = services.adminHelper,
                .leftovers = services.leftovers,
            });
        }
        break;
    case SorvelSection::duplicates:  // DuplicatesView: session, duplicates, cleanup, windowWidth, isActive
    case SorvelSection::developer:  // DeveloperStorageView: its controller made once per page, compact
    case SorvelSection::ssd:  // RelocationView: session
    case SorvelSection::activity:  // ActivityView: isActive, its monitor made once per page, density
        break;
    case SorvelSection::history:  // no selection, "Scan comparisons"
        if (scanning) {
            return new HistoryView(HistoryView::Services{
                .session = *services.session,
                .navigation = *services.navigation,
                .cleanup = *services.cleanup,
                .telemetry = services.telemetry,
                .notifications = services.notifications,
            });
        }
        break;
    }
    return new EmptySectionPage(section);
}

}  // namespace sorvel
