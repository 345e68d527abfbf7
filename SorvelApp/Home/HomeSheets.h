// The sheets, panels and popover the Home screen opens: the coverage, category, app-data and Mac-wide junk sheets,
// the "Scan one kind" menu, the report and folder panels and the places it opens. Each sheet shows once however
// often it is asked for; the screen controller hears which are showing.
#pragma once

#include "SorvelApp/Home/Common/HomeControls.h"
#include "SorvelApp/Home/Logic/HomeScreenController.h"
#include "platform/FileURL.h"
#include "platform/Lifetime.h"

#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorvel {

class HomeCategorySheet;
class HomePresenter;
class HomeJunkScanController;
class SorvelTelemetry;
class SystemJunkController;

class HomeSheets {
public:
    // What the screen opens them with; every reference must outlive the sheets.
    struct Host {
        // The screen: the window sheets show on and the parent of the popover.
        QWidget& view;
        HomeScreenController& screen;
        HomeJunkScanController& controller;
        SorvelTelemetry& telemetry;
        SystemJunkController* systemJunk = nullptr;
        // The screen's lifetime: what a sheet reports after the screen went is dropped.
        const Lifetime& lifetime;
        // The screen's page, where the "Scan one kind" button is.
        std::function<QWidget*()> content;
        std::function<HomeActions()> actions;
        // Redraws the screen.
        std::function<void()> refresh;
        // The screen's hooks, empty for the platform's own: see HomeJunkScanView::Services.
        std::function<void(QWidget* content, std::function<void()> closed)> presentSheet = {};
        std::function<void(const std::string& address)> openAddress = {};
        std::function<void(const FileURL& url)> reveal = {};
        std::function<std::optional<FileURL>()> chooseReportFile = {};
        std::function<std::vector<FileURL>()> chooseFolders = {};
    };

    explicit HomeSheets(Host host);
    HomeSheets(const HomeSheets&) = delete;
    HomeSheets& operator=(const HomeSheets&) = delete;

    void openCoverage();
    void closeCoverage();
    QWidget* coverageSheet() const { return coverageSheet_; }
    void openStorage();
    QWidget* storageSheet() const { return storageSheet_; }
    void setShowingSystemJunk(bool showing);
    QWidget* systemJunkSheet() const { return systemJunkSheet_; }
    void showKindMenu();
    QWidget* kindMenu() const { return kindMenu_; }
    QWidget* categorySheet() const;
    // Opens or closes the category sheet as the screen's state asks, and updates the open one.
    void syncCategorySheet(const HomePresenter& presenter);

    void saveScanReport();
    void addExtraFolders();
    void openStorageSettings();
    // `failure` is said by the view when nothing opens the address.
    void open(const std::string& address, const QString& failure);
    // A note that it could not be shown is said by `from`, the control used, or by the Home screen.
    void reveal(const FileURL& url, QWidget* from = nullptr);

private:
    // Shows a sheet through the host, or as a sheet on this window; `closed` is told when it goes, while this lives.
    void present(QWidget* sheet, std::function<void()> closed);

    Host host_;
    QPointer<QWidget> coverageSheet_;
    QPointer<HomeCategorySheet> categorySheet_;
    QPointer<QWidget> storageSheet_;
    QPointer<QWidget> systemJunkSheet_;
    QPointer<QWidget> kindMenu_;
};

}  // namespace sorvel
