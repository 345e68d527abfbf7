/*
 * Runs the updater from feed to installed files against a local HTTPS server, next to smaller
 * checks of the configuration rules and version order. In UpdaterHarness, serve publishes a signed
 * archive made by gzipTar together with its feed and starts the updater, and checkAndInstall then
 * drives one check until it settles. Results are read from the disk, the updater's observable
 * values and the harness's own records of relaunches, ended cycles and offers. The updater exists
 * only after serve or start, so a harness test calls one of them first.
 */
#include "SorvelApp/Session/Logic/tests/ScanSessionTestSupport.h"
#include "SorvelApp/Telemetry/tests/LoopbackHttpsServer.h"
#include "SorvelApp/Updates/SorvelUpdateConfiguration.h"
#include "SorvelApp/Updates/SorvelUpdater.h"
#include "SorvelApp/Updates/UpdateSignature.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "platform/MainThreadExecutor.h"
#include "platform/UserDefaults.h"
#include "platform/tests/ScratchFolder.h"

#include <QtCore/QByteArray>

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <filesystem>
#include <memory>

namespace sorvel {
namespace {

namespace fs = std::filesystem;
using telemetry_testing::LoopbackHttpsServer;
using telemetry_testing::TestCertificates;
using Info = PropertyListValue::Dictionary;

// Canonical base64 of 32 bytes: 44 characters, the last one padding. Most bad keys below are made
// by altering this text.
constexpr const char* goodKey = "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";

TEST(SorvelUpdateConfiguration, FeedAndKeyRules) {
    const auto make = [](const char* feed, const char* key) {
        return SorvelUpdateConfiguration::make(Info{{"SorvelUpdateFeedURL", feed}, {"SorvelUpdatePublicKey", key}});
    };
    // Port, path and query are all allowed, and the address comes back exactly as written.
    EXPECT_EQ(make("https://updates.example:8443/feed/x.json?channel=1", goodKey),
              (SorvelUpdateConfiguration{"https://updates.example:8443/feed/x.json?channel=1", goodKey}));
    // Each address breaks one rule: a scheme in capitals, a user name, a user name with password,
    // an empty fragment, a trailing space, a trailing newline, plain http, a missing host, and no
    // text at all.
    for (const char* feed :
         {"HTTPS://updates.example/f", "https://me@updates.example/f", "https://me:pw@updates.example/f",
          "https://updates.example/f#", "https://updates.example/f ", "https://updates.example/f\n",
          "http://updates.example/f", "https:///f", ""}) {
        EXPECT_EQ(make(feed, goodKey), std::nullopt) << feed;
    }
    const std::string key = goodKey;
    // The first three would still give the right 32 bytes to a lenient decoder: one lacks its
    // padding, one has a line break inside, and one uses the URL alphabet's underscore for the
    // slash. The last two are well formed but have the wrong length.
    for (const std::string& badKey : {key.substr(0, 43), key.substr(0, 20) + "\n" + key.substr(20),
                                      std::string("11qYAYKxCrfVS_7TyWQHOg7hcvPapiMlrwIaaPcHURo="),
                                      std::string("11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHUQ=="),  // 31 bytes
                                      std::string("11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURoA")}) {  // 33 bytes
        EXPECT_EQ(make("https://updates.example/f", badKey.c_str()), std::nullopt) << badKey;
    }
    EXPECT_EQ(SorvelUpdateConfiguration::make(Info{}), std::nullopt);
}

TEST(SorvelUpdater, VersionsCompareByNumber) {
    // Compared as text, "1.10" would sort before "1.9"; compared by number, 10 is greater than 9.
    EXPECT_TRUE(SorvelUpdater::isNewer("1.10", "1.9"));
    EXPECT_TRUE(SorvelUpdater::isNewer("2", "1.9.9"));
    // Missing parts count as zero, so 1.0.0 and 1.0 are equal and neither is newer.
    EXPECT_FALSE(SorvelUpdater::isNewer("1.0.0", "1.0"));
    EXPECT_FALSE(SorvelUpdater::isNewer("0.9", "1.0"));
}

// An Ed25519 key made for the test; signs and gives its public half as base64.
struct SigningKey {
    SigningKey() : key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free) {}

