#include "platform/PlatformInfo.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <string>

using namespace sorvel;

TEST(PlatformInfo, NamesTheSystemThisBuildRunsOn) { EXPECT_EQ(PlatformInfo::operatingSystem(), "linux"); }

TEST(PlatformInfo, ArchitectureAgreesWithTheKernel) {
    utsname names{};
    ASSERT_EQ(::uname(&names), 0);
    const std::string machine = names.machine;
    const std::string_view expected = machine == "x86_64" ? "x86_64" : machine == "aarch64" ? "arm64" : "other";
    EXPECT_EQ(PlatformInfo::architecture(), expected);
}
