#include "app/home_settings/settings_handle/wayfern_settings_handle.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <atomic>
#include <memory>
#include <vector>

#include "app/home_settings/settings_store/macos_wayfern_settings_store.hpp"
#include "app/home_settings/settings_store/testing/await_result.hpp"
#include "app/home_settings/settings_store/testing/settings_file_fixture.hpp"

namespace wayfern {
namespace {

using Failure = SettingsStoreFailure;
using State = WayfernSettingsState;

// Forwards to the real store, but lets the stored settings move on behind the handle's back just
// before chosen calls, as another save of the same base would.
class OvertakenStore final : public WayfernSettingsStoring {
 public:
  explicit OvertakenStore(std::shared_ptr<MacOSWayfernSettingsStore> store) : store_(std::move(store)) {}

  int overtakeNextHintRecords = 0;

  boost::asio::awaitable<SettingsStoreResult> currentSnapshot() override { return store_->currentSnapshot(); }
  boost::asio::awaitable<SettingsStoreResult> setPreferredModelService(SettingsRevision r, ModelService s) override {
    return store_->setPreferredModelService(r, s);
  }
  boost::asio::awaitable<SettingsStoreResult> markMenuBarMascotHintShown(SettingsRevision r) override {
    return store_->markMenuBarMascotHintShown(r);
  }
  boost::asio::awaitable<SettingsStoreResult> acceptComposerConfiguration(SettingsRevision r, LastAcceptedComposerConfiguration c,
                                                                          ThreadID t, std::string w,
                                                                          ResolvedPermissionConfiguration p) override {
    return store_->acceptComposerConfiguration(r, std::move(c), std::move(t), std::move(w), std::move(p));
  }
  boost::asio::awaitable<SettingsStoreResult> setComposerModelPreferences(SettingsRevision r, std::optional<std::string> m,
                                                                          std::optional<std::string> e) override {
    return store_->setComposerModelPreferences(r, std::move(m), std::move(e));
  }
  boost::asio::awaitable<SettingsStoreResult> setPreferredComposerAgentMode(SettingsRevision r,
                                                                            std::optional<AgentModeSelection> m) override {
    return store_->setPreferredComposerAgentMode(r, std::move(m));
  }
  boost::asio::awaitable<SettingsStoreResult> recordThreadPermissionRecoverySnapshot(
      SettingsRevision r, ThreadID t, std::string w, ResolvedPermissionConfiguration p) override {
    return store_->recordThreadPermissionRecoverySnapshot(r, std::move(t), std::move(w), std::move(p));
  }
  boost::asio::awaitable<SettingsStoreResult> setTheme(SettingsRevision r, WayfernTheme t) override {
    return store_->setTheme(r, t);
  }
  boost::asio::awaitable<SettingsStoreResult> setLanguagePreference(SettingsRevision r, WayfernLanguagePreference p) override {
    return store_->setLanguagePreference(r, p);
  }
  boost::asio::awaitable<SettingsStoreResult> setGlobalShortcut(SettingsRevision r, WayfernGlobalShortcut s) override {
    return store_->setGlobalShortcut(r, s);
  }
  boost::asio::awaitable<SettingsStoreResult> setMascotAppearances(SettingsRevision r, std::optional<MascotAppearanceID> a,
                                                                   std::optional<std::vector<MascotAppearanceID>> h) override {
    return store_->setMascotAppearances(r, std::move(a), std::move(h));
  }
  boost::asio::awaitable<SettingsStoreResult> markFullscreenMascotHandoffHintShown(SettingsRevision r) override {
    if (overtakeNextHintRecords > 0) {
      --overtakeNextHintRecords;
      const auto stored = co_await store_->currentSnapshot();
      co_await store_->setGlobalShortcut(stored->revision, WayfernGlobalShortcut::doubleShift);
    }
    co_return co_await store_->markFullscreenMascotHandoffHintShown(r);
  }
  boost::asio::awaitable<SettingsStoreResult> setMascotVisibility(SettingsRevision r, bool v, bool c) override {
    return store_->setMascotVisibility(r, v, c);
  }

