#pragma once
// The composition root of the main application. It builds, in one fixed order, every service the
// application has, from the application package, its information dictionary and the environment,
// then makes the application model. No step stops the launch: a service that cannot be built is
// kept as unavailable with its reason, and what depends on it is built without it. It starts nothing:
// the model's start does that.
//
// The model's main context is an io_context run on a thread of its own, which lives as long as this
// object; the windows reach the model by awaiting its operations there.
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "app/shared_values/wayfern_language.hpp"
#include "app/agent_tools/extensions/handle/agent_extension_settings_handle.hpp"
#include "app/agent_tools/extensions/memory/agent_memory_settings_handle.hpp"
#include "app/agent_tools/office_tools/handle/office_tools_installation_handle.hpp"
#include "app/conversation/history_list/home_view_model.hpp"
#include "app/shell/composition/application_permissions.hpp"
#include "app/conversation/desktop_services/composer_focus/desktop_composer_focus_requests.hpp"
#include "app/shell/composition/companion_application/companion_application_launch.hpp"
#include "app/shell/composition/composed_service.hpp"
#include "app/shell/composition/conversation_item_composition.hpp"
#include "app/shell/composition/mascot_presentation/mascot_presentation_launch.hpp"
#include "app/shell/model/app_model.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/system_clock.hpp"
#include "foundation/concurrency/escaped_exception_reporter.hpp"
#include "platform/application_locations.hpp"
#include "platform/application_package.hpp"
#include "platform/environment.hpp"
#include "platform/file_user_defaults.hpp"
#include "platform/information_dictionary.hpp"
#include "platform/keychain/generic_password_keychain.hpp"

namespace platform::http {
class HttpTransferThread;
}

namespace wayfern {

class BugReportPresenter;
struct FailureFeedbackDraft;
class MacOSResponseFeedback;
class CorvaneZurireviBrowserIntegrationHandle;
class CompanionBrowserConnectionPreparationRelay;
class BrowserSideDesktop;

class ApplicationComposition {
 public:
  // Replaces the account's model-service address for the agent runtime: a local service, or an address
  // nothing answers while the runtime is a stand-in.
  static constexpr const char* kServiceBaseURLVariable = "CORVANE_TALVO_SERVICE_BASE_URL";

  struct Inputs {
    platform::ApplicationPackage package;
    platform::Environment environment = platform::Environment::process();
    // Applies the theme to the windows; called on the model's main context.
    std::shared_ptr<WayfernAppearanceApplying> appearance;
    // Where the account keeps its credential; the Secret Service unless a test gives its own.
    std::shared_ptr<platform::GenericPasswordKeychain> keychain = nullptr;
    // Told what the permissions' start could not compose; the system log when none.
    std::function<void(const std::string&)> log = {};
  };

  explicit ApplicationComposition(Inputs inputs);
  // The model's work must have ended (its runtime stopped) before this object goes.
  ~ApplicationComposition();
  ApplicationComposition(const ApplicationComposition&) = delete;
  ApplicationComposition& operator=(const ApplicationComposition&) = delete;

