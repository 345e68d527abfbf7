#include "SorvelScanner/Coverage/NoFollowReads.h"
#include "SorvelScanner/Coverage/ScanCoverage.h"
#include "model/FileIdentity.h"
#include "platform/CancellationError.h"
#include "platform/LocalizedStandardCompare.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace sorvel {
namespace {

namespace fs = std::filesystem;

TEST(CoverageStateTest, RawValuesAndJson) {
    const std::vector<std::pair<CoverageState, std::string>> table = {
        {CoverageState::measured, "measured"},       {CoverageState::partial, "partial"},
        {CoverageState::excluded, "excluded"},       {CoverageState::unavailable, "unavailable"},
        {CoverageState::unsupported, "unsupported"},
    };
    for (const auto& [state, raw] : table) {
        EXPECT_EQ(rawValue(state), raw);
        EXPECT_EQ(coverageState(raw), state);
        EXPECT_EQ(nlohmann::json(state), raw);
    }
    EXPECT_FALSE(coverageState("Measured"));
    EXPECT_THROW(nlohmann::json("gone").get<CoverageState>(), nlohmann::json::exception);
}

TEST(ScanCoverageTest, IdRunsPathStateAndDetailTogether) {
    ScanCoverage a(FileURL("/x/y", true), CoverageState::measured, "Read.");
    ScanCoverage b(FileURL("/x/y", true), CoverageState::partial, "Read.");
    ScanCoverage c(FileURL("/x/y", true), CoverageState::measured, "Read.");
    EXPECT_EQ(a.id(), "/x/ymeasuredRead.");
    EXPECT_NE(a.id(), b.id());
    EXPECT_EQ(a.id(), c.id());
}

TEST(ScanCoverageTest, JsonHasExactlyThreeKeysAndAFileURL) {
    ScanCoverage entry(FileURL("/Users/u/My Folder/\xC3\xA9%", true), CoverageState::unavailable, "Gone.");
    nlohmann::json json = entry;
    EXPECT_EQ(json.size(), 3u);
    EXPECT_EQ(json["url"], "file:///Users/u/My%20Folder/%C3%A9%25/");
    EXPECT_EQ(json["state"], "unavailable");
    EXPECT_EQ(json["detail"], "Gone.");

    auto decoded = json.get<ScanCoverage>();
    EXPECT_EQ(decoded.url, entry.url);
    EXPECT_EQ(decoded.id(), entry.id());

    ScanCoverage file(FileURL("/a/\xFF"), CoverageState::measured, "");
    EXPECT_EQ(nlohmann::json(file)["url"], "file:///a/%FF");
    EXPECT_EQ(nlohmann::json(file).get<ScanCoverage>().url, file.url);

    EXPECT_THROW((nlohmann::json{{"url", "https://x/"}, {"state", "measured"}, {"detail", ""}}.get<ScanCoverage>()),
                 nlohmann::json::exception);
    EXPECT_THROW((nlohmann::json{{"url", "file:///a"}, {"state", "lost"}, {"detail", ""}}.get<ScanCoverage>()),
                 nlohmann::json::exception);
    EXPECT_THROW((nlohmann::json{{"url", "file:///a"}, {"state", "measured"}}.get<ScanCoverage>()),
                 nlohmann::json::exception);
}

class NoFollowReadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/sorvel-nofollow-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
    }
    void TearDown() override { fs::remove_all(root_); }

    FileURL url(const std::string& relative, bool directory = false) const {
        return FileURL(root_ + "/" + relative, directory);
    }
    void write(const std::string& relative, const std::string& bytes) const {
        std::ofstream(root_ + "/" + relative, std::ios::binary) << bytes;
    }
    std::vector<std::string> list(const std::string& relative, std::stop_token stop = {},
                                  const ChunkedRun& inParallel = {}) const {
        const FileURL folder = url(relative, true);
        std::vector<std::string> names;
        for (const auto& child : FileIdentity::withParent(folder, [&](int parent, const std::string&name) {
                 return noFollowDirectoryURLs(parent, name, folder, stop, inParallel);
             }))
            names.push_back(child.lastPathComponent());
        return names;
    }
    std::string read(const std::string& relative, int64_t limit, std::stop_token stop = {}) const {
        const FileURL file = url(relative);
        return FileIdentity::withParent(file, [&](int parent, const std::string& name) {
            return noFollowBoundedRead(parent, name, limit, file, stop);
        });
    }
    static size_t openDescriptors() {
        return static_cast<size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
    }

    std::string root_;
};

TEST_F(NoFollowReadsTest, ListsInFileBrowserOrderWithoutDots) {
    fs::create_directory(root_ + "/empty");
    EXPECT_TRUE(list("empty").empty());

    fs::create_directory(root_ + "/apps");
    for (const char* name : {"App 10", "App 2", "beta", "Alpha", "alpha"}) write(std::string("apps/") + name, "");
    fs::create_directory(root_ + "/apps/App 1");
    EXPECT_EQ(list("apps"), (std::vector<std::string>{"alpha", "Alpha", "App 1", "App 2", "App 10", "beta"}));

    const FileURL folder = url("apps", true);
    auto children = FileIdentity::withParent(
        folder, [&](int parent, const std::string& name) { return noFollowDirectoryURLs(parent, name, folder); });
    EXPECT_EQ(children[2], FileURL(root_ + "/apps/App 1", true));
    EXPECT_EQ(children[3], FileURL(root_ + "/apps/App 2", false));
}