 private:
  std::shared_ptr<MacOSWayfernSettingsStore> store_;
};

class SettingsHandleTest : public ::testing::Test, protected testing::SettingsFileFixture {
 protected:
  void SetUp() override { rebuild(); }

  // A new store and handle over the same file, as at the next launch.
  void rebuild(foundation::RegularFileReader reader = {}) {
    store_ = std::make_shared<MacOSWayfernSettingsStore>(io_.get_executor(), SettingsFile(settingsPath(), {}, reader),
                                                         std::make_shared<ConversationHistoryDeletedThreads>());
    overtaken_ = std::make_shared<OvertakenStore>(store_);
    reports_.clear();
    handle_ = WayfernSettingsHandle::create(io_.get_executor(), overtaken_,
                                            [this](const Failure& failure) { reports_.push_back(failure); });
  }

  template <typename T>
  T await(boost::asio::awaitable<T> operation) {
    return testing::awaitResult(io_, std::move(operation));
  }

  // Every state the stream holds now: after a burst, only the newest.
  std::optional<State> pending(WayfernSettingsStateStream& stream) {
    auto next = boost::asio::co_spawn(io_, stream.next(), boost::asio::use_future);
    io_.restart();
    io_.poll();
    if (next.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      io_.stop();  // leaves the read parked; the stream is dropped with the test
      return std::nullopt;
    }
    return next.get();
  }

