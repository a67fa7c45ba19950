#include "app/home_settings/settings_store/macos_wayfern_settings_store.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <limits>
#include <memory>
#include <string>

#include "app/home_settings/settings_store/testing/await_result.hpp"
#include "app/home_settings/settings_store/testing/settings_file_fixture.hpp"
#include "app/home_settings/settings_store/thread_permission_recovery_list.hpp"

namespace wayfern {
namespace {

using Failure = SettingsStoreFailure;
using testing::requestApprovalConfiguration;
using testing::threadNamed;

constexpr SettingsRevision kLastRevision{std::numeric_limits<std::uint64_t>::max()};

ThreadPermissionRecoverySnapshot recoverySnapshot(std::string_view threadID, const std::string& path) {
  return *ThreadPermissionRecoverySnapshot::initValidating(threadNamed(threadID), WorkspaceLocation::file(path),
                                                           requestApprovalConfiguration());
}

std::vector<MascotAppearanceID> mascots(std::initializer_list<const char*> names) {
  std::vector<MascotAppearanceID> ids;
  for (const char* name : names) ids.push_back(*MascotAppearanceID::make(name));
  return ids;
}

LastAcceptedComposerConfiguration composerConfiguration(std::string routeID) {
  return {std::move(routeID), "catalog-1", "medium", AgentModeSelection::requestApproval(),
          requestApprovalConfiguration()};
}

class SettingsStoreTest : public ::testing::Test, protected testing::SettingsFileFixture {
 protected:
  MacOSWayfernSettingsStore& store() {
    if (!store_) store_.emplace(io_.get_executor(), SettingsFile(settingsPath()), deletedThreads_);
    return *store_;
  }

  template <typename T>
  T await(boost::asio::awaitable<T> operation) {
    return testing::awaitResult(io_, std::move(operation));
  }

  WayfernSettingsSnapshot current() { return await(store().currentSnapshot()).value(); }

  // Puts a file the store's own writer would write.
  void placeSnapshot(const WayfernSettingsSnapshot& snapshot) {
    placeSettings("");
    ASSERT_TRUE(SettingsFile(settingsPath()).writeAtomically(snapshot));
  }

