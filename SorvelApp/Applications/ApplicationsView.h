// The Applications section: every installed app with its size and last use, the selected app's detail with its
// uninstall bar, and the entry for the leftovers of removed apps. It owns the screen's controller, draws it and
// forwards input; its services come from the frame.
#pragma once

#include "SorvelApp/Applications/Logic/AppUninstallController.h"
#include "SorvelApp/Applications/Logic/ApplicationsController.h"
#include "SorvelApp/Shared/SectionScreen.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QLabel;
class QVBoxLayout;

namespace sorvel {

class AdministratorCard;
class AppBulkUninstallView;
class AppLeftoversController;
class ApplicationComponents;
class ApplicationFootprint;
class ApplicationUpdatesSection;
class ApplicationsListColumn;
class Box;
class BulkUninstallPanel;
class CleanupEngine;
class PlainButton;
class ScrollWithFooter;
class SorvelNotice;
class SorvelTelemetry;
class UninstallActionBar;
class VendorResultPanel;
class SorvelAdminHelper;
class SorvelButton;
class Text;

class ApplicationsView : public SectionScreen {
    Q_OBJECT

public:
    static constexpr std::string_view title = "Apps";
    static constexpr std::string_view subtitle =
        "Every app, what it really takes up, and what deleted apps left behind.";

    struct Services {
        // The screen's controllers, made by the frame's catalogue and kept by the view for its life: the list,
        // and the uninstall of what it selects (which reads that list).
        std::unique_ptr<ApplicationsController> controller;
        std::unique_ptr<AppUninstallController> uninstall;
        // Its busy flag holds the screen's actions while anything runs.
        CleanupEngine& cleanup;
        SorvelTelemetry& telemetry;
        // The administrator helper client the frame built; none while it has not.
        SorvelAdminHelper* adminHelper = nullptr;
        // The leftovers of removed apps; without it the detail area has no leftovers screen.
        AppLeftoversController* leftovers = nullptr;
    };

    explicit ApplicationsView(Services services, QWidget* parent = nullptr);
    ~ApplicationsView() override;

    ApplicationsController& controller() const { return *controller_; }
    AppUninstallController& uninstallController() const { return *uninstall_; }
    ApplicationsListColumn* listColumn() const { return list_; }
    SorvelButton* refreshButton() const { return refresh_; }
    SorvelButton* installedToggle() const { return installedToggle_; }
    SorvelButton* leftoversToggle() const { return leftoversToggle_; }
    Text* messageLine() const { return message_; }
    // The detail area's widgets: the chosen app's header, or the empty state, or the leftovers. The app's and the
    // several apps' widgets exist once an app (or several) has been chosen.
    Text* detailTitle() const { return detailTitle_; }
    Text* detailVersion() const { return detailVersion_; }
    QWidget* emptyDetail() const { return emptyDetail_; }
    QWidget* leftoversDetail() const { return leftoversDetail_; }
    AdministratorCard* administratorCard() const { return administratorCard_; }
    ApplicationUpdatesSection* updates() const { return updates_; }
    PlainButton* updatesDisclosure() const { return updatesDisclosure_; }
    ApplicationFootprint* footprint() const { return footprint_; }
    ApplicationComponents* components() const { return components_; }
    UninstallActionBar* actionBar() const { return actionBar_; }
    ScrollWithFooter* appPane() const { return appPane_; }
    QWidget* bulkDetail() const { return bulkDetail_; }
    AppBulkUninstallView* bulkList() const { return bulkList_; }
    BulkUninstallPanel* bulkPanel() const { return bulkPanel_; }
    VendorResultPanel* vendorPanel() const { return vendorPanel_; }
    SorvelNotice* oneDriveNote() const { return oneDriveNote_; }
    QWidget* adobeNote() const { return adobeNote_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeDetail();
    ScrollWithFooter* makeAppPane();
    QWidget* makeBulkPane();
    void refresh();
    void refreshApp(const InstalledApplication& app, bool busy);
    void refreshBulk(bool busy);
    void refreshVendor();
    void act(UninstallButton::Action action);
    void refreshLeftovers();
    void takeRevealRequest();

    // Before the services, which no longer hold them once the view is made.
    std::unique_ptr<ApplicationsController> controller_;
    std::unique_ptr<AppUninstallController> uninstall_;
    Services services_;
    ApplicationsListColumn* list_ = nullptr;
    SorvelButton* refresh_ = nullptr;
    SorvelButton* installedToggle_ = nullptr;
    SorvelButton* leftoversToggle_ = nullptr;
    Text* message_ = nullptr;
    QWidget* appDetail_ = nullptr;
    QLabel* detailIcon_ = nullptr;
    Text* detailTitle_ = nullptr;
    Text* detailVersion_ = nullptr;
    Text* detailPath_ = nullptr;
    QWidget* emptyDetail_ = nullptr;
    QWidget* leftoversDetail_ = nullptr;
    AdministratorCard* administratorCard_ = nullptr;
    ApplicationUpdatesSection* updates_ = nullptr;
    PlainButton* updatesDisclosure_ = nullptr;
    QWidget* updatesPanel_ = nullptr;
    ApplicationFootprint* footprint_ = nullptr;
    ApplicationComponents* components_ = nullptr;
    UninstallActionBar* actionBar_ = nullptr;
    SorvelNotice* oneDriveNote_ = nullptr;
    QWidget* adobeNote_ = nullptr;
    QVBoxLayout* detailLayout_ = nullptr;
    ScrollWithFooter* appPane_ = nullptr;
    QWidget* bulkDetail_ = nullptr;
    AppBulkUninstallView* bulkList_ = nullptr;
    BulkUninstallPanel* bulkPanel_ = nullptr;
    VendorResultPanel* vendorPanel_ = nullptr;
    Box* listCard_ = nullptr;
};

}  // namespace sorvel
