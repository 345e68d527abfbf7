#include "SorvelApp/Telemetry/Logic/AnalyticsEndpoint.h"
#include "SorvelApp/Telemetry/Logic/AnalyticsInstallIdentifier.h"
#include "SorvelApp/Telemetry/SorvelAnalyticsClient.h"
#include "SorvelApp/Telemetry/Logic/TelemetryConsent.h"
#include "platform/PlatformInfo.h"
#include "SorvelApp/tests/AppTestSupport.h"

#include "LoopbackHttpsServer.h"
#include "SorvelApp/Telemetry/Logic/tests/TelemetryTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

namespace sorvel {
namespace {

using namespace telemetry_testing;
using P = SorvelTelemetryProperty;
using nlohmann::json;

constexpr int networkTimeoutMs = 30'000;

const TestCertificates& certificates() {
    static const TestCertificates made = TestCertificates::make();
    return made;
}

// A telemetry object with the real client on a scratch data folder and defaults domain.
struct ClientHarness {
    explicit ClientHarness(bool trustTestAuthority = true)
        : defaults("local.sorvel.test", scratch.url("Preferences", true)) {
        // Configured, so consent starts the client; nothing listens there, and tests that send name their server.
        defaults.set(AnalyticsEndpoint::defaultsKey, "https://127.0.0.1:1/unused");
        makeClient(trustTestAuthority);
    }

    void makeClient(bool trustTestAuthority = true) {
        telemetry.reset();
        client.reset();
        SorvelAnalyticsClient::Options options;
        options.dataFolder = scratch.url("Sorvel", true);
        options.saveDelay = std::chrono::milliseconds(0);
        options.log = [this](std::string_view line) { log.emplace_back(line); };
        if (trustTestAuthority) options.additionalCertificateAuthorities = {certificates().authority};
        client = std::make_unique<SorvelAnalyticsClient>(defaults, std::move(options));
        telemetry = std::make_unique<SorvelTelemetry>(
            client.get(), nullptr, defaults, [] { return 5.0; }, [](std::string_view) {});
    }

    std::string queueFile() const { return scratch.path() + "/Sorvel/" + std::string(TelemetryQueue::fileName); }

    // Flushes and waits for the round to end.
    bool flushAndWait() {
        int finished = 0;
        const auto connection =
            QObject::connect(client.get(), &SorvelAnalyticsClient::flushFinished, [&finished] { ++finished; });
        client->flush();
        const bool done = test::waitUntil([&] { return finished > 0; }, networkTimeoutMs);
        QObject::disconnect(connection);
        return done;
    }

