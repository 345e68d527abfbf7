// The Duplicates section in a real window on a home with copies in several shapes (hard links, empty files, thirty
// copies, names with spaces and bytes that are not UTF-8) and re-encoded copies of real photos: the start card,
// the search, the groups, a ticked copy, a keeper change, the deletion, and the similar photos with their
// thumbnails and the deletion of one photo of a pair; light and dark, wide and narrow.
#include "SorvelApp/tests/window/RealWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace sorvel::real_window {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

void writeCopy(const fs::path& path, std::size_t bytes, char fill) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, fill);
}

void fillDuplicatesHome(const fs::path& home) {
    const fs::path files = home / "Documents";
    writeCopy(files / "Reports/Quarterly report.pdf", 240'000, 'a');
    writeCopy(home / "Downloads/Quarterly report.pdf", 240'000, 'a');
    writeCopy(home / "Desktop/Quarterly report copy.pdf", 240'000, 'a');
    writeCopy(files / "links/original.txt", 3000, 'h');
    fs::create_hard_link(files / "links/original.txt", files / "links/hard link.txt");
    writeCopy(files / "empty/one", 0, ' ');
    writeCopy(files / "empty/two", 0, ' ');
    for (int index = 1; index <= 30; ++index)
        writeCopy(files / "Exports" / ("frame " + std::string(index < 10 ? "0" : "") + std::to_string(index) + ".dat"),
                  64'000, 'm');
    writeCopy(files / "odd/caf\xe9 menu.txt", 7'000, 'o');
    writeCopy(files / "odd/na\xefve copy.txt", 7'000, 'o');
    writeCopy(home / "Music/song.mp3", 90'000, 's');
    writeCopy(home / "Music/Old/song.mp3", 90'000, 's');
    // Re-encoded copies of real photos.
    const fs::path photos = home / "Pictures/Trip";
    fs::create_directories(photos);
    const std::string garden = "/usr/share/backgrounds/mate/nature/Garden.jpg";
    const std::string elephants = "/usr/share/backgrounds/mate/abstract/Elephants.jpg";
    const auto convert = [](const std::string& arguments) {
        return std::system(("convert " + arguments + " 2>/dev/null").c_str()) == 0;
    };
    convert("'" + garden + "' -resize 1200x '" + (photos / "garden.jpg").string() + "'");
    convert("'" + (photos / "garden.jpg").string() + "' -quality 55 '" + (photos / "garden again.jpg").string() + "'");
    convert("'" + elephants + "' -resize 1000x '" + (photos / "elephants.jpg").string() + "'");
    convert("'" + (photos / "elephants.jpg").string() + "' -resize 800x '" + (photos / "elephants small.png").string() +
            "'");
}

class DuplicatesTourSteps {
public:
    DuplicatesTourSteps(RunningApp& app, fs::path out, std::string scheme)
        : app_(app), out_(std::move(out)), scheme_(std::move(scheme)) {}

    void shoot(const std::string& name, std::chrono::milliseconds settle = 900ms) {
        tourPhotograph(app_, out_, name, scheme_, settle);
    }
    bool click(const QString& name, const QString& kind = {}) {
        const auto widget = app_.waitFor(name, kind, 15s);
        if (widget) app_.click(*widget);
        return widget.has_value();
    }

private:
    RunningApp& app_;
    fs::path out_;
    std::string scheme_;
};

TEST(UiTour, Duplicates) {
    const char* out = std::getenv("SORVEL_TOUR_OUT");
    if (out == nullptr) GTEST_SKIP() << "scripts/ui-tour runs the tour";
    if (!RealDisplay::shared().unavailableReason().empty()) GTEST_SKIP() << RealDisplay::shared().unavailableReason();
    fs::create_directories(out);

    // Files offers the same first choice; this is the section's own.
    const QString startChoice = QStringLiteral("sorvel::DuplicateChoiceButton");
    for (const bool dark : {false, true}) {
        RunningApp app(LaunchOptions{.dark = dark, .prepareHome = fillDuplicatesHome});
        DuplicatesTourSteps tour(app, out, dark ? "dark" : "light");
        ASSERT_TRUE(app.waitFor(QStringLiteral("Duplicates"), {}, 60s));
        app.resizeMainWindow(QSize(1400, 860));
        for (int attempt = 0; attempt < 10; ++attempt) {
            app.click(leftmost(app, QStringLiteral("Duplicates")));
            if (app.waitFor(QStringLiteral("Scan your Home folder"), startChoice, 3s)) break;
        }
        ASSERT_TRUE(app.waitFor(QStringLiteral("Scan your Home folder"), startChoice, 10s));
        tour.shoot("dup-01-start-wide", 1500ms);
        app.resizeMainWindow(QSize(1100, 780));
        tour.shoot("dup-02-start-narrow", 1500ms);
        app.resizeMainWindow(QSize(1400, 860));

        tour.click(QStringLiteral("Scan your Home folder"), startChoice);
        tour.shoot("dup-03-searching", 300ms);
        const auto list = app.waitFor(QStringLiteral("Groups of copies"), {}, 90s);
        ASSERT_TRUE(list) << "no groups were shown";
        tour.shoot("dup-04-results-wide", 1500ms);

        // The first card's first extra copy: its check box, then the second copy's "Keep this one instead".
        // The cards start under the filters, which scroll with them.
        const QRect cards = list->rect;
        const auto filters = app.waitFor(QStringLiteral("Other"), {}, 5s);
        ASSERT_TRUE(filters);
        const int top = filters->rect.bottom() + 17;
        const QPoint firstTick(cards.left() + 32, top + 121);
        app.click(firstTick);
        EXPECT_TRUE(app.waitFor(QStringLiteral("1 copy selected"), {}, 2s) ||
                    app.waitForPrefix(QStringLiteral("1 copy selected"), 5s));
        tour.shoot("dup-05-one-ticked");
        const QPoint secondKeep(cards.right() - 80, top + 121 + 36);
        app.click(secondKeep);
        tour.shoot("dup-06-keeper-changed", 2500ms);

        tour.click(QStringLiteral("Select all extra copies"));
        tour.shoot("dup-07-all-selected");
        tour.click(QStringLiteral("Clear selection"));
        tour.click(QStringLiteral("Music"));
        tour.shoot("dup-08-filter-music");
        tour.click(QStringLiteral("All files"));
        app.resizeMainWindow(QSize(1100, 780));
        tour.shoot("dup-09-results-narrow", 1500ms);
        app.resizeMainWindow(QSize(1400, 860));
        std::this_thread::sleep_for(1000ms);

        app.click(firstTick);
        tour.click(QStringLiteral("Delete selected copies…"));
        EXPECT_TRUE(app.waitFor(QStringLiteral("Delete Permanently"), {}, 10s));
        tour.shoot("dup-10-confirm");
        tour.click(QStringLiteral("Delete Permanently"));
        // The engine's notice reports the space freed; the session then measures the folder again.
        tour.shoot("dup-11-deleted", 2500ms);

        // The mode switch waits while the folder is measured again.
        for (int attempt = 0; attempt < 20; ++attempt) {
            tour.click(QStringLiteral("Similar photos"));
            if (app.waitFor(QStringLiteral("Choose photo folder…"), {}, 2s)) break;
        }
        tour.shoot("dup-12-similar-start");
        tour.click(QStringLiteral("Choose photo folder…"));
        std::this_thread::sleep_for(1500ms);
        app.type((app.home() / "Pictures/Trip").string());
        app.key("Return");
        const bool pairs = app.waitFor(QStringLiteral("Review both photos · visual suggestion"), {}, 60s).has_value();
        tour.shoot("dup-13-similar-pairs", 3000ms);
        EXPECT_TRUE(pairs) << "no pairs were shown";
        if (pairs) {
            const auto ticks = app.ofKind(QStringLiteral("sorvel::SorvelCheckBoxToggle"));
            if (!ticks.empty()) app.click(ticks.size() > 1 ? ticks[1] : ticks[0]);
            tour.shoot("dup-14-photo-ticked");
            tour.click(QStringLiteral("Delete selected photo permanently"));
            if (app.waitFor(QStringLiteral("Delete Permanently"), {}, 10s)) {
                tour.shoot("dup-15-photo-confirm");
                tour.click(QStringLiteral("Delete Permanently"));
            }
            EXPECT_TRUE(
                app.waitFor(QStringLiteral("Review finished. Choose the folder again for fresh results."), {}, 20s));
            tour.shoot("dup-16-review-finished", 1500ms);
        }
    }
}

}  // namespace
}  // namespace sorvel::real_window
