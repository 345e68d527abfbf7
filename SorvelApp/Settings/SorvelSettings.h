// The settings window: a bar of four tabs over a scrolling column of titled sections, each row bound to the user
// default the rest of Sorvel reads. A tab's page is built the first time it is chosen and kept; choosing a tab
// shows its page from the top and names the window after it.
#pragma once

#include "SorvelApp/Settings/Logic/SettingsController.h"

#include <QtWidgets/QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>

class QStackedWidget;

namespace sorvel {

class ScrollView;
class SorvelSettingsTab;

class SorvelSettings : public QWidget {
    Q_OBJECT

public:
    struct Services {
        std::unique_ptr<SettingsController> controller;
        // The updates section's controls; none leaves the section out.
        std::function<QWidget*()> makeUpdateControls = {};
        // The Mac security check; none leaves its section empty.
        std::function<QWidget*(QWidget* parent)> makeSecurityOverview = {};
        // The home folder, shown as "~" in skipped folders.
        std::string home;
    };

    explicit SorvelSettings(Services services, QWidget* parent = nullptr);
    ~SorvelSettings() override;

    SettingsController& controller() const { return *services_.controller; }
    const Services& services() const { return services_; }
    SorvelSettingsTab* tab(const std::string& title) const;
    // The page of the selected tab (built on first use).
    ScrollView* currentPage() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showTab(const std::string& title);
    QWidget* buildPage(const std::string& title);

    Services services_;
    std::map<std::string, SorvelSettingsTab*> tabs_;
    std::map<std::string, ScrollView*> pages_;
    QStackedWidget* stack_;
};

}  // namespace sorvel