    // The size goes in as the room in the buffer and comes back as the bytes written, which is
    // what gets encoded.
    std::string publicBase64() const {
        unsigned char raw[32];
        std::size_t size = sizeof raw;
        EVP_PKEY_get_raw_public_key(key.get(), raw, &size);
        return QByteArray(reinterpret_cast<const char*>(raw), static_cast<qsizetype>(size)).toBase64().toStdString();
    }
    // Signs the whole text in one call with a null digest, mirroring how UpdateSignature::verify
    // checks it.
    std::string sign(const std::string& bytes) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get());
        unsigned char signature[64];
        std::size_t size = sizeof signature;
        EVP_DigestSign(context.get(), signature, &size, reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size());
        return QByteArray(reinterpret_cast<const char*>(signature), static_cast<qsizetype>(size))
            .toBase64()
            .toStdString();
    }

    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key;
};

// One archive member. hardLink is looked at first, then linkTarget; with neither set it is a
// regular file holding contents. Use the three helpers below, which keep these fields consistent.
struct Entry {
    std::string name;
    std::string contents;
    std::string linkTarget;  // a symbolic link when set
    bool hardLink = false;
};

Entry file(std::string name, std::string contents) { return {std::move(name), std::move(contents), {}, false}; }
Entry symlink(std::string name, std::string target) { return {std::move(name), {}, std::move(target), false}; }
Entry hardlink(std::string name, std::string target) { return {std::move(name), {}, std::move(target), true}; }

// Packs the entries in the given order and returns the compressed bytes. Names and link targets
// are passed on as they are, which lets the tests build archives with hostile paths.
std::string gzipTar(const std::vector<Entry>& entries) {
    // The writer cannot grow this buffer, so a packed test archive has to fit in 1 MiB.
    std::vector<char> buffer(1 << 20);
    std::size_t used = 0;
    std::unique_ptr<archive, decltype(&archive_write_free)> writer(archive_write_new(), &archive_write_free);
    archive_write_set_format_pax_restricted(writer.get());
    archive_write_add_filter_gzip(writer.get());
    archive_write_open_memory(writer.get(), buffer.data(), buffer.size(), &used);
    for (const auto& e : entries) {
        std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(), &archive_entry_free);
        archive_entry_set_pathname(entry.get(), e.name.c_str());
        if (e.hardLink) {
            // A hard link carries no data of its own, only the name of another member.
            archive_entry_set_hardlink(entry.get(), e.linkTarget.c_str());
        } else if (!e.linkTarget.empty()) {
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), e.linkTarget.c_str());
            archive_entry_set_perm(entry.get(), 0777);
        } else {
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_perm(entry.get(), 0755);
            // The header is written before the data and announces its length, so the size has to
            // be set first.
            archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.contents.size()));
        }
        archive_write_header(writer.get(), entry.get());
        if (!e.contents.empty()) archive_write_data(writer.get(), e.contents.data(), e.contents.size());
    }
    // Closing writes out the end of the tar and gzip streams, so the byte count is complete only
    // after this.
    archive_write_close(writer.get());
    return std::string(buffer.data(), used);
}

// A symbolic link's target is relative to the link's own folder, so bin/Sorvel names plain
// "SorvelApp"; a hard link's target is a member name counted from the archive's root, so it is
// spelled "share/notice.txt".
const std::vector<Entry> goodRelease{file("bin/SorvelApp", "new program"), file("share/notice.txt", "notice"),
                                     symlink("bin/Sorvel", "SorvelApp"),
                                     hardlink("share/same.txt", "share/notice.txt")};

// Owns everything one updater needs: a scratch installation, preferences, lock, executor, server
// and signing key. The lambdas handed out in start capture this object, so it must stay where it
// was built.
struct UpdaterHarness {
    UpdaterHarness()
        : defaults("local.sorvel.test", scratch.url("Preferences", true)),
          cleanup(session_testing::makeTestCleanup(lock, executor)) {
        // The old program's text is what later tells a replaced installation from an untouched
        // one.
        fs::create_directories(installation() + "/bin");
        testing::writeFile(installation() + "/bin/SorvelApp", "old program");
    }

    std::string installation() const { return scratch.path() + "/opt/Sorvel"; }

