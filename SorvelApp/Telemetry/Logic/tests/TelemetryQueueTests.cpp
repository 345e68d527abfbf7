#include "SorvelApp/Telemetry/Logic/AnalyticsBatch.h"
#include "SorvelApp/Telemetry/Logic/AnalyticsEndpoint.h"
#include "SorvelApp/Telemetry/Logic/AnalyticsInstallIdentifier.h"
#include "SorvelApp/Telemetry/Logic/TelemetryQueue.h"
#include "SorvelApp/Telemetry/Logic/TelemetrySchema.h"

#include "TelemetryTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace sorvel {
namespace {

using namespace telemetry_testing;
using P = SorvelTelemetryProperty;

QueuedTelemetryEvent queued(TelemetryEvent event, const TelemetryProperties& properties, std::int64_t time = 1) {
    const auto outgoing = TelemetrySchema::outgoingProperties(event, properties);
    if (!outgoing) throw std::logic_error("not a valid event");
    return {Uuid::random(), std::string(TelemetrySchema::eventName(event)), *outgoing, time};
}

QueuedTelemetryEvent opened(SorvelFeature feature, std::int64_t time = 1) {
    return queued(TelemetryEvent::sectionOpened, {{"section", P::text(std::string(rawValue(feature)))}}, time);
}

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeQueueFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

mode_t permissions(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

std::vector<std::int64_t> times(const TelemetryQueue& queue) {
    std::vector<std::int64_t> result;
    for (const auto& event : queue.events()) result.push_back(event.time);
    return result;
}

TEST(TelemetryQueue, BoundedTheOldestGiveWay) {
    testing::ScratchFolder scratch;
    TelemetryQueue queue(scratch.url("Sorvel/AnalyticsQueue.json"), 3);
    for (std::int64_t t = 1; t <= 5; ++t) queue.append(opened(SorvelFeature::explore, t));
    EXPECT_EQ(times(queue), (std::vector<std::int64_t>{3, 4, 5}));
    EXPECT_EQ(queue.oldest(2).size(), 2u);
    EXPECT_EQ(queue.oldest(2)[0].time, 3);
    EXPECT_EQ(queue.oldest(10).size(), 3u);

    // A file with more than the bound (written by a build with a larger one) keeps the newest.
    queue.save();
    TelemetryQueue smaller(queue.file(), 2);
    smaller.load();
    EXPECT_EQ(times(smaller), (std::vector<std::int64_t>{4, 5}));
}

TEST(TelemetryQueue, SurvivesARestartInAPrivateFile) {
    testing::ScratchFolder scratch;
    const FileURL file = scratch.url("Sorvel/AnalyticsQueue.json");
    TelemetryQueue queue(file);
    queue.save();  // nothing changed: no file
    EXPECT_FALSE(exists(file.path));

    const auto first = opened(SorvelFeature::overview, 10);
    const auto second =
        queued(TelemetryEvent::featureAction,
               {{"feature", P::text("developer")}, {"action", P::text("search")}, {"result_count", P::number(12)}}, 11);
    queue.append(first);
    queue.append(second);
    EXPECT_TRUE(queue.hasUnsavedChanges());
    queue.save();
    EXPECT_FALSE(queue.hasUnsavedChanges());
    EXPECT_EQ(permissions(file.path), 0600u);
    EXPECT_EQ(permissions(scratch.path() + "/Sorvel"), 0700u);

    TelemetryQueue reloaded(file);
    reloaded.load();
    EXPECT_EQ(reloaded.events(), queue.events());

    reloaded.remove({first.insertID, Uuid::random()});
    ASSERT_EQ(reloaded.events().size(), 1u);
    EXPECT_EQ(reloaded.events()[0], second);
    reloaded.remove({second.insertID});
    reloaded.save();  // empty: the file goes
    EXPECT_FALSE(exists(file.path));
}

TEST(TelemetryQueue, DiscardDeletesTheUnsentEvents) {
    testing::ScratchFolder scratch;
    const FileURL file = scratch.url("AnalyticsQueue.json");
    TelemetryQueue queue(file);
    queue.append(opened(SorvelFeature::settings));
    queue.save();
    ASSERT_TRUE(exists(file.path));
    queue.append(opened(SorvelFeature::history));

    queue.discard();
    EXPECT_TRUE(queue.events().empty());
    EXPECT_FALSE(queue.hasUnsavedChanges());
    EXPECT_FALSE(exists(file.path));
    queue.discard();  // nothing left: no failure
    TelemetryQueue reloaded(file);
    reloaded.load();
    EXPECT_TRUE(reloaded.events().empty());
}

TEST(TelemetryQueue, DamagedOrForeignContentIsNeverLoaded) {
    testing::ScratchFolder scratch;
    const FileURL file = scratch.url("AnalyticsQueue.json");
    const auto good = opened(SorvelFeature::activity);
    nlohmann::json goodJson = good;

    auto withProperty = [&](const char* key, nlohmann::json value) {
        nlohmann::json entry = goodJson;
        entry["insert_id"] = Uuid::random().uuidString();
        entry["properties"][key] = std::move(value);
        return entry;
    };
    nlohmann::json unknownEvent = goodJson;
    unknownEvent["event"] = "file_opened";
    nlohmann::json badID = goodJson;
    badID["insert_id"] = "not-a-uuid";

    const nlohmann::json entries = nlohmann::json::array({
        goodJson,
        withProperty("path", "/home/someone/secret.txt"),  // a key outside the schema
        withProperty("section", "Activity"),  // a value outside it
        withProperty("platform", "macos"),  // a fixed value that is not ours
        unknownEvent,
        badID,
        nlohmann::json{{"event", "section_opened"}},
        42,
    });
    writeQueueFile(file.path, nlohmann::json{{"version", 1}, {"events", entries}}.dump());
    TelemetryQueue queue(file);
    queue.load();
    ASSERT_EQ(queue.events().size(), 1u);
    EXPECT_EQ(queue.events()[0], good);

    for (const std::string bytes : {"", "{", "[]", "{\"version\": 2, \"events\": []}", "{\"version\": \"1\"}",
                                    "{\"version\": 1, \"events\": {}}"}) {
        writeQueueFile(file.path, bytes);
        queue.load();
        EXPECT_TRUE(queue.events().empty()) << bytes;
    }

    // Not a regular file: read as empty, never followed.
    ::unlink(file.path.c_str());
    ASSERT_EQ(::symlink("/etc/hostname", file.path.c_str()), 0);
    queue.load();
    EXPECT_TRUE(queue.events().empty());
}

TEST(AnalyticsInstallIdentifier, MadeOnceAndKeptPrivately) {
    testing::ScratchFolder scratch;
    const FileURL file = scratch.url("Sorvel/AnalyticsInstallID");
    const Uuid made = AnalyticsInstallIdentifier::loadOrCreate(file);
    EXPECT_FALSE(made.isNil());
    EXPECT_EQ(permissions(file.path), 0600u);
    EXPECT_EQ(slurp(file.path), made.uuidString() + "\n");
    EXPECT_EQ(AnalyticsInstallIdentifier::loadOrCreate(file), made);

    writeQueueFile(file.path, "garbage\n");
    const Uuid replaced = AnalyticsInstallIdentifier::loadOrCreate(file);
    EXPECT_NE(replaced, made);
    EXPECT_EQ(AnalyticsInstallIdentifier::loadOrCreate(file), replaced);
}

TEST(AnalyticsEndpoint, OnlyHttpsAddressesWithAHost) {
    struct Row {
        const char* stored;
        std::optional<std::string> accepted;
    };
    const Row rows[] = {
        {"https://analytics.example.org/v1/events", "https://analytics.example.org/v1/events"},
        {"  HTTPS://analytics.example.org/batch\n", "HTTPS://analytics.example.org/batch"},
        {"https://127.0.0.1:8443", "https://127.0.0.1:8443"},
        {"http://analytics.example.org/", std::nullopt},
        {"analytics.example.org", std::nullopt},
        {"https://", std::nullopt},
        {"https:///path", std::nullopt},
        {"https://user:secret@analytics.example.org/", std::nullopt},
        {"https://analytics.example.org/a b", std::nullopt},
        {"https://anålytics.example.org/", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(AnalyticsEndpoint::acceptable(row.stored), row.accepted) << row.stored;

    testing::ScratchFolder scratch;
    UserDefaults defaults("local.sorvel.test", scratch.url("Preferences", true));
    EXPECT_FALSE(AnalyticsEndpoint::configured(defaults));  // none by default
    defaults.set(AnalyticsEndpoint::defaultsKey, "https://analytics.example.org/e");
    EXPECT_EQ(AnalyticsEndpoint::configured(defaults), "https://analytics.example.org/e");
    defaults.set(AnalyticsEndpoint::defaultsKey, true);
    EXPECT_FALSE(AnalyticsEndpoint::configured(defaults));
}

TEST(AnalyticsBatch, CarriesTheInstallIdentifierAndTheEvents) {
    const Uuid install = Uuid::random();
    const auto event =
        queued(TelemetryEvent::cleanupCompleted,
               {{"requested_count", P::number(3)}, {"deleted_count", P::number(2)}, {"all_deleted", P::flag(false)}},
               1700000000);
    const auto body = nlohmann::json::parse(AnalyticsBatch::body(install, {event}));
    EXPECT_EQ(body, (nlohmann::json{
                        {"install_id", install.uuidString()},
                        {"events", nlohmann::json::array({nlohmann::json{{"event", "cleanup_completed"},
                                                                         {"insert_id", event.insertID.uuidString()},
                                                                         {"time", 1700000000},
                                                                         {"properties",
                                                                          {{"requested_count", 3},
                                                                           {"deleted_count", 2},
                                                                           {"all_deleted", false},
                                                                           {"platform", "linux"},
                                                                           {"schema_version", 3}}}}})}}));
}

}  // namespace
}  // namespace sorvel