TEST_F(NoFollowReadsTest, ALongListingCollatedInChunksKeepsItsOrder) {
    fs::create_directory(root_ + "/many");
    const std::vector<std::string> stems = {"Run ", "run ", "r\u00fcn ", "RUN-", "run_", "Ru\u0308n "};
    for (int i = 0; i < 80; ++i)
        for (const std::string& stem : stems) write("many/" + stem + std::to_string(i * 7 % 83), "");
    // Chunks on threads of their own, and one chunk never made, as a runner may leave it.
    const ChunkedRun threads = [](size_t count, const std::function<void(size_t, size_t)>& body) {
        std::vector<std::thread> running;
        for (size_t begin = 0, chunk = 0; begin < count; begin += 50, ++chunk)
            if (chunk != 3) running.emplace_back([&body, begin, count] { body(begin, std::min(begin + 50, count)); });
        for (std::thread& thread : running) thread.join();
    };
    const std::vector<std::string> alone = list("many");
    ASSERT_EQ(alone.size(), 480u);
    EXPECT_TRUE(std::is_sorted(alone.begin(), alone.end(), [](const std::string& a, const std::string& b) {
        return localizedStandardCompare(a, b) < 0;
    }));
    EXPECT_EQ(list("many", {}, threads), alone);
}

TEST_F(NoFollowReadsTest, LinksAreNeverFollowed) {
    fs::create_directory(root_ + "/real");
    write("real/file", "secret");
    fs::create_directory_symlink(root_ + "/real", root_ + "/dirlink");
    fs::create_symlink(root_ + "/real/file", root_ + "/filelink");
    EXPECT_THROW(list("dirlink"), IdentityError);
    EXPECT_THROW(read("filelink", 100), IdentityError);
    EXPECT_THROW(read("dirlink/file", 100), IdentityError);  // a link above the name fails in the walk
    EXPECT_THROW(list("real/file"), IdentityError);  // not a directory
    EXPECT_THROW(list("missing"), IdentityError);
}

TEST_F(NoFollowReadsTest, ReadsAreBoundedByTheLimit) {
    const std::string big(40000, 'x');  // several chunks
    write("big", big);
    EXPECT_EQ(read("big", 40000), big);
    try {
        read("big", 39999);
        ADD_FAILURE() << "a file past the limit was read";
    } catch (const IdentityError& error) {
        EXPECT_EQ(error.code(), IdentityError::Code::tooLarge);
        EXPECT_STREQ(error.what(), "The file is too large to read.");
    }
    EXPECT_THROW(read("big", -1), IdentityError);
    write("empty", "");
    EXPECT_EQ(read("empty", 0), "");
}

TEST_F(NoFollowReadsTest, SpecialFilesAreRefusedWithoutBlocking) {
    ASSERT_EQ(::mkfifo((root_ + "/fifo").c_str(), 0600), 0);
    EXPECT_THROW(read("fifo", 100), IdentityError);

    int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = root_ + "/sock";
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    EXPECT_THROW(read("sock", 100), IdentityError);
    ::close(sock);

    // Some sandboxes stand a plain file in for /dev/null; only a real device tests anything.
    struct stat devNull {};
    const FileURL device("/dev/null");
    if (::lstat("/dev/null", &devNull) == 0 && S_ISCHR(devNull.st_mode)) {
        EXPECT_THROW(FileIdentity::withParent(device,
                                              [&](int parent, const std::string& name) {
                                                  return noFollowBoundedRead(parent, name, 100, device);
                                              }),
                     IdentityError);
    }
    fs::create_directory(root_ + "/folder");
    EXPECT_THROW(read("folder", 100), IdentityError);
}

TEST_F(NoFollowReadsTest, FailsWhenThePathNoLongerNamesTheFileRead) {
    fs::create_directory(root_ + "/a");
    fs::create_directory(root_ + "/b");
    write("a/f", "one");
    write("b/f", "two");
    // Read a/f while the caller's URL names b/f: the identity check afterwards refuses it.
    const FileURL other = url("b/f");
    EXPECT_THROW(FileIdentity::withParent(url("a/f"),
                                          [&](int parent, const std::string& name) {
                                              return noFollowBoundedRead(parent, name, 100, other);
                                          }),
                 IdentityError);
    // And an error of that last identity read passes through as it is.
    const FileURL invalid("/x/../y");
    try {
        FileIdentity::withParent(url("a/f"), [&](int parent, const std::string& name) {
            return noFollowBoundedRead(parent, name, 100, invalid);
        });
        FAIL();
    } catch (const IdentityError& error) {
        EXPECT_EQ(error.code(), IdentityError::Code::invalidPath);
    }
}

TEST_F(NoFollowReadsTest, CancellationLeavesNothingOpen) {
    fs::create_directory(root_ + "/d");
    write("d/x", "data");
    std::stop_source stopSource;
    stopSource.request_stop();
    const size_t before = openDescriptors();
    EXPECT_THROW(list("d", stopSource.get_token()), CancellationError);
    EXPECT_THROW(read("d/x", 100, stopSource.get_token()), CancellationError);
    EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
}  // namespace sorvel
