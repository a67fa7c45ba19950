#pragma once
// The settings store as its one caller, the settings handle, holds it: the current snapshot and twelve
// updates. Every update names the revision its change is based on and fails with revisionConflict,
// writing nothing, when that is not the stored revision; otherwise it returns the resulting snapshot.
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/shared_values/agent_mode_selection.hpp"
#include "app/shared_values/last_accepted_composer_configuration.hpp"
#include "app/shared_values/mascot_appearance_id.hpp"
#include "app/shared_values/model_service.hpp"
#include "app/shared_values/resolved_permission_configuration.hpp"
#include "app/shared_values/settings_store_failure.hpp"
#include "app/agent_ids/thread_id.hpp"
#include "app/shared_values/wayfern_global_shortcut.hpp"
#include "app/shared_values/wayfern_language.hpp"
#include "app/shared_values/wayfern_settings_snapshot.hpp"
#include "app/shared_values/wayfern_theme.hpp"

namespace wayfern {

using SettingsStoreResult = std::expected<WayfernSettingsSnapshot, SettingsStoreFailure>;

class WayfernSettingsStoring {
 public:
  virtual ~WayfernSettingsStoring() = default;

  // The cached snapshot; the first call loads (and may create or migrate) the file.
  virtual boost::asio::awaitable<SettingsStoreResult> currentSnapshot() = 0;

  virtual boost::asio::awaitable<SettingsStoreResult> setPreferredModelService(SettingsRevision expectedRevision,
                                                                               ModelService service) = 0;
  // Writes only when the hint is not yet recorded.
  virtual boost::asio::awaitable<SettingsStoreResult> markMenuBarMascotHintShown(SettingsRevision expectedRevision) = 0;
  // The configuration and the thread's recovery snapshot, in one write.
  virtual boost::asio::awaitable<SettingsStoreResult> acceptComposerConfiguration(
      SettingsRevision expectedRevision, LastAcceptedComposerConfiguration configuration, ThreadID threadID,
      std::string workspacePath, ResolvedPermissionConfiguration permissionConfiguration) = 0;
  // Absent values clear their fields.
  virtual boost::asio::awaitable<SettingsStoreResult> setComposerModelPreferences(
      SettingsRevision expectedRevision, std::optional<std::string> modelRouteID,
      std::optional<std::string> reasoningEffort) = 0;
  virtual boost::asio::awaitable<SettingsStoreResult> setPreferredComposerAgentMode(
      SettingsRevision expectedRevision, std::optional<AgentModeSelection> agentMode) = 0;
  virtual boost::asio::awaitable<SettingsStoreResult> recordThreadPermissionRecoverySnapshot(
      SettingsRevision expectedRevision, ThreadID threadID, std::string workspacePath,
      ResolvedPermissionConfiguration permissionConfiguration) = 0;
  virtual boost::asio::awaitable<SettingsStoreResult> setTheme(SettingsRevision expectedRevision,
                                                               WayfernTheme theme) = 0;
  virtual boost::asio::awaitable<SettingsStoreResult> setLanguagePreference(
      SettingsRevision expectedRevision, WayfernLanguagePreference preference) = 0;
  virtual boost::asio::awaitable<SettingsStoreResult> setGlobalShortcut(SettingsRevision expectedRevision,
                                                                        WayfernGlobalShortcut shortcut) = 0;
  // Both replaced; absent clears.
  virtual boost::asio::awaitable<SettingsStoreResult> setMascotAppearances(
      SettingsRevision expectedRevision, std::optional<MascotAppearanceID> appearanceID,
      std::optional<std::vector<MascotAppearanceID>> homeAppearanceIDs) = 0;
  // Writes only when the hint is not yet recorded.
  virtual boost::asio::awaitable<SettingsStoreResult> markFullscreenMascotHandoffHintShown(
      SettingsRevision expectedRevision) = 0;
  // Writes only when the visibility changes or a hide is newly confirmed; a confirmation is kept.
  virtual boost::asio::awaitable<SettingsStoreResult> setMascotVisibility(SettingsRevision expectedRevision,
                                                                          bool isVisible, bool confirmHide) = 0;
};

}  // namespace wayfern
