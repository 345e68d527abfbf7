// The apps picked for a bulk uninstall, one card each: icon, name and "Remove from selection", then, once the
// app's inspection arrived, a collapsible list of its components with their boxes, sizes and reasons. The host
// screen owns the selection and the inspections and hands them over with display(); the view starts nothing and
// deletes nothing. It keeps only which component lists are open.
#pragma once

#include "SorvelApp/Toolkit/View.h"
#include "SorvelApp/Uninstall/Logic/BulkUninstallPresentation.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace sorvel {

class Box;
class PlainButton;
class SorvelButton;
class SorvelCheckBoxToggle;

class AppBulkUninstallView : public View {
    Q_OBJECT

public:
    struct Content {
        std::vector<InstalledApplication> apps = {};
        std::map<std::string, AppUninstallInspection> inspections = {};  // by the app's path
        std::map<std::string, std::string> errors = {};  // a failed inspection's text, by the app's path
        BulkUninstallPresentation::Selection selection = {};
        bool busy = false;  // an uninstall runs: every control is locked
    };
    struct Actions {
        std::function<void(const std::string& appPath)> remove;
        std::function<void(BulkUninstallPresentation::Selection)> setSelection;
    };

    explicit AppBulkUninstallView(Actions actions, QWidget* parent = nullptr);
    ~AppBulkUninstallView() override;

    void display(Content content);
    const std::vector<BulkUninstallPresentation::Card>& cards() const { return cards_; }

    // Opens or closes an app's component list.
    void toggleComponents(const std::string& appPath);
    bool componentsOpen(const std::string& appPath) const { return open_.count(appPath) > 0; }

    // The controls of the card of an app, for the host's tests and tours.
    SorvelButton* removeButton(const std::string& appPath) const;
    PlainButton* disclosure(const std::string& appPath) const;
    std::vector<SorvelCheckBoxToggle*> componentBoxes(const std::string& appPath) const;

private:
    void rebuild();
    QWidget* card(const BulkUninstallPresentation::Card& card);

    Actions actions_;
    Content content_;
    std::vector<BulkUninstallPresentation::Card> cards_;
    std::set<std::string> open_;
    Box* list_ = nullptr;
    std::vector<QWidget*> cardViews_;
};

}  // namespace sorvel