  const std::shared_ptr<AppModel>& appModel() const { return appModel_; }
  // The clock every composed service's deadlines run on.
  foundation::Clock& clock() { return clock_; }
  // Where calls that wait on the system run.
  foundation::BlockingExecutor& blocking() { return blocking_; }
  // The application's one HTTP transfer thread: every HTTP client it composes sends on its multi handle,
  // so they share its connection pool, name cache and TLS session cache.
  const std::shared_ptr<platform::http::HttpTransferThread>& httpTransfers() const { return httpTransfers_; }
  // Every composed service in composition order, with the reason of each unavailable one.
  const std::vector<ComposedService>& services() const { return services_; }
  // What the windows' conversation items are put together with; used on the GLib main context.
  ConversationItemComposition& conversationItems() { return *conversationItems_; }
  // The application's one model of the conversation lists, following the thread-list changes from the
  // start; the home window, the status menu and the conversation window share it.
  const std::shared_ptr<HomeViewModel>& homeViewModel() const { return homeViewModel_; }
  // The interface language the pages of the model's shown conversations load in (English until set).
  void setPageLanguage(std::function<WayfernLanguage()> language) { pageLanguage_ = std::move(language); }
  // The VodiDUD connection, composed only with the runtime's relay; none otherwise.
  const std::shared_ptr<VodiDUDModelServiceActor>& vodidudModelService() const { return vodidud_.service; }
  // The runtime was composed without that relay, and so without the VodiDUD connection, because the
  // model-service address is replaced.
  bool vodidudUnavailableAtReplacedAddress() const { return vodidud_.unavailableAtReplacedAddress; }
  // The application's permissions (state, reading, requests, guide), on the GLib main context; its start
  // opens the desktop the guide reads.
  ApplicationPermissions& permissions() { return *permissions_; }
  // The turns' capture prompts, listed on the conversation pages (GLib main context).
  const std::shared_ptr<ScreenCapturePermissionPromptCoordinator>& screenCapturePrompts() const {
    return screenCapturePrompts_;
  }
  // The runtime home, when the runtime was composed.
  const std::optional<std::filesystem::path>& vadedHomeURL() const { return vadedHomeURL_; }
  // The model holds the application's one handle of the runtime's skills, MCP servers and plugins, and
  // its one browser integration handle (an unavailable one says why); this is the office tools
  // installation the first registers, on the GLib main context.
  const std::shared_ptr<OfficeToolsInstallationHandle>& officeTools() const { return agentExtensions_.officeTools; }
  // The companions' background browser preparation, on the GLib main context: companion hosts register
  // their source when they become active and cancel it when they stop.
  const std::shared_ptr<CompanionBrowserConnectionPreparationRelay>& browserConnectionPreparation() const {
    return agentExtensions_.browserConnectionPreparation;
  }
  // The mascot on other applications' windows, on the GLib main context: the application starts it once
  // launched and stops it at termination.
  MascotPresentationLaunch& mascotPresentation() { return *onOtherWindows_.mascot; }
  // What a click on the mascot and its hide item do (GLib main context); none: nothing.
  void setMascotInteractionHandler(std::function<void(MascotOverlayInteraction)> handler) {
    onOtherWindows_.mascotInteractions = std::move(handler);
  }
  // The companion layer, which the model holds, on the GLib main context: composed on the desktop once
  // launched, shut down at termination before the agent runtime stops.
  CompanionApplicationLaunch& companionApplication() { return *appModel_->companionApplication(); }
  // The feedback client of bug reports and ratings could be composed (it needs the user defaults).
  bool bugReportsAvailable() const { return account_.feedback != nullptr; }
  // Shows the report window of settings and the home window, with the failure's draft when there is one,
  // in the interface language; nothing without the feedback client. GLib main context.
  void presentBugReport(std::optional<FailureFeedbackDraft> draft, WayfernLanguage language);

  // Runs `operation` on the main context and `onEnd` (on that context) once it has ended, however.
  void spawn(boost::asio::awaitable<void> operation, std::function<void()> onEnd = {}) {
    boost::asio::co_spawn(io_, std::move(operation), [onEnd = std::move(onEnd)](std::exception_ptr error) {
      foundation::reportEscapedException("composition task", error);
      if (onEnd) onEnd();
    });
  }

  // Runs `operation` on the main context; its result once it ends.
  template <typename T>
  std::future<T> run(boost::asio::awaitable<T> operation) {
    return boost::asio::co_spawn(io_, std::move(operation), boost::asio::use_future);
  }

 private:
  void record(std::string name, std::optional<std::string> unavailableReason);
  // `officeTools`: the provider of the office tools' tool, connected once the office tools are composed.
  AgentRuntimeService composeRuntime(const Inputs& inputs, const CorvaneAccountCompositionResult& account,
                                     const WayfernSettingsAccess& settings,
                                     std::shared_ptr<AgentRuntimeDynamicToolDispatching> officeTools,
                                     CompanionApplicationLaunch& companions);
  // What the VodiDUD connection is built with; none without the user defaults it keeps its guide in.
  std::optional<VodiDUDModelServiceDependencies> vodidudModelServiceDependencies(const Inputs& inputs,
                                                                                 const WayfernSettingsAccess& settings);
  // The store of turn attributes over the user's defaults; none when they cannot be opened.
  void openUserDefaults();
  // The feedback client over the user defaults, routed as the account client is.
  void composeResponseFeedback(const Inputs& inputs);
  // Over the autostart folder and the user defaults; none, recorded with its reason, without either.
  std::shared_ptr<LaunchAtLoginModel> composeLaunchAtLogin(const Inputs& inputs, const boost::asio::any_io_executor& main);
  std::shared_ptr<CorvaneTalvoTurnTelemetryStore> makeTurnTelemetryStore();
  // The mascot's presentation over the session's display, wearing the composed appearance.
  void composeMascotPresentation(const Inputs& inputs, const MascotAppearanceService& appearance);
  // The companion layer over the session's display, its settings read on `settings`.
  std::shared_ptr<CompanionApplicationLaunch> composeCompanionApplication(const Inputs& inputs,
                                                                          const boost::asio::any_io_executor& settings);
  // Over the session's display and bus, the settings application the user defaults name.
  std::shared_ptr<ApplicationPermissions> composePermissions(const Inputs& inputs,
                                                             std::shared_ptr<WayfernSettingsPresentationModel> presentation,
                                                             const boost::asio::any_io_executor& main);
  // The session's desktop for computer use, its capture prompts raised on the conversation pages.
  std::optional<ComputerProgramDesktopOptions> computerProgramDesktop(const platform::Environment& environment) const;