  boost::asio::io_context io_;
  std::shared_ptr<ConversationHistoryDeletedThreads> deletedThreads_ = std::make_shared<ConversationHistoryDeletedThreads>();
  std::optional<MacOSWayfernSettingsStore> store_;
};

TEST_F(SettingsStoreTest, EveryAcceptedUpdateWritesTheNextRevisionAndAStaleOneWritesNothing) {
  const auto first = current();
  ASSERT_EQ(first.revision, SettingsRevision{1});

  const auto unchangedTheme = await(store().setTheme(first.revision, first.values.theme));
  ASSERT_TRUE(unchangedTheme);
  EXPECT_EQ(unchangedTheme->revision, SettingsRevision{2});
  const std::string written = storedBytes();

  EXPECT_EQ(await(store().setTheme(first.revision, WayfernTheme::dark)),
            std::unexpected(Failure::revisionConflict(SettingsRevision{1}, SettingsRevision{2})));
  EXPECT_EQ(storedBytes(), written);
  EXPECT_EQ(current(), *unchangedTheme);
}

TEST_F(SettingsStoreTest, EachUpdateChangesOnlyItsOwnFields) {
  using Change = std::function<boost::asio::awaitable<SettingsStoreResult>(MacOSWayfernSettingsStore&, SettingsRevision)>;
  using Values = WayfernSettingsValues;
  struct Case {
    const char* name;
    Change change;
    std::function<void(Values&)> expected;
  };
  const auto home = mascots({"a", "b", "c", "d", "e", "f", "g"});
  const Case cases[] = {
      {"model service", [](auto& s, auto r) { return s.setPreferredModelService(r, ModelService::vodidud); },
       [](Values& v) { v.preferredModelService = ModelService::vodidud; }},
      {"menu-bar hint", [](auto& s, auto r) { return s.markMenuBarMascotHintShown(r); },
       [](Values& v) { v.hasShownMenuBarMascotHint = true; }},
      {"composer preferences", [](auto& s, auto r) { return s.setComposerModelPreferences(r, "route", "high"); },
       [](Values& v) {
         v.preferredComposerModelRouteID = "route";
         v.preferredComposerReasoningEffort = "high";
       }},
      {"agent mode", [](auto& s, auto r) { return s.setPreferredComposerAgentMode(r, AgentModeSelection::fullAccess()); },
       [](Values& v) { v.preferredComposerAgentMode = AgentModeSelection::fullAccess(); }},
      {"language", [](auto& s, auto r) { return s.setLanguagePreference(r, WayfernLanguagePreference::thai); },
       [](Values& v) { v.languagePreference = WayfernLanguagePreference::thai; }},
      {"shortcut", [](auto& s, auto r) { return s.setGlobalShortcut(r, WayfernGlobalShortcut::doubleShift); },
       [](Values& v) { v.globalShortcut = WayfernGlobalShortcut::doubleShift; }},
      {"mascots", [home](auto& s, auto r) { return s.setMascotAppearances(r, home[2], home); },
       [home](Values& v) {
         v.mascotAppearanceID = home[2];
         v.homeMascotAppearanceIDs = home;
       }},
      {"fullscreen hint", [](auto& s, auto r) { return s.markFullscreenMascotHandoffHintShown(r); },
       [](Values& v) { v.hasShownFullscreenMascotHandoffHint = true; }},
      {"hide confirmed", [](auto& s, auto r) { return s.setMascotVisibility(r, false, true); },
       [](Values& v) {
         v.isMascotVisible = false;
         v.hasConfirmedMascotHide = true;
       }},
      {"snapshot", [](auto& s, auto r) {
         return s.recordThreadPermissionRecoverySnapshot(r, threadNamed("t"), "/w", requestApprovalConfiguration());
       },
       [](Values& v) { v.threadPermissionRecoverySnapshots = {recoverySnapshot("t", "/w")}; }},
      {"composer configuration", [](auto& s, auto r) {
         return s.acceptComposerConfiguration(r, composerConfiguration("route"), threadNamed("t"), "/w/",
                                              requestApprovalConfiguration());
       },
       [](Values& v) {
         v.lastAcceptedComposerConfiguration = composerConfiguration("route");
         v.threadPermissionRecoverySnapshots = {recoverySnapshot("t", "/w")};
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WayfernSettingsValues base;
    base.theme = WayfernTheme::light;
    base.preferredComposerModelRouteID = "kept";
    placeSnapshot({SettingsRevision{3}, base});
    store_.reset();

    const auto changed = await(c.change(store(), SettingsRevision{3}));

    Values expected = base;
    c.expected(expected);
    ASSERT_TRUE(changed) << changed.error().code();
    EXPECT_EQ(*changed, (WayfernSettingsSnapshot{SettingsRevision{4}, expected}));
    EXPECT_EQ(SettingsFile(settingsPath()).decodeCurrentEnvelope(storedBytes()), *changed);
  }
}

TEST_F(SettingsStoreTest, ConditionalUpdatesWithNothingToChangeReturnTheSnapshotAndWriteNothing) {
  WayfernSettingsValues values;
  values.hasShownMenuBarMascotHint = true;
  values.hasShownFullscreenMascotHandoffHint = true;
  values.isMascotVisible = false;
  values.hasConfirmedMascotHide = true;
  placeSnapshot({SettingsRevision{8}, values});
  const std::string bytes = storedBytes();
  const auto snapshot = current();

  EXPECT_EQ(await(store().markMenuBarMascotHintShown(SettingsRevision{8})), snapshot);
  EXPECT_EQ(await(store().markFullscreenMascotHandoffHintShown(SettingsRevision{8})), snapshot);
  EXPECT_EQ(await(store().setMascotVisibility(SettingsRevision{8}, false, false)), snapshot);
  EXPECT_EQ(await(store().setMascotVisibility(SettingsRevision{8}, false, true)), snapshot);
  EXPECT_EQ(storedBytes(), bytes);

  // Showing the mascot again keeps the earlier confirmation.
  const auto shown = await(store().setMascotVisibility(SettingsRevision{8}, true, false));
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->values.isMascotVisible);
  EXPECT_TRUE(shown->values.hasConfirmedMascotHide);
}

TEST_F(SettingsStoreTest, PreferredModelServiceIsKeptAndAnAbsentOneBecomesTheDefaultAtTheNextWrite) {
  const auto vodidud = await(store().setPreferredModelService(current().revision, ModelService::vodidud)).value();
  const auto themed = await(store().setTheme(vodidud.revision, WayfernTheme::light)).value();
  EXPECT_EQ(themed.values.preferredModelService, ModelService::vodidud);

  placeSettings(testing::settingsFixtureText(11));  // its migrated values hold no model service
  store_.reset();
  const auto migrated = current();
  ASSERT_FALSE(migrated.values.preferredModelService);
  const auto next = await(store().setTheme(migrated.revision, WayfernTheme::light)).value();
  EXPECT_EQ(next.values.preferredModelService, ModelService::corvane);
  EXPECT_EQ(*storedDocument().find("values")->find("preferredModelService"), foundation::Json("corvane"));
}

TEST_F(SettingsStoreTest, RecoverySnapshotsAreReplacedPerThreadAndKeptSorted) {
  auto revision = current().revision;
  for (const char* thread : {"thr_c", "thr_a", "thr_b"}) {
    revision = await(store().recordThreadPermissionRecoverySnapshot(revision, threadNamed(thread), "/old",
                                                                     requestApprovalConfiguration()))
                   ->revision;
  }
  const auto replaced = await(store().recordThreadPermissionRecoverySnapshot(revision, threadNamed("thr_b"), "/new",
                                                                            requestApprovalConfiguration()));

  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->values.threadPermissionRecoverySnapshots,
            (std::vector{recoverySnapshot("thr_a", "/old"), recoverySnapshot("thr_b", "/new"),
                         recoverySnapshot("thr_c", "/old")}));
}

TEST_F(SettingsStoreTest, RejectedInputFailsWithValidationAndWritesNothing) {
  using Validation = SettingsValidationFailure;
  const auto pathInvalid = Failure::validation(
      Validation::threadPermissionSnapshotInvalid(ThreadPermissionRecoveryValidationFailure::workspacePathInvalid));
  auto inconsistent = requestApprovalConfiguration();
  inconsistent.approvalPolicy = AgentApprovalPolicy::never;
  struct Case {
    const char* name;
    std::function<boost::asio::awaitable<SettingsStoreResult>(MacOSWayfernSettingsStore&)> update;
    Failure failure;
  };
  const Case cases[] = {
      {"relative path",
       [](auto& s) { return s.recordThreadPermissionRecoverySnapshot(SettingsRevision{1}, threadNamed("t"), "w", requestApprovalConfiguration()); },
       pathInvalid},
      {"parent component",
       [](auto& s) { return s.recordThreadPermissionRecoverySnapshot(SettingsRevision{1}, threadNamed("t"), "/w/../x", requestApprovalConfiguration()); },
       pathInvalid},
      {"inconsistent configuration",
       [inconsistent](auto& s) { return s.recordThreadPermissionRecoverySnapshot(SettingsRevision{1}, threadNamed("t"), "/w", inconsistent); },
       Failure::validation(Validation::threadPermissionSnapshotInvalid(
           ThreadPermissionRecoveryValidationFailure::permissionConfigurationInvalid))},
      // The configuration is checked before the snapshot, whose path is invalid too.
      {"empty route",
       [](auto& s) { return s.acceptComposerConfiguration(SettingsRevision{1}, composerConfiguration(""), threadNamed("t"), "w", requestApprovalConfiguration()); },
       Failure::validation(Validation::emptyComposerConfigurationField(SettingsComposerConfigurationField::modelRouteID))},
      {"long effort",
       [](auto& s) { return s.setComposerModelPreferences(SettingsRevision{1}, "route", std::string(257, 'e')); },
       Failure::validation(Validation::composerConfigurationFieldTooLong(SettingsComposerConfigurationField::reasoningEffort))},
      // The loader refuses these lists, so the store never writes them.
      {"six home mascots",
       [](auto& s) { return s.setMascotAppearances(SettingsRevision{1}, std::nullopt, mascots({"a", "b", "c", "d", "e", "f"})); },
       Failure::validation(Validation::invalidHomeMascotAppearanceCount(6))},
      {"repeated home mascot",
       [](auto& s) { return s.setMascotAppearances(SettingsRevision{1}, std::nullopt, mascots({"a", "b", "c", "d", "e", "f", "a"})); },
       Failure::validation(Validation::duplicateHomeMascotAppearance())},
  };
  const std::string bytes = (current(), storedBytes());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(await(c.update(store())), std::unexpected(c.failure));
    EXPECT_EQ(storedBytes(), bytes);
    EXPECT_EQ(current().revision, SettingsRevision{1});
  }

