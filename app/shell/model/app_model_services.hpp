#pragma once
// What the application's model holds: the services composed for the application's life, those of the
// account among them, and the services and state that live on the GTK main context.
#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "app/account/account_services/account_service/corvane_account_composition.hpp"
#include "app/account/model_catalog_service/corvane_model_catalog_service.hpp"
#include "app/home/gates/home_permission_store.hpp"
#include "app/home_settings/global_shortcut/companion_global_shortcut_state_model.hpp"
#include "app/home_settings/launch_at_login/launch_at_login_model.hpp"
#include "app/home_settings/mascot_appearance/mascot_appearance_service.hpp"
#include "app/home_settings/mascot_preferences/mascot_visibility_preference_model.hpp"
#include "app/home_settings/settings_presentation/wayfern_settings_presentation_model.hpp"
#include "app/home_settings/update/wayfern_update_model.hpp"
#include "app/runtime_composition/agent_runtime_composition.hpp"
#include "app/shell/model/office_tools_launch.hpp"
#include "platform/file_close_watch.hpp"

namespace wayfern {

class AgentExtensionSettingsHandle;
class AgentMemorySettingsHandle;
class CompanionApplicationLaunch;
class ConversationHistoryCatalog;
class ConversationHistoryListChanges;
class CorvaneZurireviBrowserIntegrationHandle;

// The account's services, composed together: none of them without the account service.
struct AppModelAccountServices {
  CorvaneAccountAccess access{CorvaneAccountCompositionFailure::environmentConfigurationMissing()};
  // The account's service environment and pricing page address.
  std::optional<CorvaneAccountWebConfiguration> webConfiguration = std::nullopt;
  CorvaneModelCatalogAccess modelCatalog{CorvaneModelCatalogCompositionFailure::environmentUnavailable};
  // The account's native sign-in, which takes the sign-in links opened while a sign-in runs.
  std::shared_ptr<MacOSCorvaneNativeAuthenticator> signInCallbacks = nullptr;
};

struct AppModelServices {
  // Whether someone else holds the runtime home: its lock, then another engine using it. Blocking.
  using RuntimeHomeOwnershipCheck = std::function<std::expected<bool, VadedAppServerFailure>()>;
  // A watch of the runtime home's lock file, whose release wakes the ownership wait; nothing when it
  // cannot be watched.
  using RuntimeHomeReleaseWatch = std::function<std::optional<platform::FileCloseWatch>()>;

  AgentRuntimeService agentRuntime;
  // Present exactly when the runtime is.
  RuntimeHomeOwnershipCheck runtimeHomeOwnership;
  // Without it, the ownership wait looks again only once per interval.
  RuntimeHomeReleaseWatch runtimeHomeRelease = nullptr;
  // Kept for the windows; the model itself never calls them.
  std::shared_ptr<ConversationHistoryCatalog> conversationHistory = nullptr;
  std::shared_ptr<ConversationHistoryListChanges> conversationHistoryListChanges = nullptr;
  // Runs on this model's strand; required.
  std::shared_ptr<WayfernSettingsPresentationModel> settingsPresentation;
  // Both run on this model's strand; none where they could not be composed.
  std::shared_ptr<WayfernUpdateModel> updates = nullptr;
  std::shared_ptr<LaunchAtLoginModel> launchAtLogin = nullptr;
  // The mascot's appearances and visibility, on this model's strand; none where not composed.
  std::optional<MascotAppearanceService> mascotAppearance = std::nullopt;
  std::shared_ptr<MascotVisibilityPreferenceModel> mascotVisibility = nullptr;
  AppModelAccountServices account{};
  // The settings file's access, or why it is unavailable.
  WayfernSettingsAccess settings = WayfernSettingsAccess::unavailable({});
  // Started each time the runtime has started, stopped at termination; none where not composed.
  std::shared_ptr<OfficeToolsLaunch> officeTools = nullptr;
  // The app-server's browser registration step, run once per start of the agent runtime; none: nothing
  // to register.
  std::function<boost::asio::awaitable<void>()> browserRegistration = nullptr;
};

// The services and the state that live on the GTK main context, held by the model for the application's
// life. Read, used and let go on that context only: the model's strand never touches them.
struct AppModelMainContextServices {
  std::shared_ptr<CompanionApplicationLaunch> companionApplication;
  std::shared_ptr<AgentExtensionSettingsHandle> agentExtensionSettings;
  // The memory settings and the personal instructions they own; nothing shows them until the settings
  // window exists.
  std::shared_ptr<AgentMemorySettingsHandle> agentMemorySettings;
  std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> corvaneZurireviBrowserIntegration;
  // The permission state the windows show (the snapshot, the last request's failure, the action waiting
  // for trust), with its change notices; none where the application has no permissions.
  std::shared_ptr<HomePermissionStore> systemPermissions;
  // What the global shortcut controller last reported, with its change notices; made with the model
  // when not given.
  std::shared_ptr<CompanionGlobalShortcutStateModel> globalShortcutState;
};

}  // namespace wayfern
