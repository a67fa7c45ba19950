// The history services over a bus whose runtime is the stand-in, with the settings store beside them as
// the application composes both: what the runtime reports deleted or archived leaves the settings' list
// of per-thread recovery entries, so new threads still find room there.
#include "app/shell/composition/conversation_history_composition.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>

#include "app/agent_runtime/bus/testing/running_bus_fixture.hpp"
#include "app/shared_values/testing/model_test_values.hpp"
#include "app/conversation/history_catalog/services/conversation_history_list_changes.hpp"
#include "app/home_settings/settings_store/macos_wayfern_settings_store.hpp"
#include "app/home_settings/settings_store/thread_permission_recovery_list.hpp"
#include "foundation/testing/eventually.hpp"
#include "platform/application_locations.hpp"

namespace wayfern {
namespace {

using namespace std::chrono_literals;

std::string recoveryThreadName(std::size_t index) { return fmt::format("thread-{:04}", index); }

class ConversationHistoryCompositionTest : public testing::RunningBusFixture {
 protected:
  // A settings file holding a full recovery list, one entry per thread named by `recoveryThreadName`.
  void placeFullRecoveryList() {
    WayfernSettingsValues values = WayfernSettingsValues::defaultValues();
    for (std::size_t index = 0; index < kMaximumThreadPermissionRecoverySnapshots; ++index) {
      values.threadPermissionRecoverySnapshots.push_back(
          *ThreadPermissionRecoverySnapshot::initValidating(testing::thread(recoveryThreadName(index)),
                                                            WorkspaceLocation::file("/w"), testing::requestApproval()));
    }
    std::filesystem::create_directories(settingsPath().parent_path());
    std::filesystem::permissions(settingsPath().parent_path(), std::filesystem::perms::owner_all);
    std::filesystem::permissions(settingsPath().parent_path().parent_path(), std::filesystem::perms::owner_all);
    ASSERT_TRUE(SettingsFile(settingsPath()).writeAtomically({SettingsRevision{50}, values}));
  }

  std::filesystem::path settingsPath() const {
    return directory_.path() / "data" / "Corvane Talvo" / "Settings" / "settings-v1.json";
  }

  // The stand-in is another process: its notifications are awaited by polling the record.
  bool recordedGone(const std::vector<ThreadID>& threads) const {
    return foundation::testing::eventually([&] { return goneThreads_->goneThreads(threads).size() == threads.size(); });
  }

  platform::ApplicationLocations locations_{
      platform::Environment::of({{"XDG_DATA_HOME", (directory_.path() / "data").string()}})};
  std::shared_ptr<ConversationHistoryDeletedThreads> goneThreads_ = std::make_shared<ConversationHistoryDeletedThreads>();
};

TEST_F(ConversationHistoryCompositionTest, ThreadsTheRuntimeDeletesOrArchivesMakeRoomForTheThousandAndFirst) {
  // On "thread/read" the runtime reports: 0001 archived, 0002 deleted, 0003 archived and back again.
  compose(R"({"rules": [{"on": "request", "method": "thread/read", "do": [
    {"op": "notify", "method": "thread/archived", "params": {"threadId": "thread-0001"}},
    {"op": "notify", "method": "thread/deleted", "params": {"threadId": "thread-0002"}},
    {"op": "notify", "method": "thread/archived", "params": {"threadId": "thread-0003"}},
    {"op": "notify", "method": "thread/unarchived", "params": {"threadId": "thread-0003"}}]}]})");
  auto history = composeConversationHistory(locations_, AgentRuntimeService{bus_}, io_.get_executor(), systemClock_,
                                            goneThreads_);
  await(history.listChanges->followForGoneThreads());
  start();
  placeFullRecoveryList();
  MacOSWayfernSettingsStore store(io_.get_executor(), SettingsFile(settingsPath()), goneThreads_);

  const auto newThread = testing::thread("thread-new");
  // Nothing is gone yet: the list is full, and the new thread does not count as gone either.
  EXPECT_EQ(await(store.recordThreadPermissionRecoverySnapshot(SettingsRevision{50}, newThread, "/w",
                                                               testing::requestApproval())),
            std::unexpected(SettingsStoreFailure::threadPermissionSnapshotLimitReached()));

  const auto channel = await(bus_->openDeliveryChannel());
  ASSERT_TRUE(channel);
  ASSERT_TRUE(await(bus_->executeCommand(AgentRuntimeMethod::threadRead, VadedJSONValue(VadedJSONObject{}),
                                         (*channel)->id(), std::nullopt, deadlineIn(30s), std::nullopt)));
  ASSERT_TRUE(recordedGone({testing::thread("thread-0001"), testing::thread("thread-0002")}));

  const auto recorded = await(store.recordThreadPermissionRecoverySnapshot(SettingsRevision{50}, newThread, "/w",
                                                                           testing::requestApproval()));
  ASSERT_TRUE(recorded) << recorded.error().code();
  const auto& list = recorded->values.threadPermissionRecoverySnapshots;
  EXPECT_EQ(list.size(), kMaximumThreadPermissionRecoverySnapshots - 1);
  const auto holds = [&list](std::string_view name) {
    return std::ranges::any_of(list, [name](const auto& entry) { return entry.threadID().rawValue() == name; });
  };
  for (const auto& [name, kept] : std::initializer_list<std::pair<std::string_view, bool>>{
           {"thread-0000", true}, {"thread-0001", false}, {"thread-0002", false}, {"thread-0003", true}, {"thread-new", true}}) {
    EXPECT_EQ(holds(name), kept) << name;
  }
}

}  // namespace
}  // namespace wayfern
