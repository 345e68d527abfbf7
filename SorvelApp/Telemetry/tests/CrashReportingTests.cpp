#include "SorvelApp/Telemetry/Logic/CrashEvent.h"
#include "SorvelApp/Telemetry/Logic/CrashHandler.h"
#include "SorvelApp/Telemetry/Logic/CrashRecord.h"
#include "SorvelApp/Telemetry/SorvelCrashReporter.h"
#include "SorvelApp/Telemetry/SorvelServiceConfiguration.h"
#include "SorvelApp/Telemetry/Logic/TelemetryConsent.h"
#include "SorvelApp/tests/AppTestSupport.h"
#include "platform/FileContents.h"
#include "platform/UserDefaults.h"
#include "platform/tests/ScratchFolder.h"

#include "LoopbackHttpsServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace sorvel {
namespace {

using namespace telemetry_testing;
using nlohmann::json;
using Info = PropertyListValue::Dictionary;

TEST(SorvelServiceConfiguration, ValuesAreTrimmedAndOnlyWellFormedOnesKept) {
    const auto config = SorvelServiceConfiguration::load(Info{
        {"SorvelAnalyticsToken", " \n\t"},
        {"SorvelCrashReportAddress", "https://key@crash.example/7\n"},
        {"SorvelPrivacyURL", "  HTTPS://example.com/privacy  "},
        {"SorvelSupportURL", "http://example.com/support"},
    });
    EXPECT_EQ(config.analyticsToken, std::nullopt);
    EXPECT_EQ(config.crashReportAddress, "https://key@crash.example/7");
    EXPECT_EQ(config.privacyURL, "HTTPS://example.com/privacy");
    EXPECT_EQ(config.supportURL, std::nullopt);
    EXPECT_EQ(SorvelServiceConfiguration::infoString(Info{{"k", "token\n"}}, "k"), "token");
    EXPECT_EQ(SorvelServiceConfiguration::infoString(Info{{"k", 5}}, "k"), std::nullopt);
    EXPECT_EQ(SorvelServiceConfiguration::infoURL(Info{{"k", "example.com/x"}}, "k"), std::nullopt);
    // The default build carries none of them.
    EXPECT_EQ(SorvelServiceConfiguration::shared(), SorvelServiceConfiguration{});
}

TEST(SorvelServiceConfiguration, CrashReportAddressShape) {
    const std::vector<std::pair<std::optional<std::string>, bool>> cases{
        {"https://key@crash.example/42", true},
        {"https://key@crash.example:8443/api/42/", true},
        {"https://key@crash.example/api/\u0663\u0664", true},  // Arabic-Indic digits are numeric too
        {"HTTPS://key@crash.example/42", false},
        {"https://crash.example/42", false},
        {"https://@crash.example/42", false},
        {"https://key:secret@crash.example/42", false},
        {"https://key:@crash.example/42", false},
        {"https://key@crash.example/4x2", false},
        {"https://key@crash.example/", false},
        {"https://key@crash.example/42?x=1", false},
        {"https://key@crash.example/42?", false},
        {"https://key@crash.example/42#", false},
        {"https://key@/42", false},
        {std::nullopt, false},
    };
    for (const auto& [address, valid] : cases) {
        EXPECT_EQ(SorvelServiceConfiguration::isValidCrashReportAddress(address), valid) << address.value_or("none");
    }
}

CrashEvent eventWithEverything() {
    CrashEvent event;
    event.user = json{{"name", "someone"}};
    event.request = json{{"url", "https://x"}};
    event.breadcrumbs = json::array({"crumb"});
    event.extra = json{{"a", 1}};
    event.tags = json{{"t", "v"}};
    event.message = "free text";
    event.error = "error text";
    event.serverName = "my-host";
    event.transaction = "tx";
    event.contexts = std::map<std::string, json>{{"os", {{"name", "Debian"}}}, {"app", 1}, {"device", 2}};
    const CrashStackFrame frame{
        "/home/u/src/a.cpp", "/home/u/bin/Sorvel", "main", "0x10", json{{"x", 1}}, "int x;", {"a"}, {"b"}};
    event.exceptions.push_back(
        {"SIGSEGV", "at /home/u/file", CrashMechanism{"signal", "desc", json{{"d", 1}}}, CrashStackTrace{{frame}}});
    event.exceptions.push_back({"SIGABRT", "v", std::nullopt, std::nullopt});
    event.threads.push_back({"worker /home/u", true, CrashStackTrace{{frame}}});
    event.stacktrace = CrashStackTrace{{frame}};
    event.debugImages = {{"/home/u/bin/Sorvel", "0x1000"}, {std::nullopt, "0x2000"}};
    return event;
}

TEST(CrashEventFilter, ScrubbingLeavesOnlyTypesNamesAddressesAndTheSystem) {
    CrashEvent event = eventWithEverything();
    CrashEventFilter::scrubCrashEvent(event);
    EXPECT_FALSE(event.user || event.request || event.breadcrumbs || event.extra || event.tags || event.message ||
                 event.error || event.serverName || event.transaction);
    EXPECT_EQ(event.contexts, (std::map<std::string, json>{{"os", {{"name", "Debian"}}}}));
    const CrashStackFrame scrubbed{std::nullopt, "Sorvel", "main", "0x10", std::nullopt, std::nullopt, {}, {}};
    EXPECT_EQ(event.exceptions[0].value, "Diagnostic details redacted");
    EXPECT_EQ(event.exceptions[0].mechanism, (CrashMechanism{"signal", std::nullopt, std::nullopt}));
    EXPECT_EQ(event.exceptions[0].stacktrace, CrashStackTrace{{scrubbed}});
    EXPECT_EQ(event.exceptions[1].value, "Diagnostic details redacted");
    EXPECT_EQ(event.threads[0].name, std::nullopt);
    EXPECT_EQ(event.threads[0].stacktrace, CrashStackTrace{{scrubbed}});
    EXPECT_EQ(event.stacktrace, CrashStackTrace{{scrubbed}});
    EXPECT_EQ(event.debugImages, (std::vector<CrashDebugImage>{{"Sorvel", "0x1000"}, {std::nullopt, "0x2000"}}));

    CrashEvent withoutOS;
    withoutOS.contexts = std::map<std::string, json>{{"app", 1}};
    EXPECT_EQ(CrashEventFilter::scrubCrashEvent(withoutOS).contexts, (std::map<std::string, json>{}));
    CrashEvent noContext;
    EXPECT_EQ(CrashEventFilter::scrubCrashEvent(noContext).contexts, std::nullopt);
}

TEST(CrashEventFilter, ConsentIsReadAtTheMomentOfSending) {
    testing::ScratchFolder scratch;
    UserDefaults defaults("local.sorvel.test", scratch.url("Preferences", true));
    EXPECT_EQ(CrashEventFilter::filterCrashEvent(eventWithEverything(), defaults), std::nullopt);
    defaults.set(TelemetryConsent::crashDiagnosticsKey, true);
    CrashEvent expected = eventWithEverything();
    EXPECT_EQ(CrashEventFilter::filterCrashEvent(eventWithEverything(), defaults),
              CrashEventFilter::scrubCrashEvent(expected));
    defaults.set(TelemetryConsent::crashDiagnosticsKey, false);
    EXPECT_EQ(CrashEventFilter::filterCrashEvent(eventWithEverything(), defaults), std::nullopt);
}

constexpr const char* pathMarker = "planted-path-marker";
constexpr const char* environmentMarker = "planted-environment-marker";
constexpr const char* argumentMarker = "planted-argument-marker";

[[gnu::noinline]] void crashWithArgument(const char* argument) {
    volatile int* volatile nowhere = nullptr;
    if (argument[0] != '\0') *nowhere = 1;
}

// A child process that installs the handler and crashes in the way given; the signal that ended it.
int crashChild(const std::string& folder, bool throwUncaught) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("SORVEL_CRASH_TEST", environmentMarker, 1);
        CrashHandler::install(folder);
        if (throwUncaught) {
            // The test framework would catch a plain throw; an exception that escapes to terminate cannot be.
            try {
                throw std::runtime_error(argumentMarker);
            } catch (...) {
                std::terminate();
            }
        }
        crashWithArgument(argumentMarker);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1000 - WEXITSTATUS(status);
}

