#include "platform/CodeIdentity.h"

#include "CodeSigningFixture.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace sorvel {
namespace {

using testing::executableBundle;
using testing::TeamSigner;
using testing::writeBundleFile;

class Folder {
public:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "code-identity-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }
    void symlink(const std::string& target, const std::string& relative) const {
        if (::symlink(target.c_str(), (*this / relative).c_str()) != 0) throw std::runtime_error("symlink failed");
    }

private:
    std::string path_;
};

CodeIdentity::Digest sha256Of(const std::string& bytes) {
    CodeIdentity::Digest digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

TEST(CodeIdentity, ReadsTheMainExecutablesDigestOwnerAndMode) {
    Folder root;
    const std::string app = executableBundle(root / "Tool.app", "com.example.tool", "tool", "binary bytes");
    ::chmod((app + "/Contents/MacOS/tool").c_str(), 0751);
    const auto identity = CodeIdentity::read(FileURL(app, true));
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->executableSHA256, sha256Of("binary bytes"));
    EXPECT_EQ(identity->owner, ::getuid());
    EXPECT_EQ(identity->mode, S_IFREG | 0751);
    EXPECT_FALSE(identity->teamIdentifier);
    EXPECT_EQ(CodeIdentity::executableURL(FileURL(app, true)), FileURL(app + "/Contents/MacOS/tool"));
    // A plain executable is its own code.
    EXPECT_EQ(CodeIdentity::read(FileURL(app + "/Contents/MacOS/tool"))->executableSHA256, sha256Of("binary bytes"));
}

TEST(CodeIdentity, NothingWithoutAnExecutableOrThroughALink) {
    Folder root;
    const std::string app = executableBundle(root / "Real.app", "com.example.real");
    std::filesystem::create_directories(root / "NoExecutable.app/Contents");
    writeBundleFile(root / "NoExecutable.app/Contents/Info.plist",
                    PropertyListValue(PropertyListValue::Dictionary{{"CFBundleIdentifier", "x.y.z"}})
                        .serialized(PropertyListValue::Format::xml));
    root.symlink(app, "Linked.app");
    executableBundle(root / "LinkedExecutable.app", "com.example.linked");
    std::filesystem::remove(root / "LinkedExecutable.app/Contents/MacOS/main");
    root.symlink(app + "/Contents/MacOS/main", "LinkedExecutable.app/Contents/MacOS/main");
    executableBundle(root / "Escaping.app", "com.example.escape", "../../../Real.app/Contents/MacOS/main");
    for (const char* name : {"NoExecutable.app", "Linked.app", "LinkedExecutable.app", "Escaping.app", "Missing.app"}) {
        EXPECT_FALSE(CodeIdentity::read(FileURL(root / name, true))) << name;
        EXPECT_FALSE(CodeIdentity::executableURL(FileURL(root / name, true))) << name;
    }
    // An ancestor that is a link is not followed either.
    root.symlink(root.path(), "Through");
    EXPECT_FALSE(CodeIdentity::read(FileURL(root / "Through/Real.app", true)));
}

TEST(CodeIdentity, TeamOnlyFromAStatementATrustedKeySignedForThisExecutable) {
    Folder root;
    const TeamSigner vendor("VENDOR1234");
    const TeamSigner stranger("STRANGER99");
    struct Case {
        std::string name;
        std::function<void(const std::string& bundle)> prepare;
        CodeIdentity::TrustedTeams trusted;
        std::optional<std::string> team;
    };
    const std::vector<Case> cases = {
        {"signed and trusted", [&](const std::string& b) { vendor.signBundle(b); }, vendor.trust(), "VENDOR1234"},
        {"nobody trusted", [&](const std::string& b) { vendor.signBundle(b); }, {}, std::nullopt},
        {"another team's key trusted", [&](const std::string& b) { vendor.signBundle(b); }, stranger.trust(),
         std::nullopt},
        {"claims a team whose key did not sign", [&](const std::string& b) { stranger.signBundle(b, "VENDOR1234"); },
         vendor.trust(), std::nullopt},
        {"executable changed after signing",
         [&](const std::string& b) {
             vendor.signBundle(b);
             writeBundleFile(b + "/Contents/MacOS/main", "patched");
         },
         vendor.trust(), std::nullopt},
        {"no statement", [](const std::string&) {}, vendor.trust(), std::nullopt},
        {"statement is a link",
         [&](const std::string& b) {
             vendor.signBundle(b);
             const std::string statement = b + "/" + std::string(CodeIdentity::teamStatementPath);
             std::filesystem::rename(statement, b + "/statement.plist");
             ::symlink((b + "/statement.plist").c_str(), statement.c_str());
         },
         vendor.trust(), std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string bundle = executableBundle(root / ("App" + std::to_string(++n) + ".app"), "com.example.app");
        c.prepare(bundle);
        const auto identity = CodeIdentity::read(FileURL(bundle, true), c.trusted);
        ASSERT_TRUE(identity) << c.name;
        EXPECT_EQ(identity->teamIdentifier, c.team) << c.name;
    }
}

}  // namespace
}  // namespace sorvel
