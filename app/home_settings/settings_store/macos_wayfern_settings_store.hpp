#pragma once
// MacOSWayfernSettingsStore: the one object that reads and writes the settings file. It keeps the last
// known snapshot and accepts an update only against the stored revision; every accepted change is
// validated as a whole and written with the revision raised by one. After its first load it never
// reads the file again; it assumes it is the file's only writer.
#include <boost/asio/any_io_executor.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/shared_values/conversation_history_thread_presence.hpp"
#include "app/home_settings/settings_store/persisted_settings_envelope.hpp"
#include "app/home_settings/settings_store/settings_file.hpp"
#include "app/home_settings/settings_store/wayfern_settings_storing.hpp"
#include "foundation/concurrency/actor.hpp"

namespace wayfern {

class MacOSWayfernSettingsStore final : public WayfernSettingsStoring, public foundation::Actor {
 public:
  // Every operation runs whole on the store's strand, with no wait between reading the snapshot,
  // checking the revision and writing, and blocks for at most one bounded read or write: `executor`
  // must be one no other actor shares (a thread of its own). `presence` tells which threads are gone,
  // so that their recovery snapshots are dropped.
  MacOSWayfernSettingsStore(const boost::asio::any_io_executor& executor, SettingsFile file,
                            std::shared_ptr<const ConversationHistoryThreadPresence> presence);

  const std::filesystem::path& fileURL() const { return file_.fileURL(); }

  boost::asio::awaitable<SettingsStoreResult> currentSnapshot() override;
  boost::asio::awaitable<SettingsStoreResult> setPreferredModelService(SettingsRevision expectedRevision,
                                                                       ModelService service) override;
  boost::asio::awaitable<SettingsStoreResult> markMenuBarMascotHintShown(SettingsRevision expectedRevision) override;
  boost::asio::awaitable<SettingsStoreResult> acceptComposerConfiguration(
      SettingsRevision expectedRevision, LastAcceptedComposerConfiguration configuration, ThreadID threadID,
      std::string workspacePath, ResolvedPermissionConfiguration permissionConfiguration) override;
  boost::asio::awaitable<SettingsStoreResult> setComposerModelPreferences(
      SettingsRevision expectedRevision, std::optional<std::string> modelRouteID,
      std::optional<std::string> reasoningEffort) override;
  boost::asio::awaitable<SettingsStoreResult> setPreferredComposerAgentMode(
      SettingsRevision expectedRevision, std::optional<AgentModeSelection> agentMode) override;
  boost::asio::awaitable<SettingsStoreResult> recordThreadPermissionRecoverySnapshot(
      SettingsRevision expectedRevision, ThreadID threadID, std::string workspacePath,
      ResolvedPermissionConfiguration permissionConfiguration) override;
  boost::asio::awaitable<SettingsStoreResult> setTheme(SettingsRevision expectedRevision, WayfernTheme theme) override;
  boost::asio::awaitable<SettingsStoreResult> setLanguagePreference(SettingsRevision expectedRevision,
                                                                    WayfernLanguagePreference preference) override;
  boost::asio::awaitable<SettingsStoreResult> setGlobalShortcut(SettingsRevision expectedRevision,
                                                                WayfernGlobalShortcut shortcut) override;
  boost::asio::awaitable<SettingsStoreResult> setMascotAppearances(
      SettingsRevision expectedRevision, std::optional<MascotAppearanceID> appearanceID,
      std::optional<std::vector<MascotAppearanceID>> homeAppearanceIDs) override;
  boost::asio::awaitable<SettingsStoreResult> markFullscreenMascotHandoffHintShown(
      SettingsRevision expectedRevision) override;
  boost::asio::awaitable<SettingsStoreResult> setMascotVisibility(SettingsRevision expectedRevision, bool isVisible,
                                                                  bool confirmHide) override;

 private:
  // New values built from the current ones; nothing when the update has nothing to write.
  using ValuesChange = std::expected<std::optional<WayfernSettingsValues>, SettingsStoreFailure>;
  using ChangeOfValues = std::function<ValuesChange(const WayfernSettingsValues&)>;
  // Which size a write may reach: the file's limit, or less for a recording into the recovery list.
  enum class WriteBound { settingsFile, recoveryRecord };

  boost::asio::awaitable<SettingsStoreResult> update(SettingsRevision expectedRevision, ChangeOfValues change,
                                                     WriteBound bound = WriteBound::settingsFile);
  // An update that sets one field and writes, also when the value is the stored one.
  template <typename T>
  boost::asio::awaitable<SettingsStoreResult> replaceField(SettingsRevision expectedRevision,
                                                           T WayfernSettingsValues::*field, T value) {
    return update(expectedRevision, [field, value = std::move(value)](WayfernSettingsValues values) -> ValuesChange {
      values.*field = value;
      return values;
    });
  }
  SettingsStoreResult currentSnapshotNow();
  // The cached snapshot, loaded first when there is none; a failed load is not cached.
  std::expected<const WayfernSettingsSnapshot*, SettingsStoreFailure> cachedOrLoadedSnapshot();
  SettingsStoreResult updateNow(SettingsRevision expectedRevision, const ChangeOfValues& change, WriteBound bound);
  // `current` may be the cached snapshot itself, which this replaces last.
  SettingsStoreResult persist(WayfernSettingsValues values, const WayfernSettingsSnapshot& current, WriteBound bound);

  const SettingsFile file_;
  const std::shared_ptr<const ConversationHistoryThreadPresence> presence_;
  std::optional<WayfernSettingsSnapshot> cachedSnapshot_;  // strand only
  PersistedSettingsEnvelopeEncoder encoder_;              // strand only
};

}  // namespace wayfern
