#pragma once
// WayfernSettingsHandle: the application's settings service. Every reader of a stored preference asks
// it for the current state or follows its state stream; every change is one per-setting save carrying
// the revision it started from to the settings store. It publishes results only: `ready` with the new
// snapshot, or `failed` with the failure and the snapshot still in force. Every transition into
// `failed` is reported to error reporting. Built once at launch; reads nothing until first asked.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/home_settings/settings_handle/wayfern_settings_state.hpp"
#include "foundation/concurrency/observer_stream.hpp"
#include "app/home_settings/settings_store/wayfern_settings_storing.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

// The handle's state first, then every state it publishes.
using WayfernSettingsStateStream = foundation::ObserverStream<WayfernSettingsState>;

class WayfernSettingsHandle final : public foundation::Actor,
                                    public std::enable_shared_from_this<WayfernSettingsHandle> {
  struct ConstructionToken {};

 public:
  using FailureReporter = std::function<void(const SettingsStoreFailure&)>;
  using ThreadSnapshotLookup = std::expected<std::optional<ThreadPermissionRecoverySnapshot>, SettingsStoreFailure>;

  // `reportFailure`: called with the failure of every transition into `failed`; error reporting's
  // "settings_persistence" report unless a test records them.
  static std::shared_ptr<WayfernSettingsHandle> create(const boost::asio::any_io_executor& executor,
                                                       std::shared_ptr<WayfernSettingsStoring> store,
                                                       FailureReporter reportFailure = {});
  WayfernSettingsHandle(ConstructionToken, const boost::asio::any_io_executor& executor,
                        std::shared_ptr<WayfernSettingsStoring> store, FailureReporter reportFailure);

  // Loads when idle; with `reloadIfFailed`, a failed state reads the file again keeping its active snapshot.
  boost::asio::awaitable<WayfernSettingsState> currentState(bool reloadIfFailed = false);
  // The base snapshot, after a load when idle; the failure of a failed state without one.
  boost::asio::awaitable<SettingsStoreResult> currentSnapshot();
  // Loads when idle, then a stream that delivers the current state at once and every later one.
  boost::asio::awaitable<std::unique_ptr<WayfernSettingsStateStream>> stateUpdates();
  boost::asio::awaitable<ThreadSnapshotLookup> threadPermissionRecoverySnapshot(ThreadID threadID);
  // Reads through the store and publishes the outcome, unless the state changed meanwhile. Never fails.
  boost::asio::awaitable<void> load(std::optional<WayfernSettingsSnapshot> activeSnapshot);

  // Saves, one per setting. Each returns the new snapshot; the retrying ones (marked) apply their change
  // once more on top of the stored values after a revision conflict.
  boost::asio::awaitable<std::expected<void, SettingsStoreFailure>> setPreferredModelService(ModelService service);
  boost::asio::awaitable<SettingsStoreResult> commitComposerConfiguration(  // retrying
      LastAcceptedComposerConfiguration configuration, ThreadPermissionRecoverySnapshot recoverySnapshot);
  boost::asio::awaitable<SettingsStoreResult> saveThreadPermissionRecoverySnapshot(  // retrying
      ThreadPermissionRecoverySnapshot snapshot);
  boost::asio::awaitable<SettingsStoreResult> setPreferredComposerModel(  // retrying
      std::optional<std::string> modelRouteID, std::optional<std::string> reasoningEffort);
  boost::asio::awaitable<SettingsStoreResult> setPreferredComposerAgentMode(AgentModeSelection agentMode);  // retrying
  boost::asio::awaitable<SettingsStoreResult> setTheme(WayfernTheme theme);
  boost::asio::awaitable<SettingsStoreResult> setLanguagePreference(WayfernLanguagePreference preference);
  boost::asio::awaitable<SettingsStoreResult> setGlobalShortcut(WayfernGlobalShortcut shortcut);
  boost::asio::awaitable<SettingsStoreResult> setMascotAppearance(
      std::optional<MascotAppearanceID> appearanceID, std::optional<std::vector<MascotAppearanceID>> homeAppearanceIDs);
  boost::asio::awaitable<SettingsStoreResult> setMascotVisibility(bool isVisible, bool confirmHide);
  boost::asio::awaitable<SettingsStoreResult> markFullscreenMascotHandoffHintShown();  // retrying
  boost::asio::awaitable<SettingsStoreResult> markMenuBarMascotHintShown();            // retrying

 private:
  using StoreCall =
      std::function<boost::asio::awaitable<SettingsStoreResult>(WayfernSettingsStoring&, SettingsRevision)>;
  enum class ConflictRetry { none, once };

  boost::asio::awaitable<SettingsStoreResult> save(StoreCall call, ConflictRetry retry);
  boost::asio::awaitable<SettingsStoreResult> saveOnStrand(StoreCall call, ConflictRetry retry);
  boost::asio::awaitable<void> loadOnStrand(std::optional<WayfernSettingsSnapshot> activeSnapshot);
  // The base snapshot after a load when idle, or the failure of a failed state without one.
  boost::asio::awaitable<SettingsStoreResult> baseSnapshotOnStrand();
  // The newest snapshot the store knows after a revision conflict, else `base`.
  boost::asio::awaitable<WayfernSettingsSnapshot> snapshotAfterConflict(WayfernSettingsSnapshot base);
  void transition(WayfernSettingsState state);
  void addStateObserver(std::shared_ptr<WayfernSettingsStateStream::Sink> sink, const foundation::Uuid& observerID);
  boost::asio::awaitable<void> removeStateObserver(foundation::Uuid observerID);

  const std::shared_ptr<WayfernSettingsStoring> store_;
  const FailureReporter reportFailure_;
  // Strand only.
  WayfernSettingsState state_ = WayfernSettingsState::idle();
  std::map<foundation::Uuid, std::shared_ptr<WayfernSettingsStateStream::Sink>> observers_;
};

}  // namespace wayfern
