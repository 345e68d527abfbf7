#include "platform/UserDefaults.h"

#include "platform/SorvelError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <atomic>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sorvel {
namespace {

namespace fs = std::filesystem;

class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("defaults-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        folder = FileURL((root / "Library" / "Preferences").string(), true);
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path plistPath(const std::string& domain) const { return fs::path(folder.path) / (domain + ".plist"); }
    void writeRaw(const std::string& domain, const std::string& bytes) const {
        fs::create_directories(folder.path);
        std::ofstream out(plistPath(domain), std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    fs::path root;
    FileURL folder;
};

TEST_F(UserDefaultsTest, MissingFileReadsEmptyAndFirstWriteCreatesPrivateFile) {
    UserDefaults defaults("local.sorvel.app", folder);
    EXPECT_FALSE(defaults.object("anything"));
    EXPECT_TRUE(defaults.dictionaryRepresentation().empty());
    EXPECT_FALSE(defaults.persistentDomain("local.sorvel.app"));

    defaults.set("count", 3);
    struct stat st {};
    ASSERT_EQ(::stat(plistPath("local.sorvel.app").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path), fs::directory_iterator()), 1);
}

TEST_F(UserDefaultsTest, ValuesSurviveANewInstance) {
    {
        UserDefaults defaults("local.sorvel.app", folder);
        defaults.set("flag", true);
        defaults.set("name", "Sorvel");
        defaults.set("ratio", 0.75);
        defaults.set("exclusions", PropertyListValue::Array{"/Volumes/Backup", "/tmp/x\xff"});
        defaults.set("gone", 1);
        defaults.removeObject("gone");
    }
    UserDefaults again("local.sorvel.app", folder);
    EXPECT_TRUE(again.boolForKey("flag"));
    EXPECT_EQ(again.stringForKey("name"), "Sorvel");
    EXPECT_DOUBLE_EQ(again.doubleForKey("ratio"), 0.75);
    EXPECT_EQ(again.stringArrayForKey("exclusions"), (std::vector<std::string>{"/Volumes/Backup", "/tmp/x\xff"}));
    EXPECT_FALSE(again.object("gone"));
}

TEST_F(UserDefaultsTest, ReadsBinaryPropertyListWrittenByLibplist) {
    PropertyListValue::Dictionary stored{{"FileKinds.colorOverride.Log file", 0xFF8000},
                                         {"exclusions", PropertyListValue::Array{"/a", "/b"}}};
    writeRaw("local.quenlow.app", PropertyListValue(stored).serialized(PropertyListValue::Format::binary));
    UserDefaults legacy("local.quenlow.app", folder);
    EXPECT_EQ(legacy.integerForKey("FileKinds.colorOverride.Log file"), 0xFF8000);
    EXPECT_EQ(legacy.dictionaryRepresentation(), stored);

    UserDefaults current("local.sorvel.app", folder);
    EXPECT_EQ(current.persistentDomain("local.quenlow.app"), stored);
    EXPECT_FALSE(current.persistentDomain("no.such.domain"));
    EXPECT_FALSE(current.persistentDomain("../escape"));
}

TEST_F(UserDefaultsTest, CorruptFileReadsEmptyAndIsReplacedOnWrite) {
    for (const std::string& junk : {std::string("not a plist at all"), std::string("bplist00\x00\x01\x02", 11),
                                    std::string("<?xml version=\"1.0\"?><plist><dict><key>a")}) {
        writeRaw("local.sorvel.app", junk);
        UserDefaults defaults("local.sorvel.app", folder);
        EXPECT_TRUE(defaults.dictionaryRepresentation().empty());
        EXPECT_FALSE(defaults.persistentDomain("local.sorvel.app"));
        defaults.set("k", "v");
        UserDefaults again("local.sorvel.app", folder);
        EXPECT_EQ(again.stringForKey("k"), "v");
    }
}

TEST_F(UserDefaultsTest, RootThatIsNotADictionaryReadsEmpty) {
    writeRaw("local.sorvel.app",
             PropertyListValue(PropertyListValue::Array{1, 2}).serialized(PropertyListValue::Format::xml));
    UserDefaults defaults("local.sorvel.app", folder);
    EXPECT_TRUE(defaults.dictionaryRepresentation().empty());
}

TEST_F(UserDefaultsTest, SeesChangesWrittenByAnotherWriter) {
    UserDefaults mine("local.sorvel.app", folder);
    mine.set("a", 1);
    EXPECT_EQ(mine.integerForKey("a"), 1);
    UserDefaults other("local.sorvel.app", folder);  // stands in for another process
    other.set("a", 2);
    other.set("b", "new");
    EXPECT_EQ(mine.integerForKey("a"), 2);
    // A write merges onto what the other writer left.
    mine.set("c", true);
    UserDefaults fresh("local.sorvel.app", folder);
    EXPECT_EQ(fresh.stringForKey("b"), "new");
    EXPECT_TRUE(fresh.boolForKey("c"));
}

TEST_F(UserDefaultsTest, SetValuesStoresAllAndNotifiesEach) {
    UserDefaults defaults("local.sorvel.app", folder);
    defaults.set("kept", 1);
    std::vector<std::string> heard;
    auto subscription = defaults.observe([&](const std::string& key) { heard.push_back(key); });
    defaults.setValues({{"b", 2}, {"a", "x"}});
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "b"}));
    UserDefaults again("local.sorvel.app", folder);
    EXPECT_EQ(again.persistentDomain("local.sorvel.app"),
              (UserDefaults::Dictionary{{"kept", 1}, {"b", 2}, {"a", "x"}}));
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAreTheFallback) {
    UserDefaults defaults("local.sorvel.app", folder);
    defaults.registerDefaults({{"limit", 20}, {"mode", "logical"}});
    defaults.set("mode", "physical");
    EXPECT_EQ(defaults.integerForKey("limit"), 20);
    EXPECT_EQ(defaults.stringForKey("mode"), "physical");
    auto all = defaults.dictionaryRepresentation();
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(*all.at("mode").stringValue(), "physical");
    // Registered values are not written to the file.
    EXPECT_EQ(defaults.persistentDomain("local.sorvel.app"), (UserDefaults::Dictionary{{"mode", "physical"}}));
    defaults.removeObject("mode");
    EXPECT_EQ(defaults.stringForKey("mode"), "logical");
}