  // An io_context whose services can be shut down before it is destroyed: work left on one context can
  // hold executors and strands of the other, so both are shut down before either goes.
  class ServiceContext : public boost::asio::io_context {
   public:
    void shutDownServices() { shutdown(); }
  };

  // The settings store blocks its executor for each read or write: a thread of its own.
  struct SettingsStoreThread {
    ServiceContext context;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard = boost::asio::make_work_guard(context);
    std::thread runner{[this] { context.run(); }};
  };
  SettingsStoreThread settingsStore_;
  ServiceContext io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard_ = boost::asio::make_work_guard(io_);
  foundation::SystemClock clock_;
  foundation::BlockingExecutor blocking_;
  // Held by each client too: the last one to go ends the thread, never a transfer's own handler.
  std::shared_ptr<platform::http::HttpTransferThread> httpTransfers_;
  platform::ApplicationLocations locations_;
  std::optional<platform::InformationDictionary> bundle_;
  // Outlive every store over them (the runtime's among them, which the model holds).
  // The application's one user-defaults file; none when it cannot be opened.
  std::shared_ptr<platform::FileUserDefaults> userDefaults_;
  std::vector<ComposedService> services_;
  // The capture prompts the turns wait on, listed on the conversation pages (main context only).
  std::shared_ptr<ScreenCapturePermissionPromptCoordinator> screenCapturePrompts_;
  // On the GLib main context, like the prompts; goes after the windows that hold its state.
  std::shared_ptr<ApplicationPermissions> permissions_;
  // The companions' composer focus requests after a new task (main context); outlives the companions.
  DesktopComposerFocusRequests composerFocusRequests_{clock_};
  // What shows on other applications' windows, on the GLib main context too: started once launched,
  // ended at termination. The mascot's trust reading asks the permissions above.
  struct OnOtherWindows {
    std::shared_ptr<MascotPresentationLaunch> mascot;
    std::function<void(MascotOverlayInteraction)> mascotInteractions;  // what a click and the hide item do
    // What the model held on the GLib main context, let go there at the end, once the windows' items,
    // the home model and the extensions' other parts have gone; the companions before the mascot.
    AppModel::MainContextServices released;
  };
  OnOtherWindows onOtherWindows_;
  // Where the account and the VodiDUD connection keep their credentials.
  std::shared_ptr<platform::GenericPasswordKeychain> keychain_;
  // The VodiDUD connection the runtime routes through (composed only with the relay), for the pages, and
  // whether it is missing only because the service's address was replaced.
  struct VodiDUDConnection {
    std::shared_ptr<VodiDUDModelServiceActor> service;
    bool unavailableAtReplacedAddress = false;
  };
  VodiDUDConnection vodidud_;
  std::optional<std::filesystem::path> vadedHomeURL_;
  std::shared_ptr<AppModel> appModel_;
  std::unique_ptr<ConversationItemComposition> conversationItems_;
  std::function<WayfernLanguage()> pageLanguage_;  // main context
  std::shared_ptr<HomeViewModel> homeViewModel_;  // on the GLib main context; goes before the services it reads
  // On the GLib main context too: the office tools the extension settings register, the companions' browser
  // preparation and what the browser side reads of the desktop.
  struct AgentExtensions {
    std::shared_ptr<OfficeToolsInstallationHandle> officeTools;
    std::shared_ptr<CompanionBrowserConnectionPreparationRelay> browserConnectionPreparation;
    std::shared_ptr<BrowserSideDesktop> browserDesktop;  // what the browser side reads of the desktop
  };
  AgentExtensions agentExtensions_;
  // What is kept of the account beside the model's access: the feedback client (its receipts in the user
  // defaults above) with the report windows that send through it.
  struct AccountExtras {
    std::shared_ptr<MacOSResponseFeedback> feedback;
    std::unique_ptr<BugReportPresenter> reports;  // made at the first report; goes before the client
  };
  AccountExtras account_;
  std::thread runner_;
};

}  // namespace wayfern
