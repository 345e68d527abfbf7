// The Scan & safety tab: Full Disk Access, the administrator helper, Mac-wide junk and the skipped folders.
#include "SorvelApp/DesignSystem/SorvelPillButton.h"
#include "SorvelApp/DesignSystem/SorvelStatusChip.h"
#include "SorvelApp/DesignSystem/SorvelSwitchToggle.h"
#include "SorvelApp/DesignSystem/Text.h"
#include "SorvelApp/Settings/SettingsCard.h"
#include "SorvelApp/Settings/SkippedFoldersRow.h"
#include "SorvelApp/Settings/SorvelSafetyHero.h"
#include "SorvelApp/Toolkit/Environment.h"
#include "SorvelApp/Toolkit/ScrollView.h"
#include "SorvelApp/Settings/tests/SettingsTestKit.h"
#include "SorvelApp/Shared/SorvelFullDiskAccessStatusLabel.h"
#include "platform/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace sorvel {
namespace {

using namespace settings_testing;
using Strings = std::vector<std::string>;

struct ScanSafety : SettingsHarness {
    ScanSafety() {
        open();
        choose("Scan & safety");
        row = find<SkippedFoldersRow>(QStringLiteral("skipped-folders"));
        writes = std::make_unique<UserDefaults::Subscription>(defaults().observe([this](const std::string& key) {
            if (key == "exclusions") ++exclusionWrites;
        }));
    }
    Strings chipTexts() const {
        Strings texts;
        for (auto* chip : row->chips()) texts.push_back(chip->label()->text().toStdString());
        return texts;
    }
    Strings stored() const {
        const auto value = telemetry.defaults.object("exclusions");
        Strings texts;
        if (value && value->arrayValue()) {
            for (const auto& item : *value->arrayValue())
                texts.push_back(item.stringValue() ? *item.stringValue() : "?");
        }
        return texts;
    }
    void add(std::optional<std::string> folder) {
        chosen = std::move(folder);
        click(row->addButton());
    }
    QString detailOf(const QString& title) const {
        for (auto* heading : window->findChildren<SettingsRowHeading*>()) {
            if (heading->title()->text() == title) return heading->detail()->text();
        }
        return {};
    }

