// A scanned fixture folder of copies under a temporary home, the Duplicates screen's controller over the scan
// session's analysis, and the confirmations and reveals it asks for, recorded.
#pragma once

#include "SorvelApp/Duplicates/Logic/DuplicatesScreenController.h"
#include "SorvelApp/Session/Logic/tests/ScanSessionTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace sorvel::duplicates_testing {

using namespace session_testing;

// The folder: byte-identical copies in several shapes, and files that must never be grouped.
inline void writeFixture(const std::string& root) {
    writeFile(root + "/docs/report.pdf", 5000, 'a');
    writeFile(root + "/docs copy/report copy.pdf", 5000, 'a');
    writeFile(root + "/Downloads/report.pdf", 5000, 'a');
    // Hard links are one file, not copies.
    writeFile(root + "/links/original.txt", 3000, 'h');
    fs::create_hard_link(root + "/links/original.txt", root + "/links/hard link.txt");
    // Empty files are ignored.
    writeFile(root + "/empty/one", 0);
    writeFile(root + "/empty/two", 0);
    // Thirty copies with spaces in their names.
    for (int index = 1; index <= 30; ++index) {
        const std::string number = (index < 10 ? "0" : "") + std::to_string(index);
        writeFile(root + "/many/copy " + number + ".dat", 2048, 'm');
    }
    // Names that are not UTF-8.
    writeFile(root + "/odd/caf\xe9.bin", 777, 'o');
    writeFile(root + "/odd/na\xefve copy.bin", 777, 'o');
    writeFile(root + "/unique/alone.txt", 4000, 'u');
    writeFile(root + "/unique/other.txt", 4000, 'v');
}

class DuplicatesFixture : public ScannedTreeTest {
protected:
    void SetUp() override {
        writeFixture(root);
        session = makeSession(false);
        controller = std::make_unique<DuplicatesScreenController>(DuplicatesScreenController::Services{
            .session = *session,
            .duplicates = session->duplicateAnalysis,
            .cleanup = *cleanup,
            .telemetry = telemetry,
            .defaults = defaults,
            .chooseFolder =
                [this](const std::optional<std::string>& start) {
                    chooserStarts.push_back(start);
                    return chosenFolder;
                },
            .confirm =
                [this](std::vector<std::string> names, std::int64_t bytes, std::vector<FileURL> urls,
                       std::function<void()> onConfirm) {
                    confirmations.push_back({std::move(names), bytes, std::move(urls), std::move(onConfirm)});
                },
            .reveal = [this](const FileURL& url) { revealed.push_back(url); },
        });
        screenController = controller.get();
    }

    void TearDown() override { controller.reset(); }

    // Scans the fixture and compares it, as "Choose a folder…" does.
    void search() {
        chosenFolder = FileURL(root, true);
        screenController->chooseFolder();
        settle(*session);
        ASSERT_EQ(session->duplicateAnalysis.duplicateAnalysisState.get(), DuplicateAnalysisState::completed);
    }

    // Runs posted work until the engine lets go of its lock.
    void settleCleanup() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        do {
            executor.runPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        } while (cleanup->busy.get() && std::chrono::steady_clock::now() < deadline);
        executor.runPending();
        ASSERT_FALSE(cleanup->busy.get());
    }

    const DuplicateGroup* groupOf(const std::string& path) const {
        for (const DuplicateGroup& group : session->duplicateAnalysis.duplicates.get())
            for (const DuplicateFile& file : group.files)
                if (file.url.path == path) return &group;
        return nullptr;
    }

    struct Confirmation {
        std::vector<std::string> names;
        std::int64_t bytes;
        std::vector<FileURL> urls;
        std::function<void()> onConfirm;
    };

    std::unique_ptr<DuplicatesScreenController> controller;
    // The controller also after a view took it over.
    DuplicatesScreenController* screenController = nullptr;
    std::optional<FileURL> chosenFolder;
    std::vector<std::optional<std::string>> chooserStarts;
    std::vector<Confirmation> confirmations;
    std::vector<FileURL> revealed;
};

}  // namespace sorvel::duplicates_testing