    void start(const std::string& feed) {
        SorvelUpdater::Options options;
        // The public half of the harness key is given as the build's key, so only archives signed
        // by that key can verify.
        options.configuration = [this, feed] { return SorvelUpdateConfiguration{feed, key.publicBase64()}; };
        options.installationFolder = installation();
        // Lower than the 1.1 that serve announces, so the feed counts as an update.
        options.currentVersion = "1.0";
        // The server's certificate comes from a test authority, which the transport would not
        // otherwise know.
        options.transport.additionalCertificateAuthorities = {certificates.authority};
        // Records the folder in place of launching a program from within the test.
        options.relaunch = [this](const std::string& folder) { relaunched.push_back(folder); };
        options.automaticCheckInterval = automaticCheckInterval;
        updater = std::make_unique<SorvelUpdater>(defaults, options);
        QObject::connect(updater.get(), &SorvelUpdater::cycleEnded, [this] { ++cycles; });
        // The value also changes when an offer is withdrawn; counting only changes that carry an
        // update keeps offers equal to the number of times one was made.
        offerObservation = updater->available.observeChanges([this](const auto& update) {
            if (update) ++offers;
        });
        // Both observers are attached before the start, so nothing that happens from here on goes
        // uncounted.
        updater->start(*cleanup, executor);
    }

    // Serves a feed for version 1.1 whose archive is `archive`, signed as given (the archive's own signature when
    // empty), at `archiveURL` (the server's when empty).
    void serve(const std::string& archive, std::string signature = {}, std::string archiveURL = {}) {
        server.responseBodies["/archive.tar.gz"] = archive;
        // The signature covers the compressed archive, byte for byte as the server sends it.
        if (signature.empty()) signature = key.sign(archive);
        if (archiveURL.empty()) archiveURL = server.url("/archive.tar.gz");
        server.responseBodies["/feed.json"] =
            nlohmann::json{{"version", "1.1"}, {"url", archiveURL}, {"signature", signature}}.dump();
        start(server.url("/feed.json"));
    }

    // Checks, approves what was found and waits for the cycle to end.
    bool checkAndInstall() {
        // Read before the check starts, so that a cycle ending at any point after it is noticed.
        const int before = cycles;
        updater->checkForUpdates();
        // A check can also end without an offer, as when the feed is refused; waiting only for an
        // offer would then run into the timeout.
        if (!test::waitUntil([&] { return updater->available.get().has_value() || cycles > before; }, 30'000)) {
            return false;
        }
        updater->installUpdate();
        // An install that has to wait for the lock does not end its cycle, so holding counts as
        // settled too. True therefore means only that things came to rest: callers look at
        // lastError and installed() to learn how.
        return test::waitUntil([&] { return cycles > before || updater->installation()->holding(); }, 30'000);
    }

    std::string installed() const { return session_testing::readFile(installation() + "/bin/SorvelApp"); }
    // Nothing but the installation is left beside it: no staging folder.
    std::vector<std::string> besideInstallation() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(scratch.path() + "/opt"))
            names.push_back(entry.path().filename());
        return names;
    }

    // Members are built in the order declared, and some depend on earlier ones: defaults needs
    // scratch, cleanup needs lock and executor, and the server needs the certificates.
    testing::ScratchFolder scratch;
    UserDefaults defaults;
    OperationLock lock{[](std::string_view) {}};
    QueuedExecutor executor;
    std::unique_ptr<CleanupCoordinator> cleanup;
    TestCertificates certificates = TestCertificates::make();
    LoopbackHttpsServer server{certificates};
    SigningKey key;
    std::unique_ptr<SorvelUpdater> updater;
    // A day by default, which keeps automatic checks out of a test's way. start copies the value,
    // so a test that wants another must set it before serve.
    std::chrono::milliseconds automaticCheckInterval{24 * 60 * 60 * 1000};
    std::vector<std::string> relaunched;
    int cycles = 0;
    int offers = 0;
    // Declared after the updater, so it is destroyed before the value it observes.
    Subscription offerObservation;
};

TEST(SorvelUpdater, ASignedArchiveInstallsAndReplacesTheInstallationAtOnce) {
    UpdaterHarness h;
    h.serve(gzipTar(goodRelease));
    EXPECT_TRUE(h.updater->ready.get());
    ASSERT_TRUE(h.checkAndInstall());
    EXPECT_EQ(h.updater->lastError.get(), std::nullopt);
    EXPECT_EQ(h.installed(), "new program");
    // The link has to arrive with its relative target unchanged, not resolved to a path in a
    // staging folder.
    EXPECT_EQ(fs::read_symlink(h.installation() + "/bin/Sorvel"), "SorvelApp");
    EXPECT_EQ(session_testing::readFile(h.installation() + "/share/same.txt"), "notice");
    EXPECT_EQ(h.besideInstallation(), std::vector<std::string>{"Sorvel"});
    // Exactly one relaunch, from the folder that was replaced.
    EXPECT_EQ(h.relaunched, std::vector<std::string>{h.installation()});
    // The lock was held for the swap and is free again.
    EXPECT_FALSE(h.lock.busy());
    EXPECT_FALSE(h.updater->installation()->reserved());
    EXPECT_EQ(h.updater->status.get(), SorvelUpdater::statusRunning);
}