    SkippedFoldersRow* row = nullptr;
    int exclusionWrites = 0;
    std::unique_ptr<UserDefaults::Subscription> writes;
};

TEST(SkippedFoldersRow, AddsTheRealFolderOnceAndRemovesByTheStoredEntry) {
    ScanSafety h;
    testing::ScratchFolder scratch;
    const std::string real = scratch.path() + "/Projects";
    std::filesystem::create_directories(real);
    std::filesystem::create_directory_symlink(real, scratch.path() + "/link");
    const std::string resolved = std::filesystem::canonical(real).string();
    h.home = "/unused";
    EXPECT_TRUE(h.row->emptyText()->isVisibleTo(h.window));

    h.add(std::nullopt);  // cancelled
    h.add(scratch.path() + "/link");
    EXPECT_EQ(h.stored(), Strings{resolved});
    EXPECT_EQ(h.chipTexts(), Strings{resolved});
    EXPECT_FALSE(h.row->emptyText()->isVisibleTo(h.window));
    const int writes = h.exclusionWrites;
    h.add(real);  // the same folder by its own path
    EXPECT_EQ(h.exclusionWrites, writes);
    EXPECT_EQ(h.actions(), (Strings{"exclusions", "exclusions", "exclusions"}));

    SettingsHarness::click(h.row->chips().front()->removeButton());
    EXPECT_EQ(h.stored(), Strings{});
    EXPECT_TRUE(h.defaults().object("exclusions")->arrayValue() != nullptr);
    EXPECT_TRUE(h.row->emptyText()->isVisibleTo(h.window));
}

TEST(SkippedFoldersRow, AMalformedListKeepsItsFoldersAndWritesFromElsewhereShowAtOnce) {
    ScanSafety h;
    h.defaults().set("exclusions", PropertyListValue(PropertyListValue::Array{PropertyListValue("/home/ada/Old"),
                                                                              PropertyListValue(7),
                                                                              PropertyListValue("/Volumes/Data")}));
    test::processEvents();
    EXPECT_EQ(h.chipTexts(), (Strings{"~/Old", "/Volumes/Data"}));
    EXPECT_EQ(h.row->chips().front()->label()->toolTip(), QStringLiteral("/home/ada/Old"));
    EXPECT_EQ(h.row->chips().front()->removeButton()->accessibleName(), QStringLiteral("Stop skipping ~/Old"));

    // Adding keeps what was there and drops only what was never a folder.
    h.add("/nonexistent/New");
    EXPECT_EQ(h.stored(), (Strings{"/home/ada/Old", "/Volumes/Data", "/nonexistent/New"}));
    // The same list again redraws nothing.
    auto* first = h.row->chips().front();
    h.defaults().set("exclusions", PropertyListValue(PropertyListValue::Array{PropertyListValue("/home/ada/Old"),
                                                                              PropertyListValue("/Volumes/Data"),
                                                                              PropertyListValue("/nonexistent/New")}));
    test::processEvents();
    EXPECT_EQ(h.row->chips().front(), first);
    EXPECT_EQ(h.chipTexts(), (Strings{"~/Old", "/Volumes/Data", "/nonexistent/New"}));
    h.defaults().set("exclusions", PropertyListValue(PropertyListValue::Array{PropertyListValue("/home/ada")}));
    test::processEvents();
    EXPECT_EQ(h.chipTexts(), Strings{"~"});
}

// Once the chips wrap, "Add folder…" keeps its whole title, at the larger text size in the narrowest window too.
TEST(SkippedFoldersRow, AddFolderKeepsItsTitleWhenTheChipsWrap) {
    ScanSafety h;
    Environment::setTextScale(h.window, 1.3);
    h.window->resize(600, 700);
    PropertyListValue::Array folders;
    for (const char* name : {"Documents", "Downloads", "Library/Caches", "Pictures/Trip", "Music/Old", "code/shop"})
        folders.emplace_back(std::string("/home/ada/") + name);
    h.defaults().set("exclusions", PropertyListValue(folders));
    test::processEvents();
    ASSERT_EQ(h.row->chips().size(), 6u);
    const int rows = [&] {
        std::set<int> tops;
        for (auto* chip : h.row->chips()) tops.insert(chip->y());
        return static_cast<int>(tops.size());
    }();
    EXPECT_GT(rows, 1) << "the chips wrap";
    EXPECT_GE(h.row->addButton()->width(), h.row->addButton()->sizeHint().width());
}

TEST(ScanSafetyTab, FullDiskAccessRowFollowsThePressAndTheProbe) {
    ScanSafety h;
    const QString title = QStringLiteral("Full Disk Access");
    EXPECT_TRUE(h.detailOf(title).contains(QStringLiteral("It grants broad access")));
    EXPECT_EQ(h.button(QStringLiteral("Reopen Sorvel")), nullptr);

    SettingsHarness::click(h.button(QStringLiteral("Change in System Settings")));
    EXPECT_TRUE(h.detailOf(title).startsWith(QStringLiteral("In System Settings, click +")));
    EXPECT_NE(h.button(QStringLiteral("Reopen Sorvel")), nullptr);
    EXPECT_EQ(h.actions(), Strings{"access_settings"});
    h.settingsOpen = false;
    SettingsHarness::click(h.button(QStringLiteral("Change in System Settings")));
    EXPECT_TRUE(h.detailOf(title).startsWith(QStringLiteral("System Settings could not be opened.")));

    // Shown again after the permission came: the probe of that moment.
    h.accessStatus = FullDiskAccessStatus::granted;
    h.window->hide();
    h.window->show();
    test::processEvents();
    EXPECT_EQ(h.button(QStringLiteral("Reopen Sorvel")), nullptr);
    EXPECT_FALSE(h.detailOf(title).contains(QStringLiteral("broad access")));
    const auto labels = h.window->findChildren<SorvelFullDiskAccessStatusLabel*>();
    const auto shown = std::count_if(labels.begin(), labels.end(), [&](auto* label) {
        return label->isVisibleTo(h.window) && label->status() == FullDiskAccessStatus::granted;
    });
    EXPECT_EQ(shown, 1);
}

// The rows' controls keep their whole titles at both text sizes, in the default window and the smallest one, and
// stay inside the page, clear of its scroll bar, whether "Change in System Settings" failed before or after the
// window narrowed; the headings beside them keep room to read (the controls go below them first).
TEST(ScanSafetyTab, RowButtonsShowTheirWholeTitles) {
    // Either a helper waiting for approval and access not granted, or, as where no access can be read, access
    // unknown and the helper off.
    for (const bool accessUnknown : {false, true}) {
        for (const double scale : {1.0, 1.3}) {
            for (const int width : {900, 600}) {
                for (const bool failedFirst : {true, false}) {
                    SCOPED_TRACE(::testing::Message()
                                 << scale << " at " << width << (failedFirst ? ", failed first" : "")
                                 << (accessUnknown ? ", access unknown" : ""));
                    ScanSafety h;
                    h.settingsOpen = false;
                    if (accessUnknown) {
                        h.accessStatus = FullDiskAccessStatus::unknown;
                        h.access.reprobe();
                    } else {
                        h.helper.status =
                            SorvelAdminHelper::Status{SorvelAdminHelper::Status::Kind::awaitingApproval, {}};
                    }
                    const auto fail = [&] {
                        SettingsHarness::click(h.button(QStringLiteral("Change in System Settings")));
                    };
                    if (failedFirst) fail();
                    Environment::setTextScale(h.window, scale);
                    h.window->resize(width, 600);
                    test::processEvents();
                    if (!failedFirst) fail();
                    test::processEvents();
                    const ScrollView* page = h.window->currentPage();
                    const QRect visible = page->viewport()->geometry();
                    EXPECT_LE(page->widget()->width(), visible.width()) << "the page is wider than the window";
                    const auto inPage = [page, visible](const QWidget* widget) {
                        return QRect(widget->mapTo(page, QPoint(0, 0)), widget->size()).right() <= visible.right();
                    };
                    for (const char* title : {"Reopen Sorvel", "Open System Settings", "Change in System Settings"}) {
                        auto* button = h.button(QString::fromUtf8(title));
                        if (accessUnknown && button == nullptr) continue;
                        ASSERT_NE(button, nullptr) << title;
                        EXPECT_GE(button->width(), button->sizeHint().width()) << title;
                        EXPECT_TRUE(inPage(button)) << title << " runs past the page";
                    }
                    for (auto* chip : h.window->findChildren<SorvelStatusChip*>()) {
                        if (!chip->isVisibleTo(h.window)) continue;
                        EXPECT_TRUE(inPage(chip)) << "a chip runs past the page";
                    }
                    for (auto* card : h.window->findChildren<SettingsCard*>()) {
                        if (!card->isVisibleTo(h.window)) continue;
                        EXPECT_TRUE(inPage(card)) << "a card runs past the page";
                    }
                    for (auto* heading : h.window->findChildren<SettingsRowHeading*>()) {
                        if (!heading->isVisibleTo(h.window) || heading->detail()->text().isEmpty()) continue;
                        EXPECT_GE(heading->width(), 200) << heading->title()->text().toStdString() << " is squeezed";
                    }
                }
            }
        }
    }
}

TEST(ScanSafetyTab, AdministratorHelperControlsFollowItsStatus) {
    ScanSafety h;
    using Status = SorvelAdminHelper::Status;
    const QString title = QStringLiteral("Administrator helper");
    h.helper.status = Status::unavailable("Move it.");
    test::processEvents();
    EXPECT_EQ(h.detailOf(title), QStringLiteral("Move it."));
    EXPECT_EQ(h.button(QStringLiteral("Turn On")), nullptr);
    h.helper.status = Status{Status::Kind::off, {}};
    EXPECT_NE(h.button(QStringLiteral("Turn On")), nullptr);
    EXPECT_EQ(h.button(QStringLiteral("Turn Off")), nullptr);
    h.helper.status = Status{Status::Kind::awaitingApproval, {}};
    EXPECT_NE(h.button(QStringLiteral("Open System Settings")), nullptr);
    EXPECT_NE(h.button(QStringLiteral("Turn Off")), nullptr);
    h.helper.status = Status{Status::Kind::on, {}};
    EXPECT_EQ(h.button(QStringLiteral("Open System Settings")), nullptr);
    EXPECT_TRUE(h.detailOf(title).startsWith(QStringLiteral("On. Sorvel can uninstall")));
    h.controller().adminHelperMessage = std::string("Another operation is still processing files.");
    EXPECT_EQ(h.detailOf(title), QStringLiteral("Another operation is still processing files."));
}

TEST(ScanSafetyTab, MacWideJunkSwitchOnlyStoresItsKey) {
    ScanSafety h;
    SorvelSwitchToggle* junk = nullptr;
    for (auto* candidate : h.window->findChildren<SorvelSwitchToggle*>()) {
        if (candidate->accessibleName() == QStringLiteral("Include Mac-wide caches, logs and leftovers in scans")) {
            junk = candidate;
        }
    }
    ASSERT_NE(junk, nullptr);
    EXPECT_TRUE(junk->isOn());
    SettingsHarness::click(junk);
    EXPECT_EQ(h.defaults().object("scanSystemJunk"), PropertyListValue(false));
    h.defaults().set("scanSystemJunk", "no");  // not a Bool: on
    test::processEvents();
    EXPECT_TRUE(junk->isOn());
}

TEST(ScanSafetyTab, TheBannersHaloPulsesUnlessMotionIsReduced) {
    ScanSafety h;
    auto* halo = h.window->findChild<SafetyHeroHalo*>();
    ASSERT_NE(halo, nullptr);
    EXPECT_TRUE(halo->isPulsing());
    Environment::setReduceMotion(h.window, true);
    test::processEvents();
    EXPECT_FALSE(halo->isPulsing());
    EXPECT_EQ(halo->glow(), 0.0);
    Environment::setReduceMotion(h.window, false);
    test::processEvents();
    EXPECT_TRUE(halo->isPulsing());
}

}  // namespace
}  // namespace sorvel