  boost::asio::io_context io_;
  std::shared_ptr<MacOSWayfernSettingsStore> store_;
  std::shared_ptr<OvertakenStore> overtaken_;
  std::shared_ptr<WayfernSettingsHandle> handle_;
  std::vector<Failure> reports_;
};

TEST_F(SettingsHandleTest, AStreamOfAFreshHandleStartsWithTheLoadedStateNeverIdle) {
  auto stream = await(handle_->stateUpdates());

  const auto first = pending(*stream);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->kind(), State::Case::ready);
  EXPECT_EQ(first->baseSnapshot()->revision, SettingsRevision{1});
  EXPECT_TRUE(std::filesystem::exists(settingsPath()));
}

TEST_F(SettingsHandleTest, ASlowObserverSkipsToTheNewestState) {
  auto stream = await(handle_->stateUpdates());
  ASSERT_TRUE(pending(*stream));
  auto other = await(handle_->stateUpdates());

  await(handle_->setTheme(WayfernTheme::light));
  const auto latest = await(handle_->setTheme(WayfernTheme::dark)).value();

  EXPECT_EQ(pending(*stream), State::ready(latest));
  EXPECT_FALSE(pending(*stream));
  EXPECT_EQ(pending(*other), State::ready(latest));
}

TEST_F(SettingsHandleTest, ConcurrentFirstCallersReadTheFileOnce) {
  placeSettings(testing::settingsFixtureText(13));
  auto reads = std::make_shared<std::atomic<int>>(0);
  rebuild([reads](const std::filesystem::path& path) {
    ++*reads;
    return foundation::readRegularFile(path, 1 << 20);
  });

  auto first = boost::asio::co_spawn(io_, handle_->currentState(), boost::asio::use_future);
  auto second = boost::asio::co_spawn(io_, handle_->currentSnapshot(), boost::asio::use_future);
  io_.run();

  EXPECT_EQ(first.get().kind(), State::Case::ready);
  EXPECT_EQ(second.get()->revision, SettingsRevision{9});
  EXPECT_EQ(reads->load(), 1);
}

TEST_F(SettingsHandleTest, WithoutAnySnapshotSavesThrowTheReadFailureAndTouchNothing) {
  const std::string bytes = testing::settingsFixtureText(13);
  placeSettings(bytes, 0644);
  const auto refused = Failure::insecurePermissions(settingsPath().string(), 0644);

  EXPECT_EQ(await(handle_->currentState()), State::failed(std::nullopt, refused));
  EXPECT_EQ(await(handle_->setTheme(WayfernTheme::light)), std::unexpected(refused));
  EXPECT_EQ(await(handle_->currentSnapshot()), std::unexpected(refused));
  EXPECT_EQ(await(handle_->threadPermissionRecoverySnapshot(testing::threadNamed("thr_a"))), std::unexpected(refused));
  EXPECT_EQ(storedBytes(), bytes);
  EXPECT_EQ(reports_, std::vector{refused}) << "only the load's transition is reported";

  // Only a reload reads the file again.
  ::chmod(settingsPath().c_str(), 0600);
  EXPECT_EQ(await(handle_->currentState()).kind(), State::Case::failed);
  EXPECT_EQ(await(handle_->currentState(true)).kind(), State::Case::ready);
}

TEST_F(SettingsHandleTest, AFailedSaveKeepsThePreviousSnapshotUntilTheNextSuccess) {
  auto stream = await(handle_->stateUpdates());
  const auto loaded = *pending(*stream)->baseSnapshot();
  const std::vector<MascotAppearanceID> six = [] {
    std::vector<MascotAppearanceID> ids;
    for (const char* name : {"a", "b", "c", "d", "e", "f"}) ids.push_back(*MascotAppearanceID::make(name));
    return ids;
  }();
  const auto invalid = Failure::validation(SettingsValidationFailure::invalidHomeMascotAppearanceCount(6));

  EXPECT_EQ(await(handle_->setMascotAppearance(std::nullopt, six)), std::unexpected(invalid));
  EXPECT_EQ(pending(*stream), State::failed(loaded, invalid));

  const auto themed = await(handle_->setTheme(WayfernTheme::dark));
  ASSERT_TRUE(themed);
  EXPECT_EQ(themed->revision, SettingsRevision{2});
  EXPECT_EQ(pending(*stream), State::ready(*themed));
  EXPECT_EQ(reports_, std::vector{invalid});
}

TEST_F(SettingsHandleTest, ASaveWithNothingToChangePublishesTheSameSnapshotAgain) {
  auto stream = await(handle_->stateUpdates());
  pending(*stream);
  const auto recorded = await(handle_->markMenuBarMascotHintShown()).value();

  EXPECT_EQ(await(handle_->markMenuBarMascotHintShown()), recorded);
  EXPECT_EQ(pending(*stream), State::ready(recorded));
}

TEST_F(SettingsHandleTest, AConflictWithoutRetryFailsOnceAndTheNextSaveStartsFromTheStoredRevision) {
  const auto loaded = await(handle_->currentSnapshot()).value();
  const auto overtaking = await(store_->setGlobalShortcut(loaded.revision, WayfernGlobalShortcut::doubleShift)).value();

  EXPECT_EQ(await(handle_->setTheme(WayfernTheme::light)),
            std::unexpected(Failure::revisionConflict(SettingsRevision{1}, SettingsRevision{2})));
  // The state now holds what the store holds, so the other save's change is not shown as lost.
  EXPECT_EQ(await(handle_->currentState()),
            State::failed(overtaking, Failure::revisionConflict(SettingsRevision{1}, SettingsRevision{2})));

  const auto retried = await(handle_->setTheme(WayfernTheme::light));
  ASSERT_TRUE(retried);
  EXPECT_EQ(retried->revision, SettingsRevision{3});
  EXPECT_EQ(retried->values.globalShortcut, WayfernGlobalShortcut::doubleShift);
}

TEST_F(SettingsHandleTest, ARetryingSaveIsAppliedOnceMoreOnTopOfTheStoredValues) {
  await(handle_->currentState());
  overtaken_->overtakeNextHintRecords = 1;

  const auto marked = await(handle_->markFullscreenMascotHandoffHintShown());

  ASSERT_TRUE(marked);
  EXPECT_EQ(marked->revision, SettingsRevision{3});
  EXPECT_TRUE(marked->values.hasShownFullscreenMascotHandoffHint);
  EXPECT_EQ(marked->values.globalShortcut, WayfernGlobalShortcut::doubleShift);
  EXPECT_EQ(await(handle_->currentState()), State::ready(*marked));
  EXPECT_TRUE(reports_.empty());
}

TEST_F(SettingsHandleTest, ARetryThatMeetsASecondConflictFailsWithIt) {
  await(handle_->currentState());
  overtaken_->overtakeNextHintRecords = 2;

  EXPECT_EQ(await(handle_->markFullscreenMascotHandoffHintShown()),
            std::unexpected(Failure::revisionConflict(SettingsRevision{2}, SettingsRevision{3})));
  EXPECT_EQ(reports_.size(), 1u);
}

TEST_F(SettingsHandleTest, RecoverySnapshotsAreLookedUpWithoutTouchingTheState) {
  placeSettings(testing::settingsFixtureText(13));
  rebuild();

  const auto stored = await(handle_->threadPermissionRecoverySnapshot(testing::threadNamed("thr_a")));
  const auto missing = await(handle_->threadPermissionRecoverySnapshot(testing::threadNamed("thr_none")));

  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->workspacePath(), "/home/user/a");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
  EXPECT_EQ(await(handle_->currentState()).baseSnapshot()->revision, SettingsRevision{9});
}