TEST_F(UserDefaultsTest, TypedReadsConvertLikeFoundation) {
    UserDefaults defaults("local.sorvel.app", folder);
    defaults.set("int", 42);
    defaults.set("real", -2.9);
    defaults.set("yes", "YES");
    defaults.set("no", "no");
    defaults.set("numtext", " -17 apples");
    defaults.set("realtext", "2.5");
    defaults.set("bool", true);
    defaults.set("mixed", PropertyListValue::Array{"a", 1});
    defaults.set("data", PropertyListValue::Data{1});

    EXPECT_TRUE(defaults.boolForKey("int"));
    EXPECT_TRUE(defaults.boolForKey("yes"));
    EXPECT_FALSE(defaults.boolForKey("no"));
    EXPECT_FALSE(defaults.boolForKey("missing"));
    EXPECT_EQ(defaults.integerForKey("real"), -2);
    EXPECT_EQ(defaults.integerForKey("numtext"), -17);
    EXPECT_EQ(defaults.integerForKey("bool"), 1);
    EXPECT_EQ(defaults.integerForKey("data"), 0);
    EXPECT_DOUBLE_EQ(defaults.doubleForKey("realtext"), 2.5);
    EXPECT_DOUBLE_EQ(defaults.doubleForKey("int"), 42.0);
    EXPECT_EQ(defaults.stringForKey("int"), "42");
    EXPECT_FALSE(defaults.stringForKey("data"));
    EXPECT_FALSE(defaults.stringArrayForKey("mixed"));
    EXPECT_FALSE(defaults.stringArrayForKey("yes"));
}

