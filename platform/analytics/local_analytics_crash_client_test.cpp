#include "platform/analytics/local_analytics_crash_client.hpp"

#include <gtest/gtest.h>

#include "foundation/testing/temporary_directory.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using foundation::Json;
using foundation::JsonObject;
using foundation::testing::permissionBits;
using foundation::testing::ScopedUmask;
using foundation::testing::TemporaryDirectory;

std::shared_ptr<LocalAnalyticsCrashClient> openCrashClient(const fs::path& directory) {
  auto client = LocalAnalyticsCrashClient::open(directory);
  if (!client) ADD_FAILURE() << client.error().describe();
  return client ? *client : nullptr;
}

std::vector<Json> records(const fs::path& directory, std::string_view file) {
  auto lines = readJsonLines(directory / file);
  EXPECT_TRUE(lines);
  return lines ? *lines : std::vector<Json>{};
}

// The record without its time, which the test cannot know.
Json withoutTime(Json record) {
  record.ifObject()->erase("recorded_at");
  return record;
}

TEST(LocalAnalyticsCrashClient, KeepsNothingUntilCollectionIsSwitchedOn) {
  const TemporaryDirectory temporary;
  const fs::path directory = temporary.path() / "Analytics";
  auto client = openCrashClient(directory);
  client->logEvent("ignored", {});
  client->appendLog("ignored");
  client->recordNonFatal({"ignored", "reason", {}});
  EXPECT_FALSE(fs::exists(directory / LocalAnalyticsCrashClient::kEventsFileName));
  EXPECT_FALSE(fs::exists(directory / LocalAnalyticsCrashClient::kCrashReportsFileName));

  client->setAnalyticsCollectionEnabled(true);
  client->logEvent("kept", {});
  EXPECT_EQ(records(directory, LocalAnalyticsCrashClient::kEventsFileName).size(), 1u);
  EXPECT_TRUE(records(directory, LocalAnalyticsCrashClient::kCrashReportsFileName).empty());
}

TEST(LocalAnalyticsCrashClient, EventsCarryTheUserIdentifierAndPropertiesSetBeforeThem) {
  const TemporaryDirectory temporary;
  auto client = openCrashClient(temporary.path());
  client->setAnalyticsCollectionEnabled(true);
  client->logEvent("anonymous", {{"count", 3}});
  client->setUserID("user-1");
  client->setUserProperty("membership_plan", "Pro");
  client->setUserProperty("membership_category", "paid");
  client->logEvent("signed_in", {{"surface", "home"}, {"ratio", 0.5}, {"flag", true}});
  client->setUserID(std::nullopt);
  client->setUserProperty("membership_plan", std::nullopt);
  client->logEvent("signed_out", {});

  const auto events = records(temporary.path(), LocalAnalyticsCrashClient::kEventsFileName);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_NE(events[0].find("recorded_at"), nullptr);
  EXPECT_EQ(withoutTime(events[0]), Json(JsonObject{{"kind", "event"},
                                                    {"name", "anonymous"},
                                                    {"parameters", JsonObject{{"count", 3}}},
                                                    {"user_properties", JsonObject{}}}));
  EXPECT_EQ(
      withoutTime(events[1]),
      Json(JsonObject{{"kind", "event"},
                      {"name", "signed_in"},
                      {"parameters", JsonObject{{"surface", "home"}, {"ratio", 0.5}, {"flag", true}}},
                      {"user_id", "user-1"},
                      {"user_properties", JsonObject{{"membership_category", "paid"}, {"membership_plan", "Pro"}}}}));
  EXPECT_EQ(withoutTime(events[2]), Json(JsonObject{{"kind", "event"},
                                                    {"name", "signed_out"},
                                                    {"parameters", JsonObject{}},
                                                    {"user_properties", JsonObject{{"membership_category", "paid"}}}}));
}

