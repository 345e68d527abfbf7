#include "platform/AtomicFile.h"
#include "platform/FileContents.h"
#include "platform/FileError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sorvel {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "atomic-file-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        previousUmask = ::umask(022);
    }
    void TearDown() override {
        ::umask(previousUmask);
        fs::remove_all(root);
    }

    static std::string contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> names() const {
        std::vector<std::string> result;
        for (const auto& entry : fs::directory_iterator(root)) result.push_back(entry.path().filename().string());
        std::sort(result.begin(), result.end());
        return result;
    }

    // Runs `body` in a child process that cannot write to `folder` (as nobody when we are root);
    // the child's exit code.
    int exitCodeAsUnprivilegedUser(const fs::path& folder, const std::function<int()>& body) {
        const bool root_ = ::geteuid() == 0;
        fs::permissions(root, fs::perms::owner_all | fs::perms::others_exec | fs::perms::group_exec);
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
        if (root_ && ::chown(folder.c_str(), nobody, nobody) != 0) return -1;
        const pid_t child = ::fork();
        if (child == 0) {
            if (root_ && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(3);
            if (::geteuid() == 0) ::_exit(4);
            ::_exit(body());
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        fs::permissions(folder, fs::perms::owner_all);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static constexpr uid_t nobody = 65534;
    fs::path root;
    mode_t previousUmask = 022;
};

TEST_F(AtomicFileTest, WritesAndReplacesWithTheGivenMode) {
    const FileURL file((root / "history.json").string());
    writeFileAtomically(file, "first", 0600);
    EXPECT_EQ(contents(file.path), "first");
    struct stat status {};
    ASSERT_EQ(::stat(file.path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    writeFileAtomically(file, std::string(1 << 20, 'x'), 0600);
    EXPECT_EQ(contents(file.path), std::string(1 << 20, 'x'));
    writeFileAtomically(file, "", 0644);
    EXPECT_EQ(contents(file.path), "");
    ASSERT_EQ(::stat(file.path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    EXPECT_EQ(names(), std::vector<std::string>{"history.json"});  // nothing left beside it
}

TEST_F(AtomicFileTest, ReplacesOnlyARegularFile) {
    // What stands at the target and is not a regular file stays as it was: a link (neither replaced nor
    // written through), a named pipe, a device, a folder.
    const fs::path outside = root / "outside.txt";
    std::ofstream(outside) << "keep";
    fs::create_symlink(outside, root / "link");
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
    fs::create_directory(root / "folder");
    std::vector<std::string> targets = {"link", "fifo", "folder"};
    if (::geteuid() == 0) {
        ASSERT_EQ(::mknod((root / "device").c_str(), S_IFCHR | 0666, ::makedev(1, 7)), 0);  // as /dev/full
        targets.push_back("device");
    }
    for (const std::string& name : targets) {
        struct stat before {};
        ASSERT_EQ(::lstat((root / name).c_str(), &before), 0);
        EXPECT_THROW(writeFileAtomically(FileURL((root / name).string()), "new", 0600), FileError) << name;
        struct stat after {};
        ASSERT_EQ(::lstat((root / name).c_str(), &after), 0) << name;
        EXPECT_EQ(after.st_ino, before.st_ino) << name;
        EXPECT_EQ(after.st_mode, before.st_mode) << name;
    }
    EXPECT_EQ(contents(outside), "keep");
    targets.push_back("outside.txt");
    std::sort(targets.begin(), targets.end());
    EXPECT_EQ(names(), targets);  // no temporary file left beside them
}

TEST_F(AtomicFileTest, FailuresAreFileErrorsAndLeaveTheOldFile) {
    try {
        writeFileAtomically(FileURL((root / "missing" / "history.json").string()), "x", 0600);
        ADD_FAILURE();
    } catch (const FileError& error) {
        EXPECT_EQ(error.systemError(), ENOENT);
        EXPECT_EQ(std::string(error.what()),
                  "The file \u201Chistory.json\u201D couldn\u2019t be saved in the folder \u201Cmissing\u201D: "
                  "No such file or directory.");
    }
    // A folder in the target's place cannot be replaced by a file.
    fs::create_directory(root / "taken");
    std::ofstream(root / "taken" / "inside") << "x";
    EXPECT_THROW(writeFileAtomically(FileURL((root / "taken").string()), "x", 0600), FileError);
    EXPECT_TRUE(fs::is_directory(root / "taken"));
    EXPECT_EQ(names(), (std::vector<std::string>{"taken"}));

    // A folder the writer may read but not change: the old file stays. Run as an unprivileged user,
    // since permissions do not bind root.
    const fs::path locked = root / "locked";
    fs::create_directory(locked);
    const FileURL file((locked / "history.json").string());
    writeFileAtomically(file, "old", 0644);
    EXPECT_EQ(exitCodeAsUnprivilegedUser(locked,
                                         [&] {
                                             try {
                                                 writeFileAtomically(file, "new", 0600);
                                             } catch (const FileError& error) {
                                                 return error.code() == FileError::Code::fileWriteNoPermission ? 0 : 2;
                                             }
                                             return 1;
                                         }),
              0);
    EXPECT_EQ(contents(file.path), "old");
    EXPECT_EQ(fs::directory_iterator(locked)->path().filename(), "history.json");
}

TEST_F(AtomicFileTest, CreateDirectoriesMakesMissingParents) {
    const FileURL deep((root / "Library" / "Application Support" / "Sorvel").string(), true);
    createDirectories(deep);
    EXPECT_TRUE(fs::is_directory(deep.path));
    createDirectories(deep);  // existing: no failure
    createDirectories(FileURL(deep.path + "/", true));

    std::ofstream(root / "plain") << "x";
    try {
        createDirectories(FileURL((root / "plain" / "below").string(), true));
        ADD_FAILURE();
    } catch (const FileError& error) {
        EXPECT_EQ(error.systemError(), ENOTDIR);
        EXPECT_NE(std::string(error.what()).find("\u201Cplain\u201D couldn\u2019t be created"), std::string::npos);
    }
}

TEST_F(AtomicFileTest, ReadIfPresent) {
    EXPECT_FALSE(FileContents::readIfPresent(FileURL((root / "absent").string())));
    std::ofstream(root / "plain") << "bytes";
    EXPECT_FALSE(FileContents::readIfPresent(FileURL((root / "plain" / "below").string())));
    EXPECT_EQ(FileContents::readIfPresent(FileURL((root / "plain").string())), "bytes");

    fs::create_symlink(root / "plain", root / "link");
    EXPECT_THROW(FileContents::readIfPresent(FileURL((root / "link").string())), FileError);
    EXPECT_THROW(FileContents::readIfPresent(FileURL(root.string())), FileError);
    try {
        FileContents::readIfPresent(FileURL((root / "plain").string()), 4);
        ADD_FAILURE();
    } catch (const FileError& error) {
        EXPECT_EQ(error.code(), FileError::Code::fileReadTooLarge);
    }
    EXPECT_EQ(FileContents::readIfPresent(FileURL((root / "plain").string()), 5), "bytes");
}

TEST(FileError, CorruptFileHasFoundationsText) {
    const FileError error = FileError::readCorruptFile();
    EXPECT_EQ(error.code(), FileError::Code::fileReadCorruptFile);
    EXPECT_STREQ(error.what(), "The file couldn\u2019t be opened because it isn\u2019t in the correct format.");
}

}  // namespace
}  // namespace sorvel