TEST_F(UserDefaultsTest, ObserversHearEverySetAndRemoveUntilCancelled) {
    UserDefaults defaults("local.sorvel.app", folder);
    std::vector<std::string> heard;
    {
        auto subscription = defaults.observe([&](const std::string& key) {
            heard.push_back(key);
            // Reading from inside the callback must not deadlock.
            (void)defaults.object(key);
        });
        defaults.set("a", 1);
        defaults.set("a", 1);
        defaults.removeObject("a");
        defaults.removeObject("never-set");
        defaults.registerDefaults({{"r", 1}});
        defaults.registerDefaults({{"r", 1}});
    }
    defaults.set("after", 1);
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "a", "a", "never-set", "r"}));
}

TEST_F(UserDefaultsTest, SubscriptionMayOutliveTheStore) {
    UserDefaults::Subscription subscription;
    {
        UserDefaults defaults("local.sorvel.app", folder);
        subscription = defaults.observe([](const std::string&) {});
    }
    subscription.cancel();
    SUCCEED();
}

TEST_F(UserDefaultsTest, RejectsDomainNamesThatLeaveTheFolder) {
    for (const char* bad : {"", ".", "..", "a/b", "../x"}) EXPECT_THROW(UserDefaults(bad, folder), SorvelError) << bad;
}

TEST_F(UserDefaultsTest, UnwritableFolderKeepsValuesInMemory) {
    // The store runs in a child as nobody (when we are root) that owns a folder it may not write to.
    constexpr uid_t nobody = 65534;
    const bool asRoot = ::geteuid() == 0;
    fs::create_directories(folder.path);
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(fs::path(folder.path).parent_path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(folder.path, fs::perms::owner_read | fs::perms::owner_exec);
    if (asRoot) {
        ASSERT_EQ(::chown(folder.path.c_str(), nobody, nobody), 0);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (asRoot && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(3);
        if (::geteuid() == 0) ::_exit(4);  // permissions would not bind: fail loudly
        UserDefaults defaults("local.sorvel.app", folder);
        defaults.set("k", 5);
        if (defaults.integerForKey("k") != 5) ::_exit(10);
        if (defaults.synchronize()) ::_exit(11);
        if (::chmod(folder.path.c_str(), 0700) != 0) ::_exit(12);
        if (!defaults.synchronize()) ::_exit(13);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    UserDefaults again("local.sorvel.app", folder);
    EXPECT_EQ(again.integerForKey("k"), 5);
}

// The file is written outside the store's lock: values set while another thread's write is under way, with readers
// between, are neither lost from the store nor from the file.
TEST_F(UserDefaultsTest, ConcurrentWritersAndReadersLoseNothingWithinOneStore) {
    UserDefaults defaults("local.sorvel.app", folder);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                const std::string key = "k" + std::to_string(t) + "-" + std::to_string(i);
                defaults.set(key, i);
                EXPECT_EQ(defaults.integerForKey(key), i);
                if (t == 0) defaults.removeObject("k0-" + std::to_string(i));
            }
        });
    std::atomic<bool> writing = true;
    std::thread reader([&] {
        while (writing) (void)defaults.dictionaryRepresentation();
    });
    for (auto& thread : threads) thread.join();
    writing = false;
    reader.join();
    EXPECT_EQ(defaults.dictionaryRepresentation().size(), 30u);
    UserDefaults again("local.sorvel.app", folder);
    EXPECT_EQ(again.dictionaryRepresentation().size(), 30u);
    EXPECT_EQ(again.integerForKey("k3-9"), 9);
}

TEST(UserDefaultsStandard, UsesTheHomePreferencesFolder) {
    auto& standard = UserDefaults::standard();
    EXPECT_EQ(standard.domain(), "local.sorvel.app");
    EXPECT_EQ(standard.fileURL().lastPathComponent(), "local.sorvel.app.plist");
    EXPECT_EQ(standard.preferencesFolder().lastPathComponent(), "Preferences");
}

}  // namespace
}  // namespace sorvel
