#include "app/shell/composition/application_composition.hpp"

#include <glib.h>

#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>

#include "app/account/account_client/api/development_account_network.hpp"
#include "app/account/account_client/api/macos_corvane_client_identity.hpp"
#include "app/account/account_client/response_feedback/macos_response_feedback.hpp"
#include "app/bug_report/window/bug_report_presenter.hpp"
#include "app/agent_tools/office_tools/tool/office_tools_dynamic_tool_dispatcher.hpp"
#include "app/account/vodidud_connection/macos_vodidud_login_process.hpp"
#include "app/account/native_sign_in/gio_url_opener.hpp"
#include "app/agent_runtime/bus/telemetry/agent_runtime_error_reporting_queue_reporter.hpp"
#include "app/agent_runtime/packaged_runtime/packaged_vaded_runtime.hpp"
#include "app/shared_values/conversation_history_thread_presence.hpp"
#include "app/conversation/history_catalog/services/conversation_history_list_changes.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "app/shared_ui/style/figma_conversation_font_report.hpp"
#include "app/shared_ui/style/packaged_emoji_font.hpp"
#include "app/home_settings/launch_at_login/macos_launch_at_login_manager.hpp"
#include "app/home_settings/mascot_appearance/mascot_appearance_service.hpp"
#include "app/home_settings/mascot_preferences/mascot_visibility_preference_model.hpp"
#include "app/home_settings/settings_handle/wayfern_settings_access.hpp"
#include "app/home_settings/settings_presentation/system_locale.hpp"
#include "app/runtime_composition/computer_program_desktop_of_session.hpp"
#include "app/shell/composition/agent_extension_settings_composition.hpp"
#include "app/shell/composition/analytics_configuration.hpp"
#include "app/shell/composition/application_update_composition.hpp"
#include "app/shell/composition/browser_integration_composition.hpp"
#include "app/shell/composition/browser_side_desktop.hpp"
#include "app/shell/composition/conversation_attachment_composition.hpp"
#include "app/shell/composition/conversation_history_composition.hpp"
#include "app/shell/composition/agent_memory_settings_composition.hpp"
#include "app/conversation/desktop_services/picker/macos_conversation_attachment_picker_system_geometry.hpp"
#include "app/shell/composition/companion_conversation_items.hpp"
#include "app/conversation/recovery_view/agent_runtime_recovery_view.hpp"
#include "app/companion/activation_requests/companion_activation_request_factory.hpp"
#include "app/conversation/first_message/coordinator/bus_thread_adoption_leases.hpp"
#include "app/companion/mascot_overlay/view/mascot_visibility_texts.hpp"
#include "app/shell/model/agent_runtime_failure_report.hpp"
#include "app/shell/model/runtime_home_ownership.hpp"
#include "app/shell/composition/office_tools_composition.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/contract/blocking_restriction.hpp"
#include "platform/http/http_transfer_thread.hpp"
#include "platform/keychain/secret_service_keychain.hpp"
#include "platform/main_loop/main_context.hpp"
#include "platform/system_log.hpp"

