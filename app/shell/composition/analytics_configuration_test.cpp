#include "app/shell/composition/analytics_configuration.hpp"

#include <gtest/gtest.h>

#include "foundation/testing/temporary_directory.hpp"
#include "platform/analytics/json_lines_file.hpp"
#include "platform/analytics/local_analytics_crash_client.hpp"

namespace wayfern {
namespace {

namespace fs = std::filesystem;
using foundation::Json;
using foundation::testing::TemporaryDirectory;
using platform::LocalAnalyticsCrashClient;

// Each case starts without a process client and leaves none behind.
class AnalyticsConfiguration : public ::testing::Test {
 protected:
  void SetUp() override { platform::replaceSharedAnalyticsCrashClient(nullptr); }
  void TearDown() override { platform::replaceSharedAnalyticsCrashClient(nullptr); }

  platform::ApplicationLocations locations() const {
    return platform::ApplicationLocations(platform::Environment::of({{"XDG_DATA_HOME", (home_.path() / "data").string()}}));
  }
  fs::path storeDirectory() const { return home_.path() / "data" / "Corvane Talvo" / "Analytics"; }

  static std::vector<Json> records(const fs::path& file) {
    auto lines = platform::readJsonLines(file);
    return lines ? *lines : std::vector<Json>{};
  }

  TemporaryDirectory home_;
};

TEST_F(AnalyticsConfiguration, TheLocalStoreCollectsEventsAndReportsWithTheDiagnosticContext) {
  EXPECT_EQ(configureAnalyticsAndCrashReporting(locations()), std::nullopt);
  const auto client = platform::sharedAnalyticsCrashClient();
  ASSERT_NE(client, nullptr);
  client->logEvent("screen_view", {{"surface", "home"}});
  client->recordNonFatal({"ai.corvane.talvo.test.1", "it failed", {}});

  const auto events = records(storeDirectory() / LocalAnalyticsCrashClient::kEventsFileName);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(*events[0].find("name"), Json("screen_view"));
  const auto reports = records(storeDirectory() / LocalAnalyticsCrashClient::kCrashReportsFileName);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(*reports[0].find("user_id"), Json(""));
  const auto* keys = reports[0].find("custom_keys")->ifObject();
  ASSERT_NE(keys, nullptr);
  for (const char* key : {"app_version", "service_environment", "language", "processor_count"}) {
    EXPECT_TRUE(keys->contains(key)) << key;
  }
}

TEST_F(AnalyticsConfiguration, AClientConfiguredBeforeIsLeftAsItIs) {
  // Collection off: the step must not switch it on, nor set the crash reports' context.
  const fs::path hostDirectory = home_.path() / "host";
  auto host = LocalAnalyticsCrashClient::open(hostDirectory);
  ASSERT_TRUE(host) << host.error().describe();
  ASSERT_TRUE(platform::configureSharedAnalyticsCrashClient(*host));

  EXPECT_EQ(configureAnalyticsAndCrashReporting(locations()), std::nullopt);
  EXPECT_EQ(platform::sharedAnalyticsCrashClient(), *host);
  (*host)->logEvent("dropped", {});
  EXPECT_FALSE(fs::exists(hostDirectory / LocalAnalyticsCrashClient::kEventsFileName));
  EXPECT_FALSE(fs::exists(storeDirectory()));
}

TEST_F(AnalyticsConfiguration, AStoreThatCannotBeOpenedLeavesNoClientAndSaysWhy) {
  // Application Support cannot be made: a file stands where its parent should be.
  foundation::testing::writeTestFile(home_.path() / "data", "not a directory");
  const auto reason = configureAnalyticsAndCrashReporting(locations());
  ASSERT_TRUE(reason.has_value());
  EXPECT_TRUE(reason->starts_with("the analytics")) << *reason;
  EXPECT_EQ(platform::sharedAnalyticsCrashClient(), nullptr);
}

}  // namespace
}  // namespace wayfern