TEST(LocalAnalyticsCrashClient, NonFatalReportsFollowTheirLogLinesWithKeysUserAndLocatedFrames) {
  const TemporaryDirectory temporary;
  auto client = openCrashClient(temporary.path());
  client->setCrashCollectionEnabled(true);
  client->setCrashUserID("user-1");
  client->setCustomKeys({{"app_version", "1.0"}, {"language", "en"}});
  client->setCustomKeys({{"language", "de"}});
  client->appendLog("task_lifecycle state=started");
  const auto here = reinterpret_cast<std::uintptr_t>(&openCrashClient);
  client->recordNonFatal({"ai.corvane.talvo.sync.7", "it failed", {here, 0}});

  const auto crash = records(temporary.path(), LocalAnalyticsCrashClient::kCrashReportsFileName);
  ASSERT_EQ(crash.size(), 2u);
  EXPECT_EQ(withoutTime(crash[0]), Json(JsonObject{{"kind", "log"}, {"line", "task_lifecycle state=started"}}));
  const Json& report = crash[1];
  EXPECT_EQ(*report.find("name"), Json("ai.corvane.talvo.sync.7"));
  EXPECT_EQ(*report.find("reason"), Json("it failed"));
  EXPECT_EQ(*report.find("user_id"), Json("user-1"));
  EXPECT_EQ(*report.find("custom_keys"), Json(JsonObject{{"app_version", "1.0"}, {"language", "de"}}));
  const auto& frames = *report.find("frames")->ifArray();
  ASSERT_EQ(frames.size(), 2u);
  // A frame inside a loaded image says which image and where in it; an address outside says only itself.
  EXPECT_NE(frames[0].find("image"), nullptr);
  EXPECT_NE(frames[0].find("offset"), nullptr);
  EXPECT_EQ(frames[1], Json(JsonObject{{"address", "0x0"}}));
}

TEST(LocalAnalyticsCrashClient, MakesItsDirectoryPrivateAndRefusesOneOthersCanEnter) {
  const TemporaryDirectory temporary;
  const ScopedUmask permissive(0);
  const fs::path directory = temporary.path() / "Corvane Talvo" / "Analytics";
  auto client = openCrashClient(directory);
  client->setAnalyticsCollectionEnabled(true);
  client->logEvent("e", {});
  EXPECT_EQ(permissionBits(directory), 0700);
  EXPECT_EQ(permissionBits(directory / LocalAnalyticsCrashClient::kEventsFileName), 0600);

  fs::permissions(directory, fs::perms(0755));
  const auto refused = LocalAnalyticsCrashClient::open(directory);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, LocationFailure::Kind::wrongMode);
}

TEST(LocalAnalyticsCrashClient, LivesInTheApplicationSupportFolder) {
  const ApplicationLocations locations(Environment::of({{"XDG_DATA_HOME", "/data"}}));
  EXPECT_EQ(LocalAnalyticsCrashClient::defaultDirectory(locations), fs::path("/data/Corvane Talvo/Analytics"));
}

TEST(SharedAnalyticsCrashClient, IsConfiguredOnceAndReplacedOnlyOnPurpose) {
  const TemporaryDirectory temporary;
  auto first = openCrashClient(temporary.path() / "first");
  auto second = openCrashClient(temporary.path() / "second");
  replaceSharedAnalyticsCrashClient(nullptr);
  EXPECT_EQ(sharedAnalyticsCrashClient(), nullptr);
  EXPECT_TRUE(configureSharedAnalyticsCrashClient(first));
  EXPECT_FALSE(configureSharedAnalyticsCrashClient(second));
  EXPECT_EQ(sharedAnalyticsCrashClient(), first);
  EXPECT_EQ(replaceSharedAnalyticsCrashClient(second), first);
  EXPECT_EQ(sharedAnalyticsCrashClient(), second);
  replaceSharedAnalyticsCrashClient(nullptr);
}

}  // namespace
}  // namespace platform
