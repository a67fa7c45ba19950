#pragma once
// The application's own stored settings.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/shared_values/agent_mode_selection.hpp"
#include "app/shared_values/last_accepted_composer_configuration.hpp"
#include "app/shared_values/mascot_appearance_id.hpp"
#include "app/shared_values/model_service.hpp"
#include "app/shared_values/settings_validation_failure.hpp"
#include "app/shared_values/thread_permission_recovery_snapshot.hpp"
#include "app/shared_values/wayfern_global_shortcut.hpp"
#include "app/shared_values/wayfern_language.hpp"
#include "app/shared_values/wayfern_theme.hpp"
#include "foundation/json/json_coding.hpp"

namespace wayfern {

// A default-constructed record holds the defaults. Note that the optional preferred model service
// still defaults to `corvane`, and that the mascot is visible by default.
struct WayfernSettingsValues {
  std::optional<ModelService> preferredModelService = ModelService::corvane;
  std::optional<bool> hasShownMenuBarMascotHint;
  std::optional<std::string> preferredComposerReasoningEffort;
  std::optional<std::string> preferredComposerModelRouteID;
  std::optional<AgentModeSelection> preferredComposerAgentMode;
  std::optional<LastAcceptedComposerConfiguration> lastAcceptedComposerConfiguration;
  std::vector<ThreadPermissionRecoverySnapshot> threadPermissionRecoverySnapshots;
  WayfernTheme theme = WayfernTheme::followSystem;
  WayfernLanguagePreference languagePreference = WayfernLanguagePreference::followSystem;
  WayfernGlobalShortcut globalShortcut = WayfernGlobalShortcut::doubleOption;
  std::optional<MascotAppearanceID> mascotAppearanceID;
  std::optional<std::vector<MascotAppearanceID>> homeMascotAppearanceIDs;  // exactly 7 distinct when present
  bool hasShownFullscreenMascotHandoffHint = false;
  bool isMascotVisible = true;
  bool hasConfirmedMascotHide = false;

  // The shared default record, created once on first use.
  static const WayfernSettingsValues& defaultValues();

  // Checks in a fixed order and reports the first failure: the recovery snapshots in list order
  // (absolute path, rebuilt through the snapshot's validating constructor, unique thread), the home
  // mascot list (count, then duplicates), the preferred route, the preferred effort, the last
  // accepted composer configuration. The result is the input with the snapshots rebuilt.
  static std::expected<WayfernSettingsValues, SettingsValidationFailure> validate(const WayfernSettingsValues& values);

  friend bool operator==(const WayfernSettingsValues&, const WayfernSettingsValues&) = default;
};

// One object keyed by the field names; optional fields are written only when present and read as
// absent when missing or null; every other key is required. Unknown keys are ignored.
foundation::Json toJSON(const WayfernSettingsValues& values);
foundation::Decoded<WayfernSettingsValues> fromJSON(const foundation::Json& json,
                                                    foundation::JsonTag<WayfernSettingsValues>);

}  // namespace wayfern