    testing::ScratchFolder scratch;
    UserDefaults defaults;
    std::vector<std::string> log;
    std::unique_ptr<SorvelAnalyticsClient> client;
    std::unique_ptr<SorvelTelemetry> telemetry;
};

// Every event of every request, in order.
std::vector<json> receivedEvents(const LoopbackHttpsServer& server) {
    std::vector<json> events;
    for (const auto& request : server.requests) {
        const json body = json::parse(request.body);
        for (const auto& event : body.at("events")) events.push_back(event);
    }
    return events;
}

json expected(const char* name, json properties) {
    properties["platform"] = "linux";
    properties["schema_version"] = 3;
    return json{{"event", name}, {"properties", properties}};
}

TEST(SorvelAnalyticsClient, ConfiguredEndpointReceivesExactlyTheValidEvents) {
    LoopbackHttpsServer server(certificates());
    ClientHarness h;
    h.defaults.set(AnalyticsEndpoint::defaultsKey, server.url("/v1/events"));

    h.telemetry->appDidStart();  // a new installation: consent on by default
    ASSERT_TRUE(h.telemetry->trackingActive.get());
    SorvelTelemetry& t = *h.telemetry;
    t.track(TelemetryEvent::homeScanStarted, {{"section", P::text("overview")}});
    t.track(TelemetryEvent::cleanupCompleted, {{"requested_count", P::number(1)}});  // lacks two required keys
    t.track(TelemetryEvent::onboardingCompleted, {{"route", P::text("start_scan")}});
    t.screenOpened(SorvelFeature::explore);
    t.trackFeatureAction(SorvelFeature::explore, TelemetryAction::copyPath,
                         {{"result_count", P::number(-4)}, {"path", P::text(h.scratch.path())}});
    t.trackFeatureAction(SorvelFeature::developer, TelemetryAction::search, {{"result_count", P::number(6)}});
    t.track(TelemetryEvent::sectionOpened, {{"section", P::text("Explore")}});
    t.screenExited(SorvelFeature::explore, "focus_lost");
    // More than one batch's worth.
    for (int i = 0; i < 60; ++i) t.trackFeatureAction(SorvelFeature::activity, TelemetryAction::refresh);

    ASSERT_TRUE(h.flushAndWait());
    ASSERT_TRUE(test::waitUntil([&] { return h.client->queue().events().empty() && !h.client->isSending(); },
                                networkTimeoutMs));
    ASSERT_EQ(server.requests.size(), 2u);

    std::vector<json> got = receivedEvents(server);
    std::set<std::string> insertIDs;
    for (json& event : got) {
        EXPECT_TRUE(Uuid::parse(event.at("insert_id").get<std::string>()));
        insertIDs.insert(event.at("insert_id").get<std::string>());
        EXPECT_GT(event.at("time").get<std::int64_t>(), 1'600'000'000);
        event.erase("insert_id");
        event.erase("time");
    }
    EXPECT_EQ(insertIDs.size(), got.size());

    std::vector<json> want{
        expected("app_launched", {{"architecture", std::string(PlatformInfo::architecture())}}),
        expected("home_scan_started", json::object()),
        expected("onboarding_completed", {{"route", "start_scan"}}),
        expected("section_opened", {{"section", "explore"}}),
        expected("feature_action", {{"feature", "explore"}, {"action", "copy_path"}}),
        expected("feature_action", {{"feature", "developer"}, {"action", "search"}, {"result_count", 6}}),
        expected("section_exited",
                 {{"section", "explore"}, {"duration_ms", 0}, {"action_count", 1}, {"reason", "focus_lost"}}),
    };
    for (int i = 0; i < 60; ++i)
        want.push_back(expected("feature_action", {{"feature", "activity"}, {"action", "refresh"}}));
    EXPECT_EQ(got, want);

    // One install identifier, the stored one; nothing about the machine or its user.
    const std::string install =
        AnalyticsInstallIdentifier::loadOrCreate(h.scratch.url("Sorvel/AnalyticsInstallID")).uuidString();
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const passwd* user = ::getpwuid(::getuid());
    for (const auto& request : server.requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/v1/events");
        EXPECT_EQ(request.headers.at("content-type"), "application/json");
        const json body = json::parse(request.body);
        EXPECT_EQ(body.at("install_id"), install);
        EXPECT_EQ(body.size(), 2u);
        EXPECT_EQ(request.body.find(h.scratch.path()), std::string::npos);
        if (host[0] != '\0') {
            EXPECT_EQ(request.body.find(host), std::string::npos);
        }
        if (user && std::string(user->pw_name).size() > 3) {
            EXPECT_EQ(request.body.find(user->pw_name), std::string::npos);
        }
    }
    EXPECT_FALSE(exists(h.queueFile()));
}

TEST(SorvelAnalyticsClient, WithoutAnEndpointNothingStartsOrIsQueued) {
    LoopbackHttpsServer server(certificates());
    ClientHarness h;
    // A new installation has no endpoint; an address that is not https counts as none.
    for (const std::optional<std::string>& address :
         {std::optional<std::string>(), std::optional("http://127.0.0.1:" + std::to_string(server.port()) + "/")}) {
        if (address)
            h.defaults.set(AnalyticsEndpoint::defaultsKey, *address);
        else
            h.defaults.removeObject(AnalyticsEndpoint::defaultsKey);
        h.makeClient();
        h.telemetry->appDidStart();
        h.telemetry->setConsent(true, false);
        h.telemetry->track(TelemetryEvent::homeScanStarted);
        EXPECT_FALSE(h.client->isConfigured());
        EXPECT_FALSE(h.telemetry->analyticsConfigured.get());
        EXPECT_FALSE(h.telemetry->trackingActive.get());
        EXPECT_EQ(h.telemetry->connectionStatus.get(), SorvelTelemetry::statusNotConnected);
        EXPECT_TRUE(h.client->queue().events().empty());
        EXPECT_FALSE(exists(h.queueFile()));
        EXPECT_EQ(server.connections, 0);
    }
}

TEST(SorvelAnalyticsClient, ConsentIsCheckedAgainJustBeforeSending) {
    LoopbackHttpsServer server(certificates());
    ClientHarness h;
    h.defaults.set(AnalyticsEndpoint::defaultsKey, server.url("/"));
    h.telemetry->setConsent(true, false);
    h.telemetry->track(TelemetryEvent::homeScanStarted);
    ASSERT_TRUE(test::waitUntil([&] { return exists(h.queueFile()); }));

    // Switched off where the telemetry object has not seen it yet.
    h.defaults.set(TelemetryConsent::analyticsKey, false);
    ASSERT_TRUE(h.flushAndWait());
    EXPECT_EQ(server.connections, 0);
    EXPECT_TRUE(h.client->queue().events().empty());
    EXPECT_FALSE(exists(h.queueFile()));
}

TEST(SorvelAnalyticsClient, OptingOutDeletesTheUnsentQueue) {
    ClientHarness h;
    h.telemetry->setConsent(true, false);
    for (int i = 0; i < 3; ++i) h.telemetry->track(TelemetryEvent::homeScanStarted);
    ASSERT_TRUE(test::waitUntil([&] { return exists(h.queueFile()); }));
    struct stat st {};
    ASSERT_EQ(::lstat(h.queueFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    h.telemetry->setConsent(false, false);
    EXPECT_FALSE(h.client->isStarted());
    EXPECT_TRUE(h.client->queue().events().empty());
    EXPECT_FALSE(exists(h.queueFile()));
    // The install identifier stays: it is sent with nothing while the switch is off.
    EXPECT_TRUE(exists(h.scratch.path() + "/Sorvel/AnalyticsInstallID"));
}

TEST(SorvelAnalyticsClient, UnsentEventsSurviveARestartBoundedByCapacity) {
    LoopbackHttpsServer server(certificates());
    ClientHarness h;
    h.telemetry->setConsent(true, false);
    for (std::size_t i = 0; i < TelemetryQueue::defaultCapacity + 20; ++i) {
        h.telemetry->trackFeatureAction(SorvelFeature::history, TelemetryAction::refresh);
    }
    EXPECT_EQ(h.client->queue().events().size(), TelemetryQueue::defaultCapacity);
    h.makeClient();  // the old client writes its queue as it goes
    ASSERT_TRUE(exists(h.queueFile()));

    h.defaults.set(AnalyticsEndpoint::defaultsKey, server.url("/e"));
    h.telemetry->applyConsent();
    EXPECT_EQ(h.client->queue().events().size(), TelemetryQueue::defaultCapacity);
    ASSERT_TRUE(h.flushAndWait());
    ASSERT_TRUE(test::waitUntil([&] { return h.client->queue().events().empty() && !h.client->isSending(); },
                                networkTimeoutMs));
    EXPECT_EQ(receivedEvents(server).size(), TelemetryQueue::defaultCapacity);
}

TEST(SorvelAnalyticsClient, AnswersDecideWhetherABatchIsKept) {
    struct Row {
        int status;
        bool kept;
    };
    const Row rows[] = {{200, false}, {204, false}, {400, false}, {503, true}, {429, true}, {301, true}};
    LoopbackHttpsServer server(certificates());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.status);
        server.responseStatus = row.status;
        ClientHarness h;
        h.defaults.set(AnalyticsEndpoint::defaultsKey, server.url("/e"));
        h.telemetry->setConsent(true, false);
        h.telemetry->track(TelemetryEvent::homeScanStarted);
        const std::size_t before = server.requests.size();
        ASSERT_TRUE(h.flushAndWait());
        EXPECT_EQ(server.requests.size(), before + 1);
        EXPECT_EQ(h.client->queue().events().size(), row.kept ? 1u : 0u);
        EXPECT_EQ(exists(h.queueFile()), row.kept);
    }
}

TEST(SorvelAnalyticsClient, TheServerCertificateIsVerified) {
    LoopbackHttpsServer server(certificates());
    ClientHarness h(/*trustTestAuthority=*/false);
    h.defaults.set(AnalyticsEndpoint::defaultsKey, server.url("/e"));
    h.telemetry->setConsent(true, false);
    h.telemetry->track(TelemetryEvent::homeScanStarted);
    ASSERT_TRUE(h.flushAndWait());
    EXPECT_TRUE(server.requests.empty());
    EXPECT_EQ(h.client->queue().events().size(), 1u);
    EXPECT_TRUE(exists(h.queueFile()));
    EXPECT_FALSE(h.log.empty());
}

}  // namespace
}  // namespace sorvel