namespace wayfern {

namespace {

// The domain of the application's user defaults: its bundle identifier.
constexpr std::string_view kUserDefaultsDomain = "ai.corvane.talvo";

// The package's program, which an autostart entry starts.
constexpr std::string_view kPackagedProgramName = "corvane-talvo";

// The resource fonts are registered for the process here, before any window draws; a role that fell
// back to the system font is named, and so is an emoji font that could not be registered.
std::optional<std::string> fontsUnavailableReason(const FigmaConversationFontPreparationReport& fonts,
                                                  const std::optional<std::string>& emojiFailure) {
  std::string fallbacks;
  if (!fonts.hero.bundled()) fallbacks = "hero";
  if (!fonts.interface.bundled()) fallbacks += fallbacks.empty() ? "interface" : " and interface";
  std::string reason = fallbacks.empty() ? "" : "system font in place of the " + fallbacks + " font";
  if (emojiFailure) reason += (reason.empty() ? "" : "; ") + *emojiFailure;
  if (reason.empty()) return std::nullopt;
  return reason;
}

std::string runtimeFailureLine(const VadedAppServerFailure& failure) {
  return "agent_runtime failure: " + failure.plainText();
}

boost::asio::awaitable<void> readLaunchAtLoginStatus(std::shared_ptr<LaunchAtLoginModel> launchAtLogin) {
  co_await launchAtLogin->refreshStatus();
}

}  // namespace

ApplicationComposition::ApplicationComposition(Inputs inputs)
    : httpTransfers_(std::make_shared<platform::http::HttpTransferThread>()),
      locations_(inputs.environment),
      runner_([this] { io_.run(); }) {
  const auto main = boost::asio::make_strand(io_.get_executor());

  // The settings drop the recovery entries of threads the history saw deleted or archived.
  const auto goneThreads = std::make_shared<ConversationHistoryDeletedThreads>();
  auto settings = makeSettingsAccess(locations_, settingsStore_.context.get_executor(), main, goneThreads);
  record("settings", settings.compositionFailure() ? std::optional<std::string>("the settings location is unavailable")
                                                   : std::nullopt);
  openUserDefaults();
  record("analyticsAndCrashReporting", configureAnalyticsAndCrashReporting(locations_));
  // Upload records a quit left behind, before any page can ask for new ones.
  pruneExpiredBrowserUploadAuthorizations(locations_);
  record("interfaceFonts", fontsUnavailableReason(FigmaConversationFontPreparationReport::shared(),
                                                  PackagedEmojiFont::sharedFailure()));
  // The turns' capture prompts wait on the page of their thread; allowing one asks through the
  // application's permission requests, which the shell installs as the prompts' requester.
  screenCapturePrompts_ = std::make_shared<ScreenCapturePermissionPromptCoordinator>(GLibMainContextExecutor{});
  record("screenCapturePermissionPrompts", std::nullopt);
  // The package carries the manifest and the images; without them the mascot has no appearance choices.
  auto mascotAppearance = MascotAppearanceService::load(settings, inputs.package.resourcesDirectory(), main);
  record("mascotAppearance", mascotAppearance.failure() ? std::optional(mascotAppearance.failure()->describe())
                                                        : std::nullopt);

  auto bundle = platform::InformationDictionary::ofPackage(inputs.package);
  if (bundle) bundle_ = std::move(*bundle);
  // Read once here, so that a report or rating made on the main thread never reads it from the disk.
  (void)platform::mainPackageInformation();
  keychain_ = inputs.keychain ? inputs.keychain : std::make_shared<platform::SecretServiceKeychain>();
  auto account = composeCorvaneAccount({.bundle = bundle_ ? &*bundle_ : nullptr,
                                        .executor = io_.get_executor(),
                                        .keychain = keychain_,
                                        .urlOpener = std::make_shared<GioURLOpener>(blocking_),
                                        .clock = &clock_,
                                        .session = accountSession(inputs.environment, httpTransfers_)});
  composeResponseFeedback(inputs);
  record("corvaneAccounts", account.access.failure() ? std::optional<std::string>(account.access.failure()->code())
                                                     : std::nullopt);
  const auto resources = inputs.package.resourcesDirectory();
  auto catalog = CorvaneModelCatalogBootstrap::from(
                     account.environment,
                     account.runtimeDependencies ? std::optional(account.runtimeDependencies->serviceBaseURL) : std::nullopt,
                     account.runtimeDependencies ? std::optional(account.runtimeDependencies->credentialOwnership)
                                                 : std::nullopt,
                     std::filesystem::is_directory(resources) ? std::optional(resources) : std::nullopt)
                     .make(io_.get_executor(), blocking_);
  record("corvaneModelCatalog", catalog.failure() ? std::optional<std::string>(foundation::caseName(*catalog.failure()))
                                                  : std::nullopt);
  // The guide is composed with the permissions below; its start logs it when the desktop cannot serve it.
  record("systemPermissionGuide", std::nullopt);
  composeMascotPresentation(inputs, mascotAppearance);
  // The companion hosts register with it as they start; it is configured once the runtime and the
  // browser integration exist.
  agentExtensions_.browserConnectionPreparation = makeBrowserConnectionPreparationRelay();
  // The browser side reads the desktop the companions open once the application has launched.
  agentExtensions_.browserDesktop = std::make_shared<BrowserSideDesktop>(GLibMainContextExecutor{}, clock_, blocking_);
  AppModel::MainContextServices mainContext;
  mainContext.companionApplication = composeCompanionApplication(inputs, main);
  mainContext.companionApplication->whenComposed(
      [companions = std::weak_ptr(mainContext.companionApplication),
       desktop = agentExtensions_.browserDesktop](const CompanionApplicationService&) {
        if (const auto launch = companions.lock()) {
          const auto x11 = launch->desktop();
          desktop->open({x11, x11, x11, x11, launch->accessibility(), launch->observationSource()});
        }
      });

  // Connected to the office tools once they are composed, below.
  auto officeToolsTool = std::make_shared<OfficeToolsDynamicToolDispatcher>();
  auto runtime = composeRuntime(inputs, account, settings, officeToolsTool, *mainContext.companionApplication);
  record("agentRuntime", runtime.failure() ? std::optional<std::string>(runtime.failure()->plainText()) : std::nullopt);
  // Updates come from the signed feed the information dictionary names; without one the model shows why.
  auto updates = WayfernUpdateModel::create(composeApplicationUpdates({.bundle = bundle_ ? &*bundle_ : nullptr,
                                                                       .package = inputs.package,
                                                                       .environment = inputs.environment,
                                                                       .main = main,
                                                                       .transfers = httpTransfers_}));
  record("updates", std::nullopt);
  auto history = composeConversationHistory(locations_, runtime, io_.get_executor(), clock_, goneThreads);
  spawn(history.listChanges->followForGoneThreads());
  record("conversationHistory", std::nullopt);
  record("conversationHistoryListChanges", std::nullopt);
  homeViewModel_ = std::make_shared<HomeViewModel>(
      HomeViewModel::Dependencies{.mainExecutor = GLibMainContextExecutor{},
                                  .conversationHistory = history.catalog,
                                  .conversationHistoryListChanges = history.listChanges,
                                  .managementService = HomeThreadManagementService(runtime, clock_),
                                  .conversations = composeHistoryConversations(conversationItems_, resources, [this] {
                                    return pageLanguage_ ? pageLanguage_() : WayfernLanguage::english;
                                  })});
  homeViewModel_->startHistoryChangeObservation();
  record("homeModel", std::nullopt);
  mainContext.agentExtensionSettings = composeAgentExtensionSettings(runtime, vadedHomeURL_, clock_);
  record("agentExtensionSettings", std::nullopt);
  agentExtensions_.officeTools = composeOfficeToolsInstallation(mainContext.agentExtensionSettings, *officeToolsTool,
                                                                {.executor = io_.get_executor(),
                                                                 .clock = &clock_,
                                                                 .blocking = &blocking_,
                                                                 .transfers = httpTransfers_,
                                                                 .resources = resources,
                                                                 .locations = &locations_});
  record("officeToolsInstallation", std::nullopt);
  mainContext.agentMemorySettings = composeAgentMemorySettings(runtime, vadedHomeURL_, clock_, blocking_);
  record("agentMemorySettings", std::nullopt);
  mainContext.corvaneZurireviBrowserIntegration = composeBrowserIntegration(
      account.runtimeDependencies ? account.environment : std::nullopt, inputs.package, locations_, clock_);
  const auto& browserIntegration = mainContext.corvaneZurireviBrowserIntegration;
  record("corvaneZurireviBrowserIntegration", browserIntegrationUnavailableReason(*browserIntegration));
  configureBrowserConnectionPreparation(*agentExtensions_.browserConnectionPreparation, browserIntegration, runtime);
  record("browserConnectionPreparationRelay", std::nullopt);
  auto launchAtLogin = composeLaunchAtLogin(inputs, main);
  // The person's wish reaches the mascot's overlay once the mascot's presentation has made it.
  auto mascotVisibility = MascotVisibilityPreferenceModel::create(main, settings, onOtherWindows_.mascot->userVisibility());
  record("mascotVisibility", std::nullopt);
  // The application opens it on its display once launched, and logs when it cannot.
  record("companionGlobalShortcutController", std::nullopt);
  record("turnCostSnapshots", "disabled");

  auto presentation = WayfernSettingsPresentationModel::create(main, settings, inputs.appearance,
                                                               std::make_shared<EnvironmentSystemLocale>(inputs.environment),
                                                               inputs.environment.value("HOME").value_or(""));
  record("settingsPresentation", std::nullopt);
  permissions_ = composePermissions(inputs, presentation, main);

  // The conversation web items of the windows, over the runtime and the account composed above.
  conversationItems_ = std::make_unique<ConversationItemComposition>(ConversationItemComposition::Inputs{
      .runtime = runtime, .settings = settings, .accounts = account.access,
      .accountWeb = account.webConfiguration,
      .vodidudModelService = vodidud_.service, .locations = &locations_,
      .clock = &clock_, .blocking = &blocking_, .userDefaults = userDefaults_,
      .runtimeHome = vadedHomeURL_, .corvaneModelCatalog = catalog,
      .language = {.settings = presentation, .executor = main}, .httpTransfers = httpTransfers_},
      account_.feedback,
      composeBrowserConnectionSetup(browserIntegration, clock_, blocking_,
                                    *agentExtensions_.browserDesktop, bundle_ ? &*bundle_ : nullptr));
  record("conversationItems", conversationItems_->degradedReason());

  AppModel::RuntimeHomeOwnershipCheck ownership;
  AppModel::RuntimeHomeReleaseWatch release;
  if (vadedHomeURL_) {
    ownership = [home = *vadedHomeURL_] { return isRuntimeHomeHeldElsewhere(home); };
    release = [home = *vadedHomeURL_] { return watchRuntimeHomeRelease(home); };
  }
  // The windows read the permission state through the model; it lives with the permissions' reading.
  mainContext.systemPermissions = std::shared_ptr<HomePermissionStore>(permissions_, &permissions_->model());
  // Made before the main context's services move into the model: they are read here.
  AppModel::Services modelServices{
      .agentRuntime = std::move(runtime),
      .runtimeHomeOwnership = std::move(ownership),
      .runtimeHomeRelease = std::move(release),
      .conversationHistory = std::move(history.catalog),
      .conversationHistoryListChanges = std::move(history.listChanges),
      .settingsPresentation = std::move(presentation),
      .updates = std::move(updates),
      .launchAtLogin = std::move(launchAtLogin),
      .mascotAppearance = std::move(mascotAppearance),
      .mascotVisibility = std::move(mascotVisibility),
      .account = {.access = std::move(account.access),
                  .webConfiguration = account.webConfiguration,
                  .modelCatalog = std::move(catalog),
                  .signInCallbacks = account.authenticator},
      .settings = settings,
      .officeTools = std::make_shared<OfficeToolsLaunch>(agentExtensions_.officeTools, mainContext.agentExtensionSettings),
      .browserRegistration = browserIntegrationStartupRefreshStep(browserIntegration)};
  appModel_ = AppModel::create(
      main, std::move(modelServices),
      {.clock = &clock_,
       .blockingExecutor = &blocking_,
       .reportAgentRuntimeFailure = [](const VadedAppServerFailure& failure) {
         platform::SystemLog::process().write(runtimeFailureLine(failure));
         reportAgentRuntimeFailure(failure);
       }},
      std::move(mainContext));
}

ApplicationComposition::~ApplicationComposition() {
  // It waits for the model's context to finish its work and for both contexts' threads.
  foundation::assertBlockingAllowed("ApplicationComposition's end");
  // The office tools' run uses this composition's executors and clock: it ends first.
  if (agentExtensions_.officeTools) endOfficeToolsInstallation(*agentExtensions_.officeTools);
  // The account and catalog observation end first, as at termination: their tasks hold the services.
  if (appModel_) {
    run(appModel_->stopCorvaneModelCatalog()).get();
    run(appModel_->stopCorvaneAccountObservation()).get();
  }
  // What the model holds on this context goes here, after the members that use it; the model and the
  // rest of what it holds go on their own context, before it stops.
  if (appModel_) onOtherWindows_.released = appModel_->releaseMainContextServices();
  std::promise<void> released;
  boost::asio::post(io_, [this, &released] {
    appModel_.reset();
    released.set_value();
  });
  released.get_future().wait();
  guard_.reset();
  io_.stop();
  runner_.join();
  settingsStore_.guard.reset();
  settingsStore_.context.stop();
  settingsStore_.runner.join();
  settingsStore_.context.shutDownServices();
  io_.shutDownServices();
}

void ApplicationComposition::record(std::string name, std::optional<std::string> unavailableReason) {
  services_.push_back({std::move(name), std::move(unavailableReason)});
}

AgentRuntimeService ApplicationComposition::composeRuntime(
    const Inputs& inputs, const CorvaneAccountCompositionResult& account, const WayfernSettingsAccess& settings,
    std::shared_ptr<AgentRuntimeDynamicToolDispatching> officeTools, CompanionApplicationLaunch& companions) {
  if (const auto* failure = account.access.failure()) return {AgentRuntimeCompositionFailure::corvaneAccount(*failure)};
  if (!account.runtimeDependencies || !bundle_) {
    return {AgentRuntimeCompositionFailure::corvaneAccountDependenciesUnavailable()};
  }
  const CorvaneRuntimeDependencies& dependencies = *account.runtimeDependencies;
  const auto replacedBaseURL = inputs.environment.value(kServiceBaseURLVariable);
  const bool addressReplaced = replacedBaseURL && !replacedBaseURL->empty();
  const std::string serviceBaseURL = addressReplaced ? *replacedBaseURL : dependencies.serviceBaseURL;
  // A signed-token service is reached through the relay, which holds the token. The relay admits only
  // the maker's own model service as its upstream, so a replaced address is reached directly.
  const std::optional<std::string> relayServiceName =
      addressReplaced ? std::nullopt : dependencies.modelServiceAuthentication.serviceName();
  const auto resources = inputs.package.resourcesDirectory();
  auto result = composeAgentRuntime(
      {.serviceBaseURL = serviceBaseURL,
       .environment = dependencies.environment,
       .relayServiceName = relayServiceName,
       .package = {.resourceRoot = std::filesystem::is_directory(resources) ? std::optional(resources) : std::nullopt,
                   .root = inputs.package.root()},
       .bundle = &*bundle_,
       .fileManager = &locations_,
       .executor = io_.get_executor(),
       .clock = &clock_,
       .processEnvironment = {.signatureValidator = packagedVadedCodeSignatureValidator(resources),
                              .buildExpectations = packagedVadedRuntimeExpectations(),
                              .clock = &clock_,
                              .blockingExecutor = &blocking_,
                              .architecture = packagedVadedRuntimeArchitecture(),
                              .inspector = {},
                              .ownedBrowserServices = composeOwnedBrowserServices(
                                  io_.get_executor(), clock_, blocking_, inputs.package, locations_, inputs.environment,
                                  *agentExtensions_.browserDesktop)},
       // Each report is a line of the system log and a non-fatal report on the error-reporting queue,
       // which redacts it on its way to the crash-report client.
       .reportError = [queued = agentRuntimeErrorReportingQueueReporter()](AgentRuntimeErrorReport report) {
         platform::SystemLog::process().write("agent runtime " + report.operation + ": " + report.code);
         queued(std::move(report));
       },
       .accessTokenProvider = dependencies.accessTokenProvider,
       .modelServiceTransport = {.transfers = httpTransfers_},
       .vodidudModelService = vodidudModelServiceDependencies(inputs, settings),
       .turnTelemetryStore = makeTurnTelemetryStore(),
       .corvaneAccounts = AgentRuntimeCorvaneAccounts{
           std::static_pointer_cast<CorvaneAccountServicing>(account.access.service())},
       .computerProgramDesktop = computerProgramDesktop(inputs.environment),
       .screenCapturePrompts = screenCapturePrompts_,
       .targetWindowLiveness = companions.targetWindowLiveness(),
       .tools = {.officeTools = std::move(officeTools)}});
  vadedHomeURL_ = result.vadedHomeURL;
  companions.attachSuccessorRelay(result.companionSuccessorAttachmentRelay);
  vodidud_.service = result.vodidudModelService;
  vodidud_.unavailableAtReplacedAddress = addressReplaced && !vodidud_.service && !result.service.failure();
  return std::move(result.service);
}

std::optional<ComputerProgramDesktopOptions> ApplicationComposition::computerProgramDesktop(
    const platform::Environment& environment) const {
  return computerProgramDesktopOfSession(environment);
}

std::optional<VodiDUDModelServiceDependencies> ApplicationComposition::vodidudModelServiceDependencies(
    const Inputs& inputs, const WayfernSettingsAccess& settings) {
  // The connection guide's dismissal is remembered in the user defaults: without them no connection is offered.
  if (!userDefaults_) return std::nullopt;
  const auto resources = inputs.package.resourcesDirectory();
  auto login = MacOSVodiDUDLoginProcess::create(
      io_.get_executor(), clock_,
      {.package = inputs.package,
       .dataHome = locations_.dataHome() ? std::optional(*locations_.dataHome()) : std::nullopt,
       .userHome = inputs.environment.value("HOME").value_or(""),
       .authorizationHost = CT_VODIDUD_AUTHORIZATION_HOST,
       .signatureValidator = std::make_shared<const MacOSVadedCodeSignatureValidator>(packagedVadedCodeSignatureValidator(resources)),
       .sessionEnvironment = vodidudLoginSessionEnvironment(),
       .blocking = &blocking_},
      [opener = std::make_shared<GioURLOpener>(blocking_)](std::string url) { return opener->openURL(std::move(url)); });
  return VodiDUDModelServiceDependencies{
      .settings = settings,
      .login = std::move(login),
      .credentials = MacOSVodiDUDCredentialStore(*keychain_),
      .blocking = blocking_,
      .userDefaults = *userDefaults_,
      .clock = clock_,
      .wallClockSeconds = [] {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
      },
      .reportFailure = [](std::string_view operationName, std::string description) {
        platform::SystemLog::process().write("VodiDUD " + std::string(operationName) + ": " + description);
      }};
}

std::shared_ptr<LaunchAtLoginModel> ApplicationComposition::composeLaunchAtLogin(
    const Inputs& inputs, const boost::asio::any_io_executor& main) {
  // The one-time flag of the first launch lives in the user defaults.
  if (!userDefaults_) {
    record("launchAtLogin", "the user defaults cannot be opened");
    return nullptr;
  }
  auto places = MacOSLaunchAtLoginManager::placesOf(locations_, inputs.environment, std::string(kUserDefaultsDomain),
                                                    inputs.package.executablesDirectory() / kPackagedProgramName,
                                                    inputs.package.resourcesDirectory() / "Icons" / "HomeBrandIcon.svg");
  if (!places) {
    record("launchAtLogin", "the configuration folder cannot be located: neither XDG_CONFIG_HOME nor HOME is absolute");
    return nullptr;
  }
  auto launchAtLogin = std::make_shared<LaunchAtLoginModel>(
      LaunchAtLoginModel::Dependencies{.mainExecutor = main,
                                       .manager = std::make_shared<MacOSLaunchAtLoginManager>(std::move(*places)),
                                       .defaults = userDefaults_,
                                       .blocking = &blocking_});
  foundation::spawnTask(main, readLaunchAtLoginStatus(launchAtLogin), "launch at login status");
  record("launchAtLogin", std::nullopt);
  return launchAtLogin;
}

void ApplicationComposition::composeResponseFeedback(const Inputs& inputs) {
  if (!userDefaults_) {
    record("responseFeedback", "the user defaults could not be opened");
    return;
  }
  // Routed as the account client is, with the feedback service's own time-outs.
  const auto development = developmentAccountNetwork(inputs.environment);
  auto configuration = MacOSResponseFeedback::sessionConfiguration();
  if (development && *development) {
    configuration.connectTo = (*development)->connectTo;
    configuration.certificateAuthorityFile = (*development)->certificateAuthorityFile;
  }
  configuration.transfers = httpTransfers_;
  account_.feedback = std::make_shared<MacOSResponseFeedback>(
      io_.get_executor(), MacOSCorvaneClientIdentity::production().webBaseURL,
      std::make_shared<CorvaneURLSession>(std::move(configuration)), *userDefaults_, &blocking_);
  record("responseFeedback", std::nullopt);
}

void ApplicationComposition::presentBugReport(std::optional<FailureFeedbackDraft> draft, WayfernLanguage language) {
  if (!account_.feedback) return;
  if (!account_.reports) {
    account_.reports =
        std::make_unique<BugReportPresenter>(BugReportPresenter::Services{GLibMainContextExecutor{}, account_.feedback});
  }
  account_.reports->present("settings", std::nullopt, appModel_->corvaneAccounts(),
                            std::string(localeIdentifier(language)), std::move(draft));
}

void ApplicationComposition::openUserDefaults() {
  auto defaults = platform::FileUserDefaults::openForUser(locations_, kUserDefaultsDomain);
  if (!defaults) {
    // Only what is remembered across runs is lost: the turns' attributes and product telemetry's records.
    platform::SystemLog::process().write("the user defaults cannot be opened (" + defaults.error().describe() + ")");
    return;
  }
  userDefaults_ = std::move(*defaults);
}

std::shared_ptr<ApplicationPermissions> ApplicationComposition::composePermissions(
    const Inputs& inputs, std::shared_ptr<WayfernSettingsPresentationModel> presentation,
    const boost::asio::any_io_executor& main) {
  std::optional<std::string> settingsApplication = ApplicationPermissions::kDefaultSettingsApplication;
  if (userDefaults_) {
    if (const auto configured = userDefaults_->value(ApplicationPermissions::kSettingsApplicationKey)) {
      if (const auto* text = configured->ifString()) settingsApplication = *text;
    }
  }
  platform::X11DesktopOptions desktop;
  desktop.displayName = inputs.environment.value("DISPLAY").value_or("");
  desktop.post = platform::runOnMainContext;
  gchar* uri = g_filename_to_uri(inputs.package.root().c_str(), nullptr, nullptr);
  std::string applicationURI = uri ? uri : "";
  g_free(uri);
  auto log = inputs.log ? inputs.log : [](const std::string& line) { platform::SystemLog::process().write(line); };
  return ApplicationPermissions::create({.mainExecutor = GLibMainContextExecutor{},
                                         .desktop = std::move(desktop),
                                         .sessionBusAddress = inputs.environment.value("DBUS_SESSION_BUS_ADDRESS").value_or(""),
                                         .accessibilityStatusBusAddress = {},
                                         .settingsDesktopFileID = std::move(settingsApplication),
                                         .settingsLaunchEnvironment = {},
                                         .applicationURI = std::move(applicationURI),
                                         .settingsPresentation = std::move(presentation),
                                         .settingsExecutor = main,
                                         .language = [this] { return pageLanguage_ ? pageLanguage_() : WayfernLanguage::english; },
                                         .clock = &clock_,
                                         .blocking = &blocking_,
                                         .logEvent = {},
                                         .log = std::move(log)});
}

void ApplicationComposition::composeMascotPresentation(const Inputs& inputs, const MascotAppearanceService& appearance) {
  std::variant<std::shared_ptr<MascotAppearanceModel>, MascotAppearanceCompositionFailure> wornAppearance =
      appearance.failure() ? decltype(wornAppearance)(*appearance.failure())
                           : decltype(wornAppearance)(appearance.application()->model);
  platform::X11DesktopOptions desktop;
  desktop.displayName = inputs.environment.value("DISPLAY").value_or("");
  desktop.post = platform::runOnMainContext;
  auto log = inputs.log ? inputs.log : [](const std::string& line) { platform::SystemLog::process().write(line); };
  onOtherWindows_.mascot = MascotPresentationLaunch::create(
      {.mainExecutor = GLibMainContextExecutor{},
       .desktop = std::move(desktop),
       .sessionBusAddress = inputs.environment.value("DBUS_SESSION_BUS_ADDRESS").value_or(""),
       .appearance = std::move(wornAppearance),
       .imagesDirectory = inputs.package.resourcesDirectory() / "Images",
       .accessibilityAuthorization = [this] { return permissions_->read().accessibility; },
       // A click and the hide item reach the application's handler once it has set one.
       .interactions =
           [this](MascotOverlayInteraction interaction) {
             if (onOtherWindows_.mascotInteractions) onOtherWindows_.mascotInteractions(interaction);
           },
       .hideMenuTitle = [this] {
         return mascotVisibilityText(kMascotVisibilityHide, pageLanguage_ ? pageLanguage_() : WayfernLanguage::english);
       },
       .log = log,
       .clock = &clock_,
       .blocking = &blocking_});
  // Composed on the desktop once the application has launched; its start logs what it could not compose.
  record("mascotPresentation", appearance.failure() ? std::optional("the appearances: " + appearance.failure()->describe())
                                                    : std::nullopt);
}

std::shared_ptr<CompanionApplicationLaunch> ApplicationComposition::composeCompanionApplication(
    const Inputs& inputs, const boost::asio::any_io_executor& settings) {
  platform::X11DesktopOptions desktop;
  desktop.displayName = inputs.environment.value("DISPLAY").value_or("");
  desktop.post = platform::runOnMainContext;
  auto companions = CompanionApplicationLaunch::create(
      {.mainExecutor = GLibMainContextExecutor{},
       .desktop = std::move(desktop),
       .sessionBusAddress = inputs.environment.value("DBUS_SESSION_BUS_ADDRESS").value_or(""),
       // Without the package's dictionary the service environment is missing: no companions.
       .bundle = bundle_ ? *bundle_ : platform::InformationDictionary(foundation::JsonObject{}),
       .fileManager = locations_,
       .actorExecutor = io_.get_executor(),
       .settingsExecutor = settings,
       .browserConnectionPreparation = companionBrowserConnectionPreparing(agentExtensions_.browserConnectionPreparation),
       // Called once launched, when the model and the conversation items exist.
       .makeRequestFactory =
           [this, resources = inputs.package.resourcesDirectory()](const CompanionApplicationRuntime& runtime) {
             return std::make_shared<CompanionActivationRequestFactory>(CompanionActivationRequestFactory::Dependencies{
                 .mainExecutor = GLibMainContextExecutor{},
                 .clock = &clock_,
                 .bindingStore = runtime.bindingStore().get(),
                 .activationRegistry = runtime.activationRegistry().get(),
                 .workspaceProvisioner = runtime.workspaceProvisioner(),
                 .blocking = &blocking_,
                 .adoptionLeases = std::make_shared<BusThreadAdoptionLeases>(appModel_->agentRuntime().bus()),
                 .historyCatalog = appModel_->conversationHistory(),
                 .historyListChanges = appModel_->conversationHistoryListChanges(),
                 .updates = appModel_->updates(),
                 .settingsPresentation = appModel_->settingsPresentation(),
                 .items = std::make_shared<CompanionConversationItems>(CompanionConversationItems::Inputs{
                     .items = conversationItems_.get(),
                     .resourcesDirectory = resources,
                     .effectiveLanguage = [this] { return pageLanguage_ ? pageLanguage_() : WayfernLanguage::english; },
                     .mainExecutor = GLibMainContextExecutor{},
                     .readTargetGeometry = [this](ConversationAttachmentPickerTargetWindow target)
                         -> std::expected<MacOSConversationAttachmentPickerTargetPresentation,
                                          MacOSConversationAttachmentPickerTargetGeometryFailure> {
                       // The model lets the companions go at the application's end; none then.
                       const auto launch = appModel_ ? appModel_->companionApplication() : nullptr;
                       const auto companionDesktop = launch ? launch->desktop() : nullptr;
                       if (!companionDesktop) return std::unexpected(MacOSConversationAttachmentPickerTargetGeometryFailure::queryUnavailable);
                       return readSystemTargetGeometry(*companionDesktop, *companionDesktop, target);
                     },
                     // The model owns the companions and so their pages: held weakly here.
                     .makeRuntimeRecoveryView = [weak = std::weak_ptr<AppModel>(appModel_)]()
                         -> std::unique_ptr<AgentRuntimeRecoveryView> {
                       const auto model = weak.lock();
                       if (!model) return nullptr;
                       return std::make_unique<AgentRuntimeRecoveryView>(
                           model->agentRuntime(), model->strand(),
                           [weak]() -> boost::asio::awaitable<AgentRuntimeRecoveryView::RecoveryRequestHandler> {
                             const auto held = weak.lock();
                             if (!held) co_return AgentRuntimeRecoveryView::RecoveryRequestHandler{};
                             co_return co_await held->recoveryRequestHandler();
                           });
                     }}),
                 .makeComposerFocusRequest =
                     [this](std::int32_t targetProcessID) { return composerFocusRequests_.make(targetProcessID); }});
           },
       .log = inputs.log ? inputs.log : [](const std::string& line) { platform::SystemLog::process().write(line); },
       .clock = &clock_,
       .blocking = &blocking_});
  // Composed on the desktop once the application has launched; its start logs what it could not compose.
  record("companionApplication", std::nullopt);
  return companions;
}

std::shared_ptr<CorvaneTalvoTurnTelemetryStore> ApplicationComposition::makeTurnTelemetryStore() {
  if (!userDefaults_) return nullptr;
  return std::make_shared<CorvaneTalvoTurnTelemetryStore>(*userDefaults_, &blocking_);
}

}  // namespace wayfern
