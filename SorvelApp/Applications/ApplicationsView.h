// The Applications section: every installed app with its size and last use, the selected app's detail with its
// uninstall bar, and the entry for the leftovers of removed apps. It owns the screen's controller, draws it and
// forwards input; its services come from the frame.
#pragma once

#include "SorvelApp/Applications/ApplicationsController.h"
#include "SorvelApp/Shared/SectionScreen.h"

#include <memory>
#include <string_view>

namespace sorvel {

class AdministratorCard;
class AppLeftoversController;
class ApplicationUpdatesSection;
class ApplicationsListColumn;
class Box;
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
        ApplicationsController::Services controller;
        // The administrator helper client the frame built; none while it has not.
        SorvelAdminHelper* adminHelper = nullptr;
        // The leftovers of removed apps; without it the detail area has no leftovers screen.
        AppLeftoversController* leftovers = nullptr;
    };

    explicit ApplicationsView(Services services, QWidget* parent = nullptr);
    ~ApplicationsView() override;

    ApplicationsController& controller() const { return *controller_; }
    ApplicationsListColumn* listColumn() const { return list_; }
    SorvelButton* refreshButton() const { return refresh_; }
    SorvelButton* installedToggle() const { return installedToggle_; }
    SorvelButton* leftoversToggle() const { return leftoversToggle_; }
    Text* messageLine() const { return message_; }
    // The detail area's widgets: the chosen app's header, or the empty state, or the leftovers.
    Text* detailTitle() const { return detailTitle_; }
    Text* detailVersion() const { return detailVersion_; }
    QWidget* emptyDetail() const { return emptyDetail_; }
    QWidget* leftoversDetail() const { return leftoversDetail_; }
    AdministratorCard* administratorCard() const { return administratorCard_; }
    ApplicationUpdatesSection* updates() const { return updates_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeDetail();
    void refresh();
    void refreshLeftovers();

    Services services_;
    std::unique_ptr<ApplicationsController> controller_;
    ApplicationsListColumn* list_ = nullptr;
    SorvelButton* refresh_ = nullptr;
    SorvelButton* installedToggle_ = nullptr;
    SorvelButton* leftoversToggle_ = nullptr;
    Text* message_ = nullptr;
    QWidget* appDetail_ = nullptr;
    QWidget* appScroll_ = nullptr;
    Text* detailTitle_ = nullptr;
    Text* detailVersion_ = nullptr;
    Text* detailPath_ = nullptr;
    QWidget* emptyDetail_ = nullptr;
    QWidget* leftoversDetail_ = nullptr;
    AdministratorCard* administratorCard_ = nullptr;
    ApplicationUpdatesSection* updates_ = nullptr;
    Box* listCard_ = nullptr;
};

}  // namespace sorvel