TEST_F(SettingsHandleTest, EachSaveReachesItsOwnStoredValue) {
  const auto recovery = *ThreadPermissionRecoverySnapshot::initValidating(
      testing::threadNamed("thr_x"), WorkspaceLocation::file("/x"), testing::requestApprovalConfiguration());
  const LastAcceptedComposerConfiguration configuration{"route", "catalog", "low", AgentModeSelection::requestApproval(),
                                                        testing::requestApprovalConfiguration()};

  ASSERT_TRUE(await(handle_->setPreferredModelService(ModelService::vodidud)));
  ASSERT_TRUE(await(handle_->commitComposerConfiguration(configuration, recovery)));
  ASSERT_TRUE(await(handle_->setPreferredComposerModel("route", std::nullopt)));
  ASSERT_TRUE(await(handle_->setPreferredComposerAgentMode(AgentModeSelection::approveForMe())));
  ASSERT_TRUE(await(handle_->setLanguagePreference(WayfernLanguagePreference::arabic)));
  ASSERT_TRUE(await(handle_->setGlobalShortcut(WayfernGlobalShortcut::doubleCommand)));
  ASSERT_TRUE(await(handle_->setMascotVisibility(false, true)));
  const auto last = await(handle_->saveThreadPermissionRecoverySnapshot(recovery));

  ASSERT_TRUE(last);
  EXPECT_EQ(last->revision, SettingsRevision{9});
  const WayfernSettingsValues& values = last->values;
  EXPECT_EQ(values.preferredModelService, ModelService::vodidud);
  EXPECT_EQ(values.lastAcceptedComposerConfiguration, configuration);
  EXPECT_EQ(values.preferredComposerModelRouteID, "route");
  EXPECT_EQ(values.preferredComposerAgentMode, AgentModeSelection::approveForMe());
  EXPECT_EQ(values.languagePreference, WayfernLanguagePreference::arabic);
  EXPECT_EQ(values.globalShortcut, WayfernGlobalShortcut::doubleCommand);
  EXPECT_FALSE(values.isMascotVisible);
  EXPECT_EQ(values.threadPermissionRecoverySnapshots, std::vector{recovery});

  // A new launch reads what was written.
  rebuild();
  EXPECT_EQ(await(handle_->currentSnapshot()), last);
}

}  // namespace
}  // namespace wayfern