TEST(SorvelUpdater, UnverifiedOrEscapingArchivesAreRefusedWithNothingInstalled) {
    SigningKey otherKey;
    const std::string good = gzipTar(goodRelease);
    std::string tampered = good;
    // One flipped bit in the middle of the compressed data; its case pairs it with the signature
    // of the untouched archive.
    tampered[tampered.size() / 2] ^= 0x01;
    struct Case {
        const char* what;
        std::function<void(UpdaterHarness&)> serve;
    };
    const std::vector<Case> cases{
        {"another key's signature", [&](UpdaterHarness& h) { h.serve(good, otherKey.sign(good)); }},
        {"a tampered byte", [&](UpdaterHarness& h) { h.serve(tampered, h.key.sign(good)); }},
        {"an http address",
         [&](UpdaterHarness& h) {
             // The archive and signature are valid here and only the scheme of the address is
             // wrong.
             h.serve(good, {}, "http://127.0.0.1:" + std::to_string(h.server.port()) + "/archive.tar.gz");
         }},
        {"a ../ entry",
         [&](UpdaterHarness& h) {
             // From this case on, serve signs the archive with the harness key, so the refusal has
             // to come from the entries and not from the signature.
             h.serve(gzipTar({file("bin/SorvelApp", "x"), file("../evil", "x")}));
         }},
        {"an absolute entry", [&](UpdaterHarness& h) { h.serve(gzipTar({file("/tmp/sorvel-evil", "x")})); }},
        {"a link pointing outside",
         [&](UpdaterHarness& h) {
             // Counted from bin, the first ../ reaches the installation's root and the second
             // leaves it.
             h.serve(gzipTar({file("bin/SorvelApp", "x"), symlink("bin/escape", "../../outside")}));
         }},
        {"an absolute link", [&](UpdaterHarness& h) { h.serve(gzipTar({symlink("bin/escape", "/etc")})); }},
        {"a hard link outside",
         [&](UpdaterHarness& h) {
             // Hard link targets count from the root, so a single ../ is already outside.
             h.serve(gzipTar({file("bin/SorvelApp", "x"), hardlink("bin/h", "../x")}));
         }},
    };
    for (const auto& c : cases) {
        // A new harness for each case, so no file, error or relaunch carries over from the one
        // before.
        UpdaterHarness h;
        c.serve(h);
        // True here only says that the cycle ended; the lines below check that it ended in a
        // refusal.
        ASSERT_TRUE(h.checkAndInstall()) << c.what;
        EXPECT_TRUE(h.updater->lastError.get().has_value()) << c.what;
        EXPECT_EQ(h.installed(), "old program") << c.what;
        EXPECT_EQ(h.besideInstallation(), std::vector<std::string>{"Sorvel"}) << c.what;
        EXPECT_FALSE(fs::exists("/tmp/sorvel-evil")) << c.what;
        EXPECT_TRUE(h.relaunched.empty()) << c.what;
        EXPECT_FALSE(h.lock.busy()) << c.what;
    }
}

TEST(SorvelUpdater, AnInstallDuringAFileOperationWaitsAndHappensAfterIt) {
    UpdaterHarness h;
    h.serve(gzipTar(goodRelease));
    // Takes the operation lock the way a running file operation would, before the update is even
    // looked for.
    const auto operation = h.cleanup->beginExternalOperation("Moving files");
    ASSERT_TRUE(operation);
    // Succeeds through the holding branch, as the install cannot go ahead yet.
    ASSERT_TRUE(h.checkAndInstall());
    EXPECT_TRUE(h.updater->installation()->holding());
    EXPECT_EQ(h.updater->status.get(), SorvelUpdater::statusWaiting);
    // Running the queued work while the lock is taken must not install anything.
    h.executor.runPending();
    EXPECT_EQ(h.installed(), "old program");

    // Another operation takes the lock first: still waiting.
    h.cleanup->endExternalOperation(*operation);
    // Begun before the executor runs, so whatever the release queued finds the lock taken again.
    const auto second = h.cleanup->beginExternalOperation("Another");
    ASSERT_TRUE(second);
    h.executor.runPending();
    EXPECT_EQ(h.installed(), "old program");
    EXPECT_TRUE(h.updater->installation()->holding());

    // Free at last: the install runs on the next turn, holding the lock, and gives it back.
    h.cleanup->endExternalOperation(*second);
    // Giving up the lock does not install within the same call; that takes the executor's next
    // run.
    EXPECT_EQ(h.installed(), "old program");
    h.executor.runPending();
    EXPECT_EQ(h.installed(), "new program");
    EXPECT_EQ(h.relaunched.size(), 1u);
    EXPECT_FALSE(h.lock.busy());
    EXPECT_EQ(h.updater->status.get(), SorvelUpdater::statusRunning);
}

