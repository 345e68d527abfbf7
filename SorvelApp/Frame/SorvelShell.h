// The main window's content: the sidebar of sections on the left; on the right the header bar, on Home
// the full-disk-access notice, the selected section's screen and the bar of cleanup feedback. It owns which
// section is selected, which screens have been made (each on its section's first visit, then kept), the
// sidebar's keyboard focus, and answers "Sorvel.navigate", "Sorvel.requestOpenPanel" and
// "Sorvel.inspectApplication".
#pragma once

#include "SorvelApp/Frame/Logic/CleanupFeedbackScope.h"
#include "SorvelApp/Frame/Logic/HomeScanAnalytics.h"
#include "SorvelApp/Shared/Logic/NotificationCenter.h"
#include "SorvelApp/Frame/SectionPages.h"
#include "SorvelApp/Frame/ShellServices.h"
#include "SorvelApp/Shared/Logic/SorvelSection.h"
#include "SorvelApp/Frame/Logic/SorvelSidebarFocusTarget.h"
#include "SorvelApp/Toolkit/Sheets.h"
#include "SorvelApp/Toolkit/View.h"
#include "platform/Lifetime.h"

#include <QtCore/QPointer>

#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace sorvel {

class AnalyticsScreen;
class SectionScreen;
class ShellBottomBar;
class ShellSidebar;
class ShellStatusBar;
class SidebarItem;
class UserDefaultBinding;

class SorvelShell : public View {
    Q_OBJECT

public:
    static constexpr std::string_view toolsExpandedKey = "sorvelToolsExpanded";

    // isPresented: the first-run guide is not covering the shell.
    SorvelShell(ShellServices services, bool isPresented, QWidget* parent = nullptr);
    ~SorvelShell() override;

    const ShellServices& services() const { return services_; }

    SorvelSection section() const { return section_; }
    // Selects a section; its screen is made on its first visit.
    void setSection(SorvelSection section);
    const std::set<SorvelSection>& visited() const { return visited_; }
    // The row's click: select it and give it the sidebar's focus.
    void selectSection(SorvelSection section);

    bool toolsExpanded() const { return toolsExpanded_; }
    // Stored in the user defaults; the sidebar and the usage report follow.
    void setToolsExpanded(bool expanded);
    // The heading's click: the same, animated unless reduced motion is on.
    void toggleTools();

    bool keyboardFocus() const { return keyboardFocus_; }
    const std::optional<SorvelSidebarFocusTarget>& sidebarFocus() const { return sidebarFocus_; }
    void setSidebarFocus(std::optional<SorvelSidebarFocusTarget> target);
    std::vector<SorvelSidebarFocusTarget> sidebarFocusOrder() const;
    // Up and down walk the focus order; landing on a section selects it.
    void moveSidebarFocus(const SorvelSidebarFocusTarget& from, SidebarMoveDirection direction);

    bool isPresented() const { return presented_; }
    void setPresented(bool presented);

    // The whole window content's width and what it makes compact.
    double windowWidth() const { return windowWidth_; }
    bool isSidebarCompact() const;

    // The section's screen once made, else nullptr.
    SectionScreen* screen(SorvelSection section) const { return pages_->screen(section); }
    QWidget* page(SorvelSection section) const { return pages_->page(section); }

    const CleanupFeedbackScope& cleanupFeedback() const { return cleanupFeedback_; }
    // The Home scan's timed operation while one runs.
    const std::optional<Uuid>& homeAnalyticsOperation() const;

    // Answers to the notifications and events the shell observes.
    void presentOpenPanel();
    void handleNavigate(const Notifications::Navigate& notification);
    void handleInspectApplication(const Notifications::InspectApplication& notification);
    void refreshStorageStatus();
    void rescanLastScannedFolder();
    void dismissCleanupResult();

    ShellSidebar* sidebar() const { return sidebar_; }
    ShellStatusBar* statusBar() const { return statusBar_; }
    ShellBottomBar* bottomBar() const { return bottomBar_; }
    AnalyticsScreen* analyticsScreen() const { return analytics_; }
    // The scan-error dialog shown now, if any.
    SheetWindow* errorSheet() const { return errorSheet_; }

signals:
    void sectionChanged(SorvelSection section);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void sectionChangedTo(SorvelSection section);
    void ensurePage(SorvelSection section);
    void showSelectedPage(bool animated);
    void updateScreens();
    void updateSidebar();
    void updateStatusBar();
    void updateBottomBar();
    void updateFullDiskAccessNotice();
    void applyAppearance();
    void wireSidebar();
    void sidebarItemFocus(SidebarItem* item, bool focused);
    void sidebarFocusChanged();
    void toolsExpandedChanged(bool expanded, bool animated);
    void sessionChanged();
    void presentScanError();
    void cleanupProgressChanged();
    void cleanupOutcomeChanged();
    bool reduceMotion() const;
    // The fonts' first use is paid once, on idle turns after the window's first paint.
    void warmFonts();
    // Builds one page of a section not visited yet; false when none is left.
    bool buildNextPage();

    ShellServices services_;
    SorvelSection section_ = SorvelSection::overview;
    std::set<SorvelSection> visited_{SorvelSection::overview};
    bool toolsExpanded_ = true;
    bool animateToolsChange_ = false;
    bool keyboardFocus_ = false;
    std::optional<SorvelSidebarFocusTarget> sidebarFocus_;
    bool presented_;
    double windowWidth_ = 0;
    CleanupFeedbackScope cleanupFeedback_;
    std::optional<HomeScanAnalytics> homeScanAnalytics_;
    // The engine's last outcome the feedback has taken in.
    std::optional<Uuid> cleanupOutcomeID_;
    // What the bottom bar last showed, so that only changes of these two move it.
    bool bottomBarBusy_ = false;
    bool bottomBarHasProgress_ = false;
    std::optional<Uuid> bottomBarOutcome_;
    std::optional<FileURL> lastScannedURL_;
    bool scanning_ = false;
    bool fontsWarmed_ = false;

    ShellSidebar* sidebar_;
    ShellStatusBar* statusBar_;
    QWidget* noticeSlot_;
    QPointer<QWidget> fullDiskAccessNotice_;
    SectionPages* pages_;
    ShellBottomBar* bottomBar_;
    AnalyticsScreen* analytics_;
    UserDefaultBinding* toolsBinding_ = nullptr;
    QPointer<SheetWindow> errorSheet_;

    NotificationCenter::Observation openPanelObservation_;
    NotificationCenter::Observation navigateObservation_;
    NotificationCenter::Observation inspectObservation_;
    // Callbacks handed out reach this view only while it lives.
    Lifetime lifetime_;
};

}  // namespace sorvel