  const auto cleared = await(store().setComposerModelPreferences(SettingsRevision{1}, std::nullopt, std::nullopt));
  ASSERT_TRUE(cleared);
  EXPECT_EQ(cleared->revision, SettingsRevision{2});
  EXPECT_FALSE(cleared->values.preferredComposerModelRouteID);
}

TEST_F(SettingsStoreTest, AtTheLastRevisionOnlyReadsAndWritelessUpdatesSucceed) {
  WayfernSettingsValues values;
  values.hasShownFullscreenMascotHandoffHint = true;
  placeSnapshot({kLastRevision, values});

  EXPECT_EQ(current().revision, kLastRevision);
  EXPECT_EQ(await(store().setTheme(kLastRevision, WayfernTheme::dark)), std::unexpected(Failure::revisionExhausted()));
  EXPECT_EQ(await(store().setMascotAppearances(kLastRevision, std::nullopt, std::nullopt)),
            std::unexpected(Failure::revisionExhausted()));
  EXPECT_TRUE(await(store().markFullscreenMascotHandoffHintShown(kLastRevision)));
  EXPECT_TRUE(await(store().setMascotVisibility(kLastRevision, true, false)));
  EXPECT_EQ(current().revision, kLastRevision);
}

TEST_F(SettingsStoreTest, AFailedLoadIsNotCachedAndTheNextOperationReadsAgain) {
  placeSnapshot({SettingsRevision{4}, WayfernSettingsValues::defaultValues()});
  ::chmod(settingsPath().c_str(), 0640);

  EXPECT_EQ(await(store().setTheme(SettingsRevision{4}, WayfernTheme::dark)),
            std::unexpected(Failure::insecurePermissions(settingsPath().string(), 0640)));

  ::chmod(settingsPath().c_str(), 0600);
  EXPECT_EQ(await(store().setTheme(SettingsRevision{4}, WayfernTheme::dark))->revision, SettingsRevision{5});
}

// A near-limit file as an earlier version could leave it: 2,000 recovery snapshots, close to 1 MiB.
class SettingsStoreBoundTest : public SettingsStoreTest {
 protected:
  static std::string threadName(int index) { return "thread-" + std::to_string(10'000 + index); }

  void placeSnapshots(int count, std::size_t pathLength) {
    WayfernSettingsValues values;
    for (int index = 0; index < count; ++index) {
      values.threadPermissionRecoverySnapshots.push_back(
          recoverySnapshot(threadName(index), "/" + std::string(pathLength, 'p')));
    }
    placeSnapshot({SettingsRevision{50}, values});
  }
};

TEST_F(SettingsStoreBoundTest, AFullListRefusesNewThreadsButNeverBlocksTheOtherSettings) {
  placeSnapshots(2'000, 285);
  const auto size = storedBytes().size();
  ASSERT_GT(size, 1'048'576u * 9 / 10);
  ASSERT_LT(size, 1'048'576u);

  EXPECT_EQ(await(store().recordThreadPermissionRecoverySnapshot(SettingsRevision{50}, threadNamed("new"), "/w",
                                                                  requestApprovalConfiguration())),
            std::unexpected(Failure::threadPermissionSnapshotLimitReached()));
  EXPECT_EQ(storedBytes().size(), size);

  auto revision = SettingsRevision{50};
  revision = await(store().setTheme(revision, WayfernTheme::dark)).value().revision;
  revision = await(store().setLanguagePreference(revision, WayfernLanguagePreference::followSystem)).value().revision;
  revision = await(store().setComposerModelPreferences(revision, std::string(256, 'r'), std::string(256, 'e'))).value().revision;
  EXPECT_EQ(revision, SettingsRevision{53});

  // Once the history reports threads gone, their entries make room.
  for (int index = 0; index < 1'500; ++index) deletedThreads_->recordDeleted(threadNamed(threadName(index)));
  const auto recorded = await(store().recordThreadPermissionRecoverySnapshot(revision, threadNamed("new"), "/w",
                                                                            requestApprovalConfiguration()));
  ASSERT_TRUE(recorded) << recorded.error().code();
  EXPECT_EQ(recorded->values.threadPermissionRecoverySnapshots.size(), 501u);
  EXPECT_LT(storedBytes().size(), size / 3);
}

TEST_F(SettingsStoreBoundTest, TheListHoldsAThousandThreads) {
  placeSnapshots(static_cast<int>(kMaximumThreadPermissionRecoverySnapshots) - 1, 1);
  const auto full = await(store().recordThreadPermissionRecoverySnapshot(SettingsRevision{50}, threadNamed("new"), "/w",
                                                                        requestApprovalConfiguration()));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->values.threadPermissionRecoverySnapshots.size(), kMaximumThreadPermissionRecoverySnapshots);

  EXPECT_EQ(await(store().recordThreadPermissionRecoverySnapshot(full->revision, threadNamed("another"), "/w",
                                                                  requestApprovalConfiguration())),
            std::unexpected(Failure::threadPermissionSnapshotLimitReached()));
  // A thread already in the list may still change its entry.
  EXPECT_TRUE(await(store().recordThreadPermissionRecoverySnapshot(full->revision, threadNamed("new"), "/v",
                                                                    requestApprovalConfiguration())));
}

TEST_F(SettingsStoreBoundTest, ARecordingNeverTakesTheFileIntoTheLastQuarter) {
  placeSnapshots(900, 800);
  ASSERT_GT(storedBytes().size(), kMaximumSettingsBytesAfterRecoveryRecord);

  EXPECT_EQ(await(store().recordThreadPermissionRecoverySnapshot(SettingsRevision{50}, threadNamed("new"), "/w",
                                                                  requestApprovalConfiguration())),
            std::unexpected(Failure::threadPermissionSnapshotLimitReached()));
  EXPECT_TRUE(await(store().setGlobalShortcut(SettingsRevision{50}, WayfernGlobalShortcut::doubleCommand)));
}

}  // namespace
}  // namespace wayfern