TEST(SorvelUpdater, ASkippedVersionIsOfferedAgainOnlyWhenTheUserChecks) {
    UpdaterHarness h;
    // Set before serve, since start copies it; a day's interval would never come round within the
    // test.
    h.automaticCheckInterval = std::chrono::milliseconds(1);
    h.serve(gzipTar(goodRelease));
    const auto checkByHand = [&] {
        // Waits for the count to grow, so an offer made earlier cannot be mistaken for a new one.
        const int before = h.offers;
        h.updater->checkForUpdates();
        return test::waitUntil([&] { return h.offers > before; }, 30'000);
    };
    // Two automatic checks end without asking.
    const auto automaticChecksAsk = [&] {
        const int offers = h.offers, cycles = h.cycles;
        h.updater->setAutomaticChecks(true);
        // Stops at the first offer, or after two ended cycles without one.
        const bool ended = test::waitUntil([&] { return h.offers > offers || h.cycles >= cycles + 2; }, 30'000);
        h.updater->setAutomaticChecks(false);
        // With automatic checks off again, this waits until a check is allowed, so the next step
        // does not collide with one still running.
        test::waitUntil([&] { return h.updater->canCheck.get(); }, 30'000);
        // Keeps a timeout apart from a quiet result, which would otherwise both return false.
        EXPECT_TRUE(ended);
        return h.offers > offers;
    };

    ASSERT_TRUE(checkByHand());
    h.updater->skipVersion();
    EXPECT_EQ(h.defaults.stringForKey(SorvelUpdater::skippedVersionKey), "1.1");
    EXPECT_EQ(h.updater->available.get(), std::nullopt);
    EXPECT_FALSE(automaticChecksAsk());

    // Checking by hand asks again; put off, the next automatic check asks too.
    ASSERT_TRUE(checkByHand());
    h.updater->remindLater();
    EXPECT_EQ(h.updater->available.get(), std::nullopt);
    EXPECT_EQ(h.updater->status.get(), SorvelUpdater::statusRunning);
    // With the stored skip gone, only having been put off could still keep the automatic check
    // quiet.
    h.defaults.removeObject(SorvelUpdater::skippedVersionKey);
    EXPECT_TRUE(automaticChecksAsk());
    // Nothing was installed by any of it, and the lock stayed free.
    EXPECT_EQ(h.installed(), "old program");
    EXPECT_FALSE(h.lock.busy());
}

TEST(SorvelUpdater, WithoutSettingsNothingRunsAndTheCommandExplains) {
    testing::ScratchFolder scratch;
    UserDefaults defaults("local.sorvel.test", scratch.url("Preferences", true));
    OperationLock lock{[](std::string_view) {}};
    QueuedExecutor executor;
    auto cleanup = session_testing::makeTestCleanup(lock, executor);
    SorvelUpdater::Options options;
    // An empty result stands for a build without update settings.
    options.configuration = [] { return std::optional<SorvelUpdateConfiguration>(); };
    SorvelUpdater updater(defaults, options);
    updater.start(*cleanup, executor);
    auto* gate = updater.installation();
    updater.start(*cleanup, executor);
    // A second start keeps the first gate, so a pointer taken earlier stays good.
    EXPECT_EQ(updater.installation(), gate);
    EXPECT_FALSE(updater.ready.get());
    // The command stays available without settings, because using it is how the user gets the
    // explanation checked below.
    EXPECT_TRUE(updater.canCheck.get());
    std::vector<std::string> shown;
    updater.checkForUpdates([&](const std::string& status) { shown.push_back(status); });
    EXPECT_EQ(shown, std::vector<std::string>{std::string(SorvelUpdater::statusNotConfigured)});
    updater.setAutomaticChecks(true);
    // Turning automatic checks on has no effect when there is no feed to ask.
    EXPECT_FALSE(updater.automaticChecks.get());
}

}  // namespace
}  // namespace sorvel
