#include "app/shared_values/wayfern_settings_snapshot.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "app/shared_values/testing/model_test_values.hpp"
#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using testing::thread;

ThreadPermissionRecoverySnapshot snapshot(std::string_view threadID, std::string path) {
  const ResolvedPermissionConfiguration configuration{
      AgentModeSelection::fullAccess(),
      AgentPermissionSandboxSelection::permissionProfile(AgentPermissionProfileID{":danger-full-access"}),
      AgentApprovalPolicy::never, AgentApprovalsReviewer::user};
  return *ThreadPermissionRecoverySnapshot::initValidating(thread(threadID), WorkspaceLocation::file(std::move(path)),
                                                           configuration);
}

TEST(WayfernSettingsSnapshot, RoundTripsWithTheLargestRevision) {
  WayfernSettingsSnapshot settings{SettingsRevision{std::numeric_limits<std::uint64_t>::max()},
                                   WayfernSettingsValues::defaultValues()};
  settings.values.threadPermissionRecoverySnapshots = {snapshot("t", "/w")};
  const auto json = toJSON(settings);
  EXPECT_EQ(*foundation::writeJson(*json.find("revision")), R"({"rawValue":18446744073709551615})");
  EXPECT_EQ(foundation::decodeJSON<WayfernSettingsSnapshot>(json), settings);

  for (const char* key : {"revision", "values"}) {
    auto missing = json;
    missing.ifObject()->erase(key);
    EXPECT_FALSE(foundation::decodeJSON<WayfernSettingsSnapshot>(missing)) << key;
  }
}

TEST(WayfernSettingsSnapshot, EqualityNeedsEqualRevisionAndValues) {
  const WayfernSettingsSnapshot base{SettingsRevision{3}, WayfernSettingsValues::defaultValues()};
  auto otherRevision = base;
  otherRevision.revision = SettingsRevision{4};
  auto otherValues = base;
  otherValues.values.isMascotVisible = false;
  EXPECT_EQ(base, WayfernSettingsSnapshot(base));
  EXPECT_NE(base, otherRevision);
  EXPECT_NE(base, otherValues);
}

TEST(WayfernSettingsSnapshot, FindsTheFirstSnapshotOfAThread) {
  WayfernSettingsSnapshot settings{SettingsRevision{1}, WayfernSettingsValues::defaultValues()};
  settings.values.threadPermissionRecoverySnapshots = {snapshot("a", "/first"), snapshot("b", "/second"),
                                                       snapshot("a", "/third")};
  EXPECT_EQ(settings.threadPermissionRecoverySnapshot(thread("a")), snapshot("a", "/first"));
  EXPECT_EQ(settings.threadPermissionRecoverySnapshot(thread("b")), snapshot("b", "/second"));
  EXPECT_EQ(settings.threadPermissionRecoverySnapshot(thread("c")), std::nullopt);
  EXPECT_EQ(settings.threadPermissionRecoverySnapshot(thread("A")), std::nullopt);
}

}  // namespace
}  // namespace wayfern