std::vector<std::string> records(const std::string& folder) {
    std::vector<std::string> names;
    if (!std::filesystem::exists(folder)) return names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().string());
    return names;
}

struct CrashHarness {
    CrashHarness() : defaults("local.sorvel.test", scratch.url("Preferences", true)) {}

    std::string folder() const { return scratch.path() + "/" + pathMarker + "/CrashReports"; }

    void handle(const std::optional<std::string>& address) {
        SorvelCrashReporter::Options options;
        options.recordFolder = folder();
        options.address = address;
        options.transport.additionalCertificateAuthorities = {certificates.authority};
        options.log = [this](std::string_view line) { log.emplace_back(line); };
        SorvelCrashReporter reporter(defaults, options);
        bool handled = false;
        QObject::connect(&reporter, &SorvelCrashReporter::reportsHandled, [&] { handled = true; });
        reporter.sendPendingReports();
        ASSERT_TRUE(test::waitUntil([&] { return handled; }, 30'000));
    }

    testing::ScratchFolder scratch;
    UserDefaults defaults;
    TestCertificates certificates = TestCertificates::make();
    std::vector<std::string> log;
};

TEST(SorvelCrashReporter, ACrashLeavesAPrivateRecordThatIsDeletedUnsentWithoutConsent) {
    CrashHarness h;
    LoopbackHttpsServer server(h.certificates);
    ASSERT_EQ(crashChild(h.folder(), false), SIGSEGV);
    const auto left = records(h.folder());
    ASSERT_EQ(left.size(), 1u);
    struct stat st {};
    ASSERT_EQ(::stat(left[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    h.handle(server.url("/api/1").replace(0, 8, "https://key@"));
    EXPECT_TRUE(records(h.folder()).empty());
    EXPECT_TRUE(server.requests.empty());
}

TEST(SorvelCrashReporter, WithConsentTheEventLeavesWithoutPathsHostEnvironmentOrArguments) {
    for (const bool throwUncaught : {false, true}) {
        CrashHarness h;
        LoopbackHttpsServer server(h.certificates);
        h.defaults.set(TelemetryConsent::crashDiagnosticsKey, true);
        ASSERT_EQ(crashChild(h.folder(), throwUncaught), SIGABRT * throwUncaught + SIGSEGV * !throwUncaught);
        ASSERT_EQ(records(h.folder()).size(), 1u);

        h.handle(server.url("/api/42").replace(0, 8, "https://public-key@"));
        EXPECT_TRUE(records(h.folder()).empty());
        ASSERT_EQ(server.requests.size(), 1u);
        const auto& request = server.requests[0];
        EXPECT_EQ(request.target, "/api/42");
        EXPECT_EQ(request.headers.at("x-sorvel-crash-key"), "public-key");

        const json event = json::parse(request.body);
        EXPECT_EQ(event.at("exception").at("values").at(0).at("type"), throwUncaught ? "std::terminate" : "SIGSEGV");
        EXPECT_EQ(event.at("exception").at("values").at(0).at("value"), "Diagnostic details redacted");
        EXPECT_FALSE(event.at("exception").at("values").at(0).at("stacktrace").at("frames").empty());
        EXPECT_EQ(event.at("contexts").size(), 1u);
        EXPECT_EQ(event.at("contexts").at("os").size(), 4u);
        char host[256] = {};
        ::gethostname(host, sizeof host - 1);
        for (const std::string& planted :
             {std::string(pathMarker), std::string(environmentMarker), std::string(argumentMarker), std::string(host),
              h.scratch.path(), std::filesystem::current_path().string() + "/"}) {
            EXPECT_EQ(request.body.find(planted), std::string::npos) << planted;
        }
        // Images and packages are named by their file name alone.
        for (const auto& image : event.at("debug_meta").at("images")) {
            EXPECT_EQ(image.at("code_file").get<std::string>().find('/'), std::string::npos);
        }
    }
}

TEST(CrashRecord, ForeignOrTruncatedTextIsNoEvent) {
    EXPECT_EQ(CrashRecord::event("", 0), std::nullopt);
    EXPECT_EQ(CrashRecord::event("something else\nsignal 11\n", 0), std::nullopt);
    const auto bare = CrashRecord::event("SorvelCrashRecord 1\nkind signal\nsignal 7\n", 0);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->exceptions.at(0).type, "SIGBUS");
}

}  // namespace
}  // namespace sorvel
