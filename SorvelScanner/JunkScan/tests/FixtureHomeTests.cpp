#include "FixtureHome.h"
#include "SorvelScanner/JunkScan/JunkScan.h"
#include "SorvelScanner/Scanning/tests/ScanFixture.h"

#include <gtest/gtest.h>

#include <iostream>

namespace sorvel {
namespace {

TEST(FixtureHomeTest, Explore) {
    testing::ScratchTree tree;
    testing::FixtureHome fixture(tree.root());
    JunkScanRequest request;
    request.home = fixture.home();
    request.applications = fixture.installed();
    request.runningProcesses = RunningProcessSnapshot{{}, true};
    request.categories = {JunkCategories::allCases.begin(), JunkCategories::allCases.end()};
    request.includeSystemLocations = true;
    const JunkScanResult result = JunkScan::scan(request, {});
    for (const auto& c : result.candidates)
        std::cout << "C " << c.url.path.substr(fixture.home().path.size()) << " | " << rawValue(c.category) << " | "
                  << c.owner << " | " << c.bytes << " | " << c.canReview << " | " << c.blockReason.value_or("-")
                  << " | " << (c.reviewedItem ? "M" : "-") << " | rec=" << c.recognizedJunk << " sh=" << c.sharedBytes << "\n";
    for (const auto& e : result.coverage)
        std::cout << "V " << e.url.path << " | " << rawValue(e.state) << " | " << e.detail << "\n";
    for (const auto& i : result.issues) std::cout << "I " << i << "\n";
    double enumeration = 0, checking = 0;
    for (const auto& l : result.performance.locations) { enumeration += l.enumerationSeconds; checking += l.checkingSeconds; }
    std::cout << "discovery " << result.performance.discoverySeconds << " enumeration " << enumeration << " checking " << checking << "\n";
    std::cout << "measured " << *result.measuredBytes << " locations " << result.scannedLocations << "\n";
}

}  // namespace
}  // namespace sorvel
