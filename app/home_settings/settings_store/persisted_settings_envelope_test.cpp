#include "app/home_settings/settings_store/persisted_settings_envelope.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/home_settings/settings_store/testing/settings_file_fixture.hpp"

namespace wayfern {
namespace {

using testing::requestApprovalConfiguration;
using testing::threadNamed;

ThreadPermissionRecoverySnapshot envelopeRecoverySnapshot(std::string_view threadID, const std::string& path) {
  return *ThreadPermissionRecoverySnapshot::initValidating(threadNamed(threadID), WorkspaceLocation::file(path),
                                                           requestApprovalConfiguration());
}

// Saves in a row that keep, grow, replace and empty the list while another setting changes: the kept
// list document must never leak into a save whose list differs, nor the snapshot be left changed.
TEST(PersistedSettingsEnvelopeEncoder, WritesTheBytesOfAFreshEncodingAcrossSavesWithAndWithoutListChanges) {
  const auto first = envelopeRecoverySnapshot("thread-1", "/home/user/a/b");
  const auto second = envelopeRecoverySnapshot("thread-2", "/home/user/c");
  const std::vector<std::vector<ThreadPermissionRecoverySnapshot>> lists = {
      {}, {first}, {first}, {first, second}, {second, first}, {second}, {}, {first}};
  PersistedSettingsEnvelopeEncoder encoder;
  for (std::size_t index = 0; index < lists.size(); ++index) {
    WayfernSettingsValues values;
    values.theme = index % 2 == 0 ? WayfernTheme::dark : WayfernTheme::light;
    values.threadPermissionRecoverySnapshots = lists[index];
    WayfernSettingsSnapshot snapshot{SettingsRevision{index + 1}, values};
    const WayfernSettingsSnapshot before = snapshot;
    EXPECT_EQ(encoder.encode(snapshot), encodePersistedSettingsEnvelope(before)) << "save " << index;
    EXPECT_EQ(snapshot, before) << "save " << index;
  }
}

}  // namespace
}  // namespace wayfern
