#include "app/home_settings/settings_handle/wayfern_settings_handle.hpp"

#include <boost/asio/co_spawn.hpp>

#include <utility>

#include "app/home_settings/settings_handle/settings_store_failure_reporting.hpp"
#include "foundation/contract/contract_violation.hpp"
#include "foundation/concurrency/spawned_task.hpp"

namespace wayfern {

namespace asio = boost::asio;

std::shared_ptr<WayfernSettingsHandle> WayfernSettingsHandle::create(const asio::any_io_executor& executor,
                                                                     std::shared_ptr<WayfernSettingsStoring> store,
                                                                     FailureReporter reportFailure) {
  if (!reportFailure) reportFailure = reportSettingsPersistenceFailure;
  return std::make_shared<WayfernSettingsHandle>(ConstructionToken{}, executor, std::move(store),
                                                 std::move(reportFailure));
}

WayfernSettingsHandle::WayfernSettingsHandle(ConstructionToken, const asio::any_io_executor& executor,
                                             std::shared_ptr<WayfernSettingsStoring> store,
                                             FailureReporter reportFailure)
    : Actor(executor), store_(std::move(store)), reportFailure_(std::move(reportFailure)) {
  if (!store_) foundation::contractViolation("WayfernSettingsHandle needs a settings store");
}

asio::awaitable<WayfernSettingsState> WayfernSettingsHandle::currentState(bool reloadIfFailed) {
  return onStrand([this, reloadIfFailed]() -> asio::awaitable<WayfernSettingsState> {
    if (state_.kind() == WayfernSettingsState::Case::idle) {
      co_await loadOnStrand(std::nullopt);
    } else if (reloadIfFailed && state_.kind() == WayfernSettingsState::Case::failed) {
      // Built apart from the await: g++ 12 evaluates both arms of a conditional inside a co_await.
      std::optional<WayfernSettingsSnapshot> active;
      if (const WayfernSettingsSnapshot* snapshot = state_.baseSnapshot()) active = *snapshot;
      co_await loadOnStrand(std::move(active));
    }
    co_return state_;
  });
}

asio::awaitable<SettingsStoreResult> WayfernSettingsHandle::currentSnapshot() {
  return onStrand([this]() { return baseSnapshotOnStrand(); });
}

asio::awaitable<std::unique_ptr<WayfernSettingsStateStream>> WayfernSettingsHandle::stateUpdates() {
  return onStrand([this]() -> asio::awaitable<std::unique_ptr<WayfernSettingsStateStream>> {
    if (state_.kind() == WayfernSettingsState::Case::idle) co_await loadOnStrand(std::nullopt);
    auto sink = WayfernSettingsStateStream::makeSink();
    const foundation::Uuid observerID = foundation::Uuid::random();
    addStateObserver(sink, observerID);
    // The removal holds the handle weakly, so an ending stream never keeps it alive.
    auto removeObserver = [handle = weak_from_this(), executor = asio::any_io_executor(strand()), observerID] {
      foundation::spawnTask(
          executor,
          [handle, observerID]() -> asio::awaitable<void> {
            if (auto alive = handle.lock()) co_await alive->removeStateObserver(observerID);
          }, "settings observer removal");
    };
    co_return std::make_unique<WayfernSettingsStateStream>(std::move(sink), std::move(removeObserver));
  });
}

asio::awaitable<WayfernSettingsHandle::ThreadSnapshotLookup> WayfernSettingsHandle::threadPermissionRecoverySnapshot(
    ThreadID threadID) {
  return onStrand([this, threadID = std::move(threadID)]() -> asio::awaitable<ThreadSnapshotLookup> {
    const auto base = co_await baseSnapshotOnStrand();
    if (!base) co_return std::unexpected(base.error());
    co_return base->threadPermissionRecoverySnapshot(threadID);
  });
}

asio::awaitable<void> WayfernSettingsHandle::load(std::optional<WayfernSettingsSnapshot> activeSnapshot) {
  return onStrand([this, activeSnapshot = std::move(activeSnapshot)]() { return loadOnStrand(activeSnapshot); });
}

asio::awaitable<std::expected<void, SettingsStoreFailure>> WayfernSettingsHandle::setPreferredModelService(
    ModelService service) {
  const auto saved = co_await save(
      [service](WayfernSettingsStoring& store, SettingsRevision revision) {  // co_await-temporary: trivial
        return store.setPreferredModelService(revision, service);
      },
      ConflictRetry::none);
  if (!saved) co_return std::unexpected(saved.error());
  co_return std::expected<void, SettingsStoreFailure>{};
}

asio::awaitable<SettingsStoreResult> WayfernSettingsHandle::commitComposerConfiguration(
    LastAcceptedComposerConfiguration configuration, ThreadPermissionRecoverySnapshot recoverySnapshot) {
  return save(
      [configuration = std::move(configuration), recoverySnapshot = std::move(recoverySnapshot)](
          WayfernSettingsStoring& store, SettingsRevision revision) {
        return store.acceptComposerConfiguration(revision, configuration, recoverySnapshot.threadID(),
                                                 recoverySnapshot.workspacePath(), recoverySnapshot.configuration());
      },
      ConflictRetry::once);
}

asio::awaitable<SettingsStoreResult> WayfernSettingsHandle::saveThreadPermissionRecoverySnapshot(
    ThreadPermissionRecoverySnapshot snapshot) {
  return save(
      [snapshot = std::move(snapshot)](WayfernSettingsStoring& store, SettingsRevision revision) {
        return store.recordThreadPermissionRecoverySnapshot(revision, snapshot.threadID(), snapshot.workspacePath(),
                                                            snapshot.configuration());
      },
      ConflictRetry::once);
}

asio::awaitable<SettingsStoreResult> WayfernSettingsHandle::setPreferredComposerModel(
    std::optional<std::string> modelRouteID, std::optional<std::string> reasoningEffort) {
  return save(
      [modelRouteID = std::move(modelRouteID), reasoningEffort = std::move(reasoningEffort)](
          WayfernSettingsStoring& store, SettingsRevision revision) {
        return store.setComposerModelPreferences(revision, modelRouteID, reasoningEffort);
      },
      ConflictRetry::once);
}

asio::awaitable<SettingsStoreResult> WayfernSettingsHandle::setPreferredComposerAgentMode(AgentModeSelection agentMode) {
  return save(
      [agentMode = std::move(agentMode)](WayfernSettingsStoring& store, SettingsRevision revision) {
        return store.setPreferredComposerAgentMode(revision, agentMode);
      },
      ConflictRetry::once);
}

asio::awaitable<SettingsStoreResult> WayfernSettingsHandle::setTheme(WayfernTheme theme) {
  return save([theme](WayfernSettingsStoring& store, SettingsRevision revision) { return store.setTheme(revision, theme); },
              ConflictRetry::none);
}

asio::awaitable<SettingsStoreResult> WayfernSettingsHandle::setLanguagePreference(WayfernLanguagePreference preference) {
  return save(
      [preference](WayfernSettingsStoring& store, SettingsRevision revision) {
        return store.setLanguagePreference(revision, preference);
      },
      ConflictRetry::none);
}

asio::awaitable<SettingsStoreResult> WayfernSettingsHandle::setGlobalShortcut(WayfernGlobalShortcut shortcut) {
  return save(
      [shortcut](WayfernSettingsStoring& store, SettingsRevision revision) {
        return store.setGlobalShortcut(revision, shortcut);
      },
      ConflictRetry::none);
}

asio::awaitable<SettingsStoreResult> WayfernSettingsHandle::setMascotAppearance(
    std::optional<MascotAppearanceID> appearanceID, std::optional<std::vector<MascotAppearanceID>> homeAppearanceIDs) {
  return save(
      [appearanceID = std::move(appearanceID), homeAppearanceIDs = std::move(homeAppearanceIDs)](
          WayfernSettingsStoring& store, SettingsRevision revision) {
        return store.setMascotAppearances(revision, appearanceID, homeAppearanceIDs);
      },
      ConflictRetry::none);
}

asio::awaitable<SettingsStoreResult> WayfernSettingsHandle::setMascotVisibility(bool isVisible, bool confirmHide) {
  return save(
      [isVisible, confirmHide](WayfernSettingsStoring& store, SettingsRevision revision) {
        return store.setMascotVisibility(revision, isVisible, confirmHide);
      },
      ConflictRetry::none);
}

asio::awaitable<SettingsStoreResult> WayfernSettingsHandle::markFullscreenMascotHandoffHintShown() {
  return save(
      [](WayfernSettingsStoring& store, SettingsRevision revision) {
        return store.markFullscreenMascotHandoffHintShown(revision);
      },
      ConflictRetry::once);
}

asio::awaitable<SettingsStoreResult> WayfernSettingsHandle::markMenuBarMascotHintShown() {
  return save(
      [](WayfernSettingsStoring& store, SettingsRevision revision) { return store.markMenuBarMascotHintShown(revision); },
      ConflictRetry::once);
}

asio::awaitable<SettingsStoreResult> WayfernSettingsHandle::save(StoreCall call, ConflictRetry retry) {
  return onStrand([this, call = std::move(call), retry]() { return saveOnStrand(call, retry); });
}

asio::awaitable<SettingsStoreResult> WayfernSettingsHandle::saveOnStrand(StoreCall call, ConflictRetry retry) {
  requireOwnStrand();
  const auto base = co_await baseSnapshotOnStrand();
  if (!base) co_return base;

  auto result = co_await call(*store_, base->revision);
  if (!result && result.error().kind() == SettingsStoreFailure::Case::revisionConflict &&
      retry == ConflictRetry::once) {
    const auto stored = co_await store_->currentSnapshot();
    if (!stored) {
      transition(WayfernSettingsState::failed(*base, stored.error()));
      co_return std::unexpected(stored.error());
    }
    result = co_await call(*store_, stored->revision);
  }
  if (result) {
    transition(WayfernSettingsState::ready(*result));
    co_return result;
  }
  // After a conflict the base snapshot is outdated: keeping it in force would fail every later save.
  WayfernSettingsSnapshot active = *base;
  if (result.error().kind() == SettingsStoreFailure::Case::revisionConflict) {
    active = co_await snapshotAfterConflict(*base);
  }
  transition(WayfernSettingsState::failed(std::move(active), result.error()));
  co_return result;
}

asio::awaitable<WayfernSettingsSnapshot> WayfernSettingsHandle::snapshotAfterConflict(WayfernSettingsSnapshot base) {
  const auto stored = co_await store_->currentSnapshot();
  co_return stored ? *stored : std::move(base);
}

asio::awaitable<SettingsStoreResult> WayfernSettingsHandle::baseSnapshotOnStrand() {
  requireOwnStrand();
  if (state_.kind() == WayfernSettingsState::Case::idle) co_await loadOnStrand(std::nullopt);
  if (const WayfernSettingsSnapshot* base = state_.baseSnapshot()) co_return *base;
  co_return std::unexpected(*state_.failure());
}

asio::awaitable<void> WayfernSettingsHandle::loadOnStrand(std::optional<WayfernSettingsSnapshot> activeSnapshot) {
  requireOwnStrand();
  const WayfernSettingsState before = state_;
  const auto loaded = co_await store_->currentSnapshot();
  // Another operation completed while the store worked: its outcome stands.
  if (state_ != before) co_return;
  transition(loaded ? WayfernSettingsState::ready(*loaded)
                    : WayfernSettingsState::failed(std::move(activeSnapshot), loaded.error()));
}

void WayfernSettingsHandle::transition(WayfernSettingsState state) {
  requireOwnStrand();
  if (const SettingsStoreFailure* failure = state.failure()) reportFailure_(*failure);
  state_ = std::move(state);
  for (const auto& [observerID, sink] : observers_) sink->yield(state_);
}

void WayfernSettingsHandle::addStateObserver(std::shared_ptr<WayfernSettingsStateStream::Sink> sink,
                                             const foundation::Uuid& observerID) {
  requireOwnStrand();
  sink->yield(state_);
  observers_.insert_or_assign(observerID, std::move(sink));
}

asio::awaitable<void> WayfernSettingsHandle::removeStateObserver(foundation::Uuid observerID) {
  return onStrand([this, observerID]() -> asio::awaitable<void> {
    observers_.erase(observerID);
    co_return;
  });
}

}  // namespace wayfern
