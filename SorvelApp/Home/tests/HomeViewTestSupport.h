// The Home screen over a controller under test, with finders for what a person sees.
#pragma once

#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Home/HomeJunkScanView.h"
#include "SorvelApp/Home/Logic/tests/HomeTestSupport.h"
#include "SorvelApp/Shared/SorvelFullDiskAccess.h"
#include "SorvelApp/Telemetry/Logic/tests/TelemetryTestSupport.h"
#include "SorvelApp/Toolkit/QtText.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "SorvelApp/Toolkit/QtMainThreadExecutor.h"
#include "SorvelApp/Telemetry/RunningAppIdentity.h"

#include <QtWidgets/QAbstractButton>

#include <gtest/gtest.h>

namespace sorvel::home_testing {

// The screen's own controller over a harness's controllers, as the frame makes it for the view.
inline std::unique_ptr<HomeScreenController> screenController(ControllerHarness& harness, SorvelTelemetry& telemetry,
                                                              AppLeftoversController* leftovers = nullptr,
                                                              SystemJunkController* systemJunk = nullptr,
                                                              SorvelAdminHelper* adminHelper = nullptr) {
    return std::make_unique<HomeScreenController>(HomeScreenController::Services{
        .scan = *harness.controller,
        .quit = *harness.quit,
        .run = *harness.run,
        .cleanup = *harness.cleanup,
        .telemetry = telemetry,
        .leftovers = leftovers,
        .systemJunk = systemJunk,
        .adminHelper = adminHelper,
        .identity = runningAppIdentity,
    });
}

inline QAbstractButton* findButton(const QWidget* root, const QString& title) {
    for (auto* button : root->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == title && button->isVisibleTo(root->window())) return button;
    }
    return nullptr;
}

// Hidden on purpose, as opposed to new and not yet shown by its layout (which shows it in a later turn).
inline bool hiddenOnPurpose(const QWidget* widget, const QWidget* root) {
    for (const QWidget* each = widget; each && each != root; each = each->parentWidget()) {
        if (each->testAttribute(Qt::WA_WState_ExplicitShowHide) && each->testAttribute(Qt::WA_WState_Hidden))
            return true;
    }
    return false;
}

// A text the page shows: parts that wait hidden for their turn (a kept results page behind the scanning card)
// do not count.
inline Text* findText(const QWidget* root, const QString& text) {
    for (auto* label : root->findChildren<Text*>()) {
        if (label->text() == text && !hiddenOnPurpose(label, root)) return label;
    }
    return nullptr;
}

inline bool showsText(const QWidget* root, const QString& text) { return findText(root, text) != nullptr; }

// Keeps a photograph under build/screenshots/home/ for people to look at.
inline void saveScreenshot(const QImage& image, const QString& name) {
    EXPECT_TRUE(test::saveScreenshot(QStringLiteral("home"), image, name));
}

struct ViewHarness : ControllerHarness {
    // With real sheets the screen presents its sheets in sheet windows on its own window, as in the app.
    explicit ViewHarness(bool realSheets = false) {
        std::function<void(QWidget*, std::function<void()>)> present = [this](QWidget* content,
                                                                              std::function<void()> closed) {
            sheet = content;
            sheetClosed = std::move(closed);
            content->show();
        };
        if (realSheets) present = nullptr;
        view = std::make_unique<HomeJunkScanView>(HomeJunkScanView::Services{
            .screen = screenController(*this, telemetry.telemetry),
            .controller = *controller,
            .quit = *quit,
            .run = *run,
            .cleanup = *cleanup,
            .notifications = notifications,
            .telemetry = telemetry.telemetry,
            .openFullDiskAccess = [this] { ++accessOpened; },
            .fullDiskAccess = &fullDiskAccess,
            .presentSheet = std::move(present),
            .chooseReportFile =
                [this] {
                    ++panelsShown;
                    return reportFile;
                },
            .chooseFolders =
                [this] {
                    ++panelsShown;
                    return chosenFolders;
                },
        });
        view->resize(1100, 800);
        view->setActive(true);
        view->show();
        test::processEvents();
    }
    ~ViewHarness() {
        view.reset();
        delete sheet.data();
    }

    QWidget* content() const { return view->content(); }

    // The screen draws what its controllers published once the event loop turns; these turn it, a few times, as a
    // new result's page comes over several turns: the page, its cards a row a turn, the kinds card, the panels.
    static void drawn() {
        for (int turn = 0; turn < 8; ++turn) QCoreApplication::processEvents();
    }
    void finishWork() {
        ControllerHarness::finishWork();
        drawn();
    }
    void scanTo(std::vector<JunkCandidate> candidates) {
        ControllerHarness::scanTo(std::move(candidates));
        drawn();
    }

    telemetry_testing::TelemetryHarness telemetry;
    NotificationCenter notifications{QtMainThreadExecutor::shared()};
    int accessOpened = 0;
    // What the Full Disk Access probe answers; reprobe() makes the screen hear of a change.
    FullDiskAccessStatus access = FullDiskAccessStatus::granted;
    SorvelFullDiskAccess fullDiskAccess{[this] { return access; }};
    // What the file panels answer, and how often one was shown.
    std::optional<FileURL> reportFile;
    std::vector<FileURL> chosenFolders;
    int panelsShown = 0;
    QPointer<QWidget> sheet;
    std::function<void()> sheetClosed;
    std::unique_ptr<HomeJunkScanView> view;
};

}  // namespace sorvel::home_testing
