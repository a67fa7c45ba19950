#include "app/home_settings/settings_handle/wayfern_settings_access.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <cerrno>

#include "app/home_settings/settings_handle/settings_store_failure_reporting.hpp"
#include "app/home_settings/settings_store/testing/await_result.hpp"
#include "app/home_settings/settings_store/testing/settings_file_fixture.hpp"

namespace wayfern {
namespace {

TEST(WayfernSettingsAccess, WithoutADataHomeThereIsNoHandle) {
  boost::asio::io_context io;
  const auto access = makeSettingsAccess(platform::ApplicationLocations(platform::Environment::of({})),
                                         io.get_executor(), io.get_executor(),
                                         std::make_shared<ConversationHistoryDeletedThreads>());

  EXPECT_FALSE(access.handle());
  ASSERT_TRUE(access.compositionFailure());
  EXPECT_EQ(access.compositionFailure()->location.code, ENOENT);
}

TEST(WayfernSettingsAccess, TheComposedHandleKeepsTheSettingsInTheDataHome) {
  const testing::SettingsFileFixture files;
  boost::asio::io_context io;
  const auto access = makeSettingsAccess(
      platform::ApplicationLocations(platform::Environment::of({{"XDG_DATA_HOME", files.dataHome().string()}})),
      io.get_executor(), io.get_executor(), std::make_shared<ConversationHistoryDeletedThreads>());
  ASSERT_TRUE(access.handle());
  EXPECT_FALSE(std::filesystem::exists(files.settingsPath())) << "nothing is read at composition";

  const auto saved = testing::awaitResult(io, access.handle()->setTheme(WayfernTheme::dark));

  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->revision, SettingsRevision{2});
  EXPECT_EQ(*files.storedDocument().find("values")->find("theme"), foundation::Json("dark"));
}

TEST(SettingsStoreFailureReporting, ReportsNameTheFailureWithItsPayload) {
  const auto error = reportableError(SettingsStoreFailure::fileTooLarge("/s/settings-v1.json", 1'048'577));

  EXPECT_EQ(error.description, R"(settingsFileTooLarge(path: "/s/settings-v1.json", byteCount: 1048577))");
  EXPECT_EQ(error.domain, "Wayfern.SettingsStoreFailure");
  EXPECT_EQ(error.code, static_cast<std::int64_t>(SettingsStoreFailure::Case::fileTooLarge));
  EXPECT_FALSE(error.isExpectedOutcome);
}

}  // namespace
}  // namespace wayfern
