#include "app/shell/application/wayfern_application.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <malloc.h>

#include <csignal>

#include "app/conversation/history_catalog/services/conversation_history_catalog.hpp"
#include "app/conversation/page_bridge/web_view/conversation_web_kit_warmup.hpp"
#include "app/conversation/update_buttons/wayfern_update_button.hpp"
#include "app/conversation/window/conversation_window_view.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "app/home/registration/home_window_registration.hpp"
#include "app/home_settings/system_services/macos_wayfern_appearance_adapter.hpp"
#include "app/home_settings/system_services/settings_clipboard_writer_adapter.hpp"
#include "app/companion/entry_points/companion_mascot_toggle_controller.hpp"
#include "app/shell/application/application_launch_hints.hpp"
#include "app/companion/entry_points/home_companion_open_controller.hpp"
#include "app/companion/panels/mascot_hide_confirmation/macos_mascot_hide_confirmation_presenter.hpp"
#include "app/shell/application/application_menu_bar.hpp"
#include "app/shell/application/application_window_identity.hpp"
#include "app/shell/application/companion_opening_failure_alert.hpp"
#include "app/shell/application/event_log.hpp"
#include "app/shell/settings_pages/settings_page_factory.hpp"
#include "app/shell/settings_pages/settings_root_parts.hpp"
#include "app/shell/application/renderer_choice.hpp"
#include "platform/environment.hpp"
#include "platform/http/http_transfer_thread.hpp"
#include "platform/main_loop/glib_main_context_executor.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/contract/blocking_restriction.hpp"
#include "platform/main_loop/main_context.hpp"

namespace wayfern {

namespace {

WayfernApplication* self(gpointer data) { return static_cast<WayfernApplication*>(data); }

// The ordered shut-down once the companions have closed (the global shortcut stopped when the
// termination was asked for, the appearance choice was saved before the companions closed). An office
// tools registration still under way ends before the runtime it talks to.
boost::asio::awaitable<void> runTermination(std::shared_ptr<AppModel> model) {
  co_await model->prepareForTermination();
  co_await model->stopOfficeTools();
  // A failed stop does not hold up the termination.
  if (const auto failure = co_await model->stopAgentRuntime()) {
    logApplicationEvent("the agent runtime's stop failed: " + failure->plainText());
  }
  co_await model->stopCorvaneModelCatalog();
  co_await model->stopCorvaneAccountObservation();
}

// A mascot appearance being saved is written first, so a choice made just before quitting is kept;
// then the companions close, and whatever their shutdown reports, termination goes on.
boost::asio::awaitable<void> closeCompanionsThen(std::shared_ptr<MascotAppearancePreferenceModel> appearancePreference,
                                                 CompanionApplicationLaunch& companions, std::function<void()> then) {
  if (appearancePreference) co_await appearancePreference->finishPersisting();
  try {
    co_await companions.shutDown();
  } catch (const std::exception& error) {
    logApplicationEvent(std::string("the companions' shutdown failed: ") + error.what());
  }
  then();
}

std::shared_ptr<MascotAppearancePreferenceModel> appearancePreference(const AppModel& model) {
  const auto& appearance = model.mascotAppearance();
  const auto* application = appearance ? appearance->application() : nullptr;
  return application ? application->preference : nullptr;
}

void addAction(GtkApplication* application, const char* name, GCallback activate, gpointer data, const char* accelerator,
               bool enabled = true) {
  GSimpleAction* action = g_simple_action_new(name, nullptr);
  g_simple_action_set_enabled(action, enabled);
  g_signal_connect(action, "activate", activate, data);
  g_action_map_add_action(G_ACTION_MAP(application), G_ACTION(action));
  g_object_unref(action);
  if (accelerator) {
    const std::string detailed = std::string("app.") + name;
    const char* accelerators[] = {accelerator, nullptr};
    gtk_application_set_accels_for_action(application, detailed.c_str(), accelerators);
  }
}

// Each load of the history as the application's log records it.
void logHistoryLoads(HomeViewModel& model) {
  using Logged = std::pair<HomeThreadCollectionState, std::size_t>;
  model.addObserver([&model, last = std::make_shared<Logged>()] {
    const auto& state = model.historyState();
    Logged now{state, model.historyThreads().size()};
    if (now == *last) return;
    *last = std::move(now);
    if (state.kind == HomeThreadCollectionState::Case::ready) {
      logApplicationEvent("conversation history: " + std::to_string(model.historyThreads().size()) + " threads");
    } else if (state.kind == HomeThreadCollectionState::Case::failed && state.failure) {
      logApplicationEvent("conversation history failed: " + std::string(foundation::caseName(state.failure->kind())));
    }
  });
}

}  // namespace

WayfernApplication::WayfernApplication() {
  application_ = gtk_application_new(kApplicationID, G_APPLICATION_HANDLES_OPEN);
  g_signal_connect(application_, "startup", G_CALLBACK(+[](GApplication*, gpointer data) { self(data)->launch(); }), this);
  g_signal_connect(application_, "activate", G_CALLBACK(+[](GApplication*, gpointer data) { self(data)->reopen(); }), this);
  g_signal_connect(application_, "open", G_CALLBACK(+[](GApplication*, GFile** files, gint count, gchar*, gpointer data) {
                     std::vector<std::string> urls;
                     for (gint index = 0; index < count; ++index) {
                       gchar* uri = g_file_get_uri(files[index]);
                       urls.emplace_back(uri);
                       g_free(uri);
                     }
                     self(data)->openURLs(urls);
                   }),
                   this);
  g_signal_connect(application_, "shutdown", G_CALLBACK(+[](GApplication*, gpointer data) { self(data)->willTerminate(); }),
                   this);
}

WayfernApplication::~WayfernApplication() {
  g_object_unref(application_);
  if (menuBar_) g_object_unref(menuBar_);
}

int WayfernApplication::run(int argc, char** argv) {
  return platform::runMarkedMainLoop([&] { return g_application_run(G_APPLICATION(application_), argc, argv); });
}

void WayfernApplication::launch() {
  // The start-up handler runs before the main loop first turns: reading the package, composing the
  // services and registering the status item on the session bus block here, and no event waits.
  const foundation::ScopedAllowBlocking beforeTheLoopTurns;
  // The primary instance only: a second one hands its URLs and activation over the session bus.
  keepRendererChoiceFromChildren();
  logApplicationEvent("launching");
  auto package = platform::mainPackage();
  if (!package) {
    logApplicationEvent("cannot find the application package: " + package.error().describe());
    return;
  }
  giveWindowsTheApplicationIdentity(package->resourcesDirectory() / "Icons");
  composition_ = std::make_unique<ApplicationComposition>(
      ApplicationComposition::Inputs{.package = *package,
                                     .appearance = std::make_shared<MacOSWayfernAppearanceAdapter>(),
                                     .log = [](const std::string& line) { logApplicationEvent(line); }});
  logApplicationEvent("services composed");
  for (const auto& service : composition_->services()) {
    if (service.unavailableReason) logApplicationEvent("unavailable: " + service.name + " (" + *service.unavailableReason + ")");
  }
  const auto model = composition_->appModel();
  // Allowing a turn's capture prompt asks through the application's permission requests.
  composition_->screenCapturePrompts()->setAuthorizationRequester([this] {
    if (composition_ && !termination_.running) composition_->permissions().promptForScreenCaptureAccess();
  });
  composed_.windows = std::make_unique<SceneWindows>(
      application_, SceneWindows::Actions{
                        .restartAgentRuntime = [this, model] { composition_->spawn(model->startAgentRuntimeIfIdle()); },
                        .homeMapped = [] {
                          static bool first = true;
                          if (first) logApplicationEvent("home window mapped");
                          first = false;
                        },
                        .conversationMapped = [] { logApplicationEvent("conversation window mapped"); },
                        .windowBecameKey = [this, model] {
                          if (termination_.running) return;
                          composition_->spawn(model->refreshCorvaneAccountOnWindowActivation());
                          if (const auto& updates = model->updates()) updates->applicationBecameActive();
                        },
                        .makeHomeActions = [this, model] { return makeHomeActions(model); },
                        // The home window's gate brings it forward through the permission state.
                        .homeRegistered = {},
                        .homeUnregistered = {},
                        .makeConversationView = [this, model](std::function<void(const std::string&)> titleChanged) {
                          return makeConversationView(model, std::move(titleChanged));
                        },
                        .makeHomeScene = [this, model, root = package->root(),
                                          resources = package->resourcesDirectory()](GtkWidget* accountControls) {
                          // The package's file URL, which the permission gates offer to drag.
                          gchar* uri = g_filename_to_uri(root.c_str(), nullptr, nullptr);
                          std::string packageURL = uri ? uri : "";
                          g_free(uri);
                          return makeHomeScene(model, packageURL, resources.string(), accountControls);
                        },
                        .makeSettingsView = [this, model] { return makeSettingsView(model); }});
  HomeWindowOpening::registerOpening([this](std::string_view scene) { composed_.windows->open(scene); },
                                     [this](std::function<void()> opening) { homeWindowOpeningHandler_ = std::move(opening); });
  composeUserActions(model, package->resourcesDirectory());
  composition_->setPageLanguage([this] { return language_; });
  logHistoryLoads(*composition_->homeViewModel());
  composed_.menuBarAccount = std::make_unique<MenuBarAccountSource>(model, [this] { return language_; });
  composed_.menuBarController = std::make_unique<WayfernMenuBarController>(
      WayfernMenuBarPresentationActions{.openHome = [this] { openHomeWindow(); },
                                        .openConversation = [this] { composed_.windows->open(kConversationScene.identifier); },
                                        .openSettings = [this] { openSettings(SettingsPage::general); },
                                        .openExtensions = [this] { openSettings(SettingsPage::skillsAndMcp); },
                                        .openAccount = [this] { openSettings(SettingsPage::account); }},
      WayfernMenuBarController::Sources{
          // New Task for the window the mascot was on when the menu opened.
          .newTask =
              [this] {
                const auto& actions = composed_.entries.userActions;
                if (actions && !termination_.running) actions->startNewTaskFromMenuBarMenu();
              },
          .quit = [this] { applicationShouldTerminate(); },
          .launchState = [this] { return launchState_; },
          .startRuntimeIfIdle = [this, model] { composition_->spawn(model->startAgentRuntimeIfIdle()); },
          .recent = composition_->homeViewModel(),
          // The window shows the thread once it is open.
          .selectRecentThread =
              [this](const ConversationHistorySummary& summary) {
                composed_.windows->open(kConversationScene.identifier);
                composition_->homeViewModel()->selectHistoryThread(summary.id);
              },
          .interfaceLanguage = [this] { return language_; },
          .account = {.state = [this] { return composed_.menuBarAccount->account(); },
                      .signIn = [this] { composed_.menuBarAccount->signIn(); },
                      .cancelSignIn = [this](const CorvaneSignInAttemptID&) { composed_.menuBarAccount->cancelSignIn(); }},
          // The launch hints follow the icon's observations.
          .icon = {.inputs = [this] { return statusItemIconInputs(); },
                   .observed = [this](const MenuBarStatusItemIconObservation& observation) {
                     composed_.entries.launchHints.iconObservationChanged(observation);
                   }},
          // A press on the item captures the window the mascot is on; its end lets the capture go. A
          // companion the item opened or closed settles the menu-bar hint.
          .companion = {.prepareInteraction = [this] { composed_.entries.userActions->prepareMenuBarInteraction(); },
                        .finishInteraction = [this] { composed_.entries.userActions->finishMenuBarInteraction(); },
                        .toggle =
                            [this] {
                              if (termination_.running) return;
                              composed_.entries.userActions->toggleCompanionFromMenuBar(
                                  [this] { composed_.entries.launchHints.companionToggledFromStatusItem(); });
                            }},
          .updates = model->updates(),
          .mascot = {.visibility =
                         [this] {
                           const auto& shown = composed_.entries.userActions->mascotVisibility();
                           return WayfernMenuBarMenuState::Mascot{
                               .visible = shown.visible,
                               .presentationAvailable = composition_ && composition_->mascotPresentation().coordinator() &&
                                                        composed_.entries.userActions->hasMascotVisibility(),
                               .saving = shown.saving};
                         },
                     .hide = [this] { composed_.entries.userActions->requestMascotHide(); },
                     .show = [this] { composed_.entries.userActions->showMascot(); }},
          .refreshPermissions = [this] { composed_.entries.userActions->refreshSystemPermissionSnapshot(); },
          .permissions = {.state = [this] { return menuBarPermissions(permissionState().permissionState()); },
                          .requestAccessibility =
                              [this] {
                                if (!termination_.running) composed_.entries.userActions->requestAccessibilityPermission();
                              },
                          .requestScreenCapture =
                              [this] {
                                if (!termination_.running) composition_->permissions().promptForScreenCaptureAccess();
                              }},
          .extensionSettingsFailed =
              [this] {
                const auto& extensions = composition_->appModel()->agentExtensionSettings();
                return extensions && (extensions->phase().kind == AgentExtensionSettingsPhase::Case::failed ||
                                      extensions->operationFailure().has_value());
              }},
      package->resourcesDirectory() / "Icons");
  // A change of a permission decides the status item's icon again, and an open menu shows it.
  permissionState().addPermissionObserver([this] {
    if (!composed_.menuBarController) return;
    composed_.menuBarController->refreshStatusItemIcon();
    composed_.menuBarController->refreshMenu();
  });
  composed_.globalShortcut = std::make_shared<ApplicationGlobalShortcut>(
      composition_->clock(), composition_->permissions().accessibilityBus(), model->settings(),
      [this] {
        if (!termination_.running) composed_.entries.userActions->handleGlobalShortcutTrigger();
      },
      // The model keeps the state the controller last published, where the windows read it.
      [weak = std::weak_ptr(model)](const CompanionGlobalShortcutState& state) {
        if (const auto alive = weak.lock()) alive->globalShortcutState()->store(state);
      });

  // A new task in the companion of the window the mascot is on.
  addAction(application_, "new-task", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
              logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::newTask, Surface::appCommand);
              if (!self(data)->termination_.running) self(data)->composed_.entries.userActions->startNewTask();
            }),
            this, "<Control>n");
  addAction(application_, "show-home", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
              logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::openHome, Surface::appCommand);
              self(data)->openHomeWindow();
            }),
            this, "<Shift><Control>h");
  // The conversation scene's opening, as the status menu's recent conversations open it; no menu entry
  // names it, other programs on the session bus reach it as they reach every action.
  addAction(application_, "open-conversation", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
              if (self(data)->composed_.windows) self(data)->composed_.windows->open(kConversationScene.identifier);
            }),
            this, nullptr);
  addAction(application_, "quit", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
              self(data)->applicationShouldTerminate();
            }),
            this, "<Control>q");
  // Every window closes with Control-W (the windows' own "window.close").
  const char* closeAccelerators[] = {"<Control>w", nullptr};
  gtk_application_set_accels_for_action(application_, "window.close", closeAccelerators);
  g_unix_signal_add(SIGTERM, +[](gpointer data) -> gboolean {
    self(data)->applicationShouldTerminate();
    return G_SOURCE_CONTINUE;
  }, this);
  termination_.interruptWatch = std::make_unique<platform::InterruptSignalWatch>([this] { applicationShouldTerminate(); });
  // The application lives in the menu bar too: closing its windows does not end it.
  g_application_hold(G_APPLICATION(application_));
  held_ = true;

  setMenuBar(WayfernLanguage::english);
  observeModel();
  composed_.menuBarAccount->start([this] {
    if (composed_.menuBarController) composed_.menuBarController->refreshMenu();
  });
  composition_->spawn(model->start());
  // The mascot's desktop opens beside the model's start; the figure shows once a window is active.
  composition_->mascotPresentation().start();
  composition_->mascotPresentation().whenSettled([this] {
    const auto& launched = composition_->mascotPresentation().state().value;
    if (composed_.windows) {
      composed_.windows->showMascotPresentationFailed(
          std::holds_alternative<MascotPresentationLaunchState::failedToCompose>(launched) ||
          std::holds_alternative<MascotPresentationLaunchState::failedToStart>(launched));
    }
    followMascotPresentation();
    composeCompanionEntryPoints();
  });
  // The companions' desktop opens too; a companion opens once one of its entry points asks.
  composition_->companionApplication().whenComposed([this](const CompanionApplicationService&) {
    composeCompanionEntryPoints();
  });
  composition_->companionApplication().start();
  // After its delay, a web view loads the page once so that the first conversation window opens warm.
  ConversationWebKitWarmup::shared(package->resourcesDirectory()).start();
  finishLaunching();
}

std::unique_ptr<ConversationWindowView> WayfernApplication::makeConversationView(
    const std::shared_ptr<AppModel>& model, std::function<void(const std::string&)> titleChanged) {
  return std::make_unique<ConversationWindowView>(ConversationWindowView::Dependencies{
      .model = composition_->homeViewModel(),
      .runtime = model->agentRuntime(),
      .runtimeExecutor = model->strand(),
      .recoveryHandler = [model]() -> boost::asio::awaitable<AgentRuntimeRecoveryView::RecoveryRequestHandler> {
        co_return co_await model->recoveryRequestHandler();
      },
      .settingsPresentation = model->settingsPresentation(),
      .settingsExecutor = model->strand(),
      .openHome = [this] { openHomeWindow(); },
      .titleChanged = std::move(titleChanged)});
}

HomeScene WayfernApplication::makeHomeScene(const std::shared_ptr<AppModel>& model, const std::string& packageURL,
                                            const std::string& resourcesDirectory, GtkWidget* accountControls) {
  HomeScene scene;
  scene.recovery = std::make_unique<AgentRuntimeRecoveryView>(
      model->agentRuntime(), model->strand(),
      [model]() -> boost::asio::awaitable<AgentRuntimeRecoveryView::RecoveryRequestHandler> {
        co_return co_await model->recoveryRequestHandler();
      });
  // The gates poll the permissions where the state and the views live: the GTK main context.
  scene.content = std::make_unique<HomeWindowContent>(
      GLibMainContextExecutor{}, composition_->clock(), *model->systemPermissions(), composition_->permissions(),
      HomeViewActions{.openWayfern = [this] { composed_.entries.userActions->openCompanionFromHome(); },
                      .openShortcutSettings = [this] { openSettings(SettingsPage::general, true); }},
      HomeViewParts{.accountControls = accountControls,
                    .recoveryView = scene.recovery->widget(),
                    .mascotPicker = composed_.entries.mascotPicker ? &composed_.entries.mascotPicker->picker() : nullptr},
      HomeRecentConversationsSource{
          .model = composition_->homeViewModel(),
          .actions = {.openConversationWindow =
                          [this](const ConversationHistorySummary* thread) {
                            // The window shows the thread once it is open.
                            composed_.windows->open(kConversationScene.identifier);
                            if (thread) composition_->homeViewModel()->selectHistoryThread(thread->id);
                          },
                      .startAgentRuntimeIfIdle = [this, model] { composition_->spawn(model->startAgentRuntimeIfIdle()); }},
          .locale = homeThreadTimestampLocale(language_)});
  HomeViewState state;
  state.hasHomeCompanionOpenController = true;
  state.applicationURL = packageURL;
  state.resourcesDirectory = resourcesDirectory;
  scene.content->view().setState(std::move(state));
  return scene;
}

void WayfernApplication::openSettings(SettingsPage page, bool focusGlobalShortcut) {
  if (!composed_.windows) return;
  settingsNavigation_.select(page);
  if (focusGlobalShortcut) settingsNavigation_.setShortcutNavigationRequest(SettingsGlobalShortcutNavigationRequest::fresh());
  composed_.windows->open(kSettingsScene.identifier);
}

std::unique_ptr<SettingsRootView> WayfernApplication::makeSettingsView(const std::shared_ptr<AppModel>& model) {
  return std::make_unique<SettingsRootView>(
      SettingsRootNavigation::Dependencies{
          .state = &settingsNavigation_,
          .accountAccessAvailable = [model] { return model->corvaneAccounts().service() != nullptr; },
          .logScreenView = [] { logTelemetryScreenView(CorvaneTalvoTelemetryScreen::settings, Surface::settings); },
          .logInteraction =
              [](CorvaneTalvoTelemetryInteraction interaction, TelemetryTextParameters parameters) {
                logTelemetryInteraction(interaction, Surface::settings, std::move(parameters));
              },
          .refreshSystemPermissions =
              [this] {
                permissionState().refreshSystemPermissionSnapshot(composition_->permissions().read());
              },
          .refreshLaunchAtLogin =
              [this, model] {
                if (model->launchAtLogin() && !termination_.running) composition_->spawn(model->launchAtLogin()->refreshStatus());
              },
          .startExtensionRefresh = [handle = composition_->appModel()->agentExtensionSettings()] { return startSettingsExtensionRefresh(handle); },
          .agentRuntimeReady = launchState_.kind() == AgentRuntimeLaunchState::Case::ready},
      SettingsRootView::Parts{
          .makePage =
              [this](SettingsPage page, WayfernLanguage language) {
                return makeSettingsPageContent(
                    page, SettingsPageContext{.composition = composition_.get(),
                                              .language = [language] { return language; },
                                              .interfaceLanguage = [this] { return language_; },
                                              .navigation = &settingsNavigation_,
                                              .permissions = &permissionState(),
                                              .globalShortcut = composition_->appModel()->globalShortcutState().get(),
                                              .presentBugReport = bugReportPresentation()});
              },
          .makeRuntimeBanner = [model](WayfernLanguage language) { return makeSettingsRuntimeBanner(model, language); }},
      language_);
}

void WayfernApplication::composeUserActions(const std::shared_ptr<AppModel>& model,
                                            const std::filesystem::path& resourcesDirectory) {
  composed_.entries.resourcesDirectory = resourcesDirectory;
  composed_.entries.hideConfirmation = std::make_unique<MacOSMascotHideConfirmationPresenter>(MascotHideConfirmationImages{
      .imagesDirectory = resourcesDirectory / "Images", .brandIconFile = resourcesDirectory / "Icons" / "HomeBrandIcon.svg"});
  composed_.entries.userActions = AppModelUserActions::create(
      {.permissions = model->systemPermissions().get(),
       .probe = &composition_->permissions(),
       .openHomeWindow = [this] { openHomeWindow(); },
       .mascotVisibility = model->mascotVisibility(),
       // One thread runs the model's context, so its strands never overlap the visibility's own.
       .modelExecutor = model->strand(),
       .settingsPresentation = model->settingsPresentation(),
       .mascotAppearance = model->mascotAppearance(),
       .monitoredShortcut =
           [shortcut = model->globalShortcutState()]() -> std::optional<WayfernGlobalShortcut> {
             const auto& state = shortcut->state();
             return state.kind() == CompanionGlobalShortcutState::Case::monitoring ? state.shortcut() : std::nullopt;
           },
       .confirmMascotHide =
           [this](std::optional<WayfernGlobalShortcut> shortcut, std::optional<std::string> image, WayfernLanguage language,
                  std::function<void(bool)> answer) {
             if (termination_.running) return answer(false);
             composed_.entries.hideConfirmation->confirm(shortcut, std::move(image), language, std::move(answer));
           },
       .mainExecutor = GLibMainContextExecutor{}});
  composition_->setMascotInteractionHandler([this](MascotOverlayInteraction interaction) {
    const auto& actions = composed_.entries.userActions;
    if (actions && !termination_.running) actions->handleMascotInteraction(interaction);
  });
  if (const auto& appearance = model->mascotAppearance(); appearance && appearance->application()) {
    composed_.entries.mascotPicker = HomeMascotPickerBinding::create(
        {.preference = appearance->application()->preference,
         .modelExecutor = model->strand(),
         .mainExecutor = GLibMainContextExecutor{},
         .clock = &composition_->clock(),
         .toggleVisibility = [this] {
           if (!composed_.entries.userActions || termination_.running) return;
           if (composed_.entries.userActions->mascotVisibility().visible) {
             composed_.entries.userActions->requestMascotHide();
           } else {
             composed_.entries.userActions->showMascot();
           }
         }});
  }
  // The hidden mascot's figure stands in the status item; the menu's entry says hide or show; the home
  // window's picker shows it too.
  composed_.entries.userActions->setMascotVisibilityObserver([this] {
    if (composed_.windows) {
      const auto& shown = composed_.entries.userActions->mascotVisibility();
      composed_.windows->showMascotVisibility(shown.visible, shown.saving);
    }
    if (!composed_.menuBarController) return;
    composed_.menuBarController->refreshStatusItemIcon();
    composed_.menuBarController->refreshMenu();
  });
}

void WayfernApplication::composeCompanionEntryPoints() {
  if (termination_.running) return;
  auto& companions = composition_->companionApplication();
  if (const auto& open = companions.homeOpenController()) {
    // What the last Open said goes when the person presses it again; a refusal is said under it.
    composed_.entries.userActions->setHomeCompanionOpen([this, weak = std::weak_ptr(open)] {
      const auto controller = weak.lock();
      if (!controller) return;
      if (composed_.windows) composed_.windows->showHomeCompanionOpenRefusal(std::nullopt);
      controller->openCompanion([this](std::optional<HomeCompanionOpenRefusal> refusal) {
        if (composed_.windows) composed_.windows->showHomeCompanionOpenRefusal(refusal);
      });
    });
  }
  const auto& coordinator = composition_->mascotPresentation().coordinator();
  const auto& services = companions.entryServices();
  if (!coordinator || !services || composed_.entries.mascotToggle) return;
  composed_.entries.mascotToggle = CompanionMascotToggleController::make(GLibMainContextExecutor{}, composition_->clock(),
                                                                mascotTargetReadingOf(coordinator), *services);
  // The dialog stands over our window in front, the one the person last worked in.
  composed_.entries.mascotToggle->onFailure([this](const CompanionMascotToggleFailure& failure) {
    GtkWindow* front = gtk_application_get_active_window(application_);
    presentCompanionOpeningFailure(failure, language_, front && gtk_widget_get_visible(GTK_WIDGET(front)) ? front : nullptr);
  });
  const std::weak_ptr<CompanionMascotToggleController> weak = composed_.entries.mascotToggle;
  const auto with = [weak](auto act) {
    return [weak, act] {
      if (const auto toggle = weak.lock()) act(*toggle);
    };
  };
  composed_.entries.userActions->setCompanionMascotToggle(
      {.toggleFromMascot = with([](CompanionMascotToggleController& toggle) { toggle.toggleFromMascot(); }),
       .toggleCompanion =
           [weak](std::function<void()> completion) {
             if (const auto toggle = weak.lock()) toggle->toggleCompanion(std::move(completion));
           },
       .startNewTask = with([](CompanionMascotToggleController& toggle) { toggle.startNewTask(); }),
       .startNewTaskFromMenuBar = with([](CompanionMascotToggleController& toggle) { toggle.startNewTaskFromMenuBar(); }),
       .captureMenuBarSource = with([](CompanionMascotToggleController& toggle) { toggle.captureMenuBarSource(); }),
       .discardMenuBarSource = with([](CompanionMascotToggleController& toggle) { toggle.resetMenuBarSourceCapture(); })});
  composed_.entries.launchHints = composeApplicationLaunchHints(*composition_, composed_.entries.userActions,
                                                                [this] { return language_; },
                                                                composed_.entries.resourcesDirectory);
  if (composed_.menuBarController) composed_.menuBarController->refreshStatusItemIcon();
}

void WayfernApplication::followMascotPresentation() {
  const auto& coordinator = composition_->mascotPresentation().coordinator();
  if (!coordinator || !composed_.menuBarController) return;
  // The figure leaves the screen (full screen, the top edge) or comes back: the icon is decided again.
  coordinator->addChangeObserver([this](MascotPresentationCoordinatorField field) {
    if (field == MascotPresentationCoordinatorField::conditionalVisibility && composed_.menuBarController) {
      composed_.menuBarController->refreshStatusItemIcon();
    }
  });
  if (const auto* appearance = composition_->appModel()->mascotAppearance()
                                   ? composition_->appModel()->mascotAppearance()->application()
                                   : nullptr) {
    appearance->model->addSelectionObserver([this](const MascotAppearanceDescriptor&) {
      platform::runOnMainContext([this] {
        if (composed_.menuBarController) composed_.menuBarController->refreshStatusItemIcon();
      });
    });
  }
  composed_.menuBarController->refreshStatusItemIcon();
}

void WayfernApplication::observeModel() {
  const auto model = composition_->appModel();
  composition_->spawn(model->observeAgentRuntimeLaunchState([this](const AgentRuntimeLaunchState& state) {
    logApplicationEvent("agent runtime " + state.plainText());
    platform::runOnMainContext([this, state] {
      const auto ready = AgentRuntimeLaunchState::Case::ready;
      const bool becameReady = state.kind() == ready && launchState_.kind() != ready;
      launchState_ = state;
      if (composed_.windows) composed_.windows->showAgentRuntimeState(state);
      // The launch (or a restart) leaves about 6 MiB of freed pages between the heap's live blocks,
      // which the allocator keeps unless asked to return them.
      if (becameReady) malloc_trim(0);
    });
  }));
  composition_->spawn(model->observeCorvaneModelCatalogState([this](const CorvaneModelCatalogState& state) {
    const bool failed = std::holds_alternative<CorvaneModelCatalogState::LoadFailed>(state.value);
    platform::runOnMainContext([this, failed] {
      if (composed_.windows) composed_.windows->showModelCatalogLoadFailed(failed);
    });
  }));
  composition_->spawn(model->observeGlobalShortcut([this](std::optional<WayfernGlobalShortcut> shortcut) {
    platform::runOnMainContext([this, shortcut] {
      if (composed_.windows) composed_.windows->showGlobalShortcut(shortcut);
    });
  }));
  composition_->spawn(model->observeEffectiveLanguage([this](WayfernLanguage language) {
    platform::runOnMainContext([this, language] {
      language_ = language;
      if (composed_.menuBarController) composed_.menuBarController->refreshMenu();
      if (!composed_.windows) return;
      setMenuBar(language);
      composed_.windows->setLanguage(language);
    });
  }));
}

void WayfernApplication::setMenuBar(WayfernLanguage language) {
  if (!menuBar_) {
    menuBar_ = g_menu_new();
    fillApplicationMenuBar(menuBar_, language);
    gtk_application_set_menubar(application_, G_MENU_MODEL(menuBar_));
    return;
  }
  fillApplicationMenuBar(menuBar_, language);
}

MenuBarStatusItemIconInputs WayfernApplication::statusItemIconInputs() const {
  MenuBarStatusItemIconInputs inputs{
      .mascot = std::nullopt,
      .mascotPreferenceVisible =
          !composed_.entries.userActions || composed_.entries.userActions->mascotVisibility().visible,
      .permissions = composition_ ? std::optional(permissionState().permissionState().snapshot) : std::nullopt};
  if (!composition_) return inputs;
  const auto& coordinator = composition_->mascotPresentation().coordinator();
  const auto& appearance = composition_->appModel()->mascotAppearance();
  const auto* application = appearance ? appearance->application() : nullptr;
  if (coordinator && application) {
    inputs.mascot = MenuBarStatusItemIconInputs::MascotCoordinator{coordinator->conditionalVisibility(),
                                                                   application->model->selection().id};
  }
  return inputs;
}

void WayfernApplication::finishLaunching() {
  composition_->permissions().start();
  if (composed_.menuBarController->start(g_application_get_dbus_connection(G_APPLICATION(application_)))) {
    logApplicationEvent("menu-bar item installed");
  }
  if (const auto display = platform::Environment::process().value("DISPLAY"); display && !display->empty()) {
    composed_.globalShortcut->start(*display, composition_->blocking());
  } else {
    logApplicationEvent("the global shortcut is unavailable: no X11 display");
  }
}

void WayfernApplication::reopen() {
  // The first activation shows the home window; every later one (the user starting the application
  // again) brings it forward.
  if (!composed_.windows || termination_.running) return;
  launched_ = true;
  openHomeWindow();
}

void WayfernApplication::openHomeWindow() {
  if (!composed_.windows) return;
  if (homeWindowOpeningHandler_) {
    homeWindowOpeningHandler_();
  } else {
    composed_.windows->open(kHomeScene.identifier);
  }
}

std::function<void(std::optional<FailureFeedbackDraft>)> WayfernApplication::bugReportPresentation() {
  if (!composition_ || !composition_->bugReportsAvailable()) return {};
  return [this](std::optional<FailureFeedbackDraft> draft) { composition_->presentBugReport(std::move(draft), language_); };
}

std::unique_ptr<HomeWindowActions> WayfernApplication::makeHomeActions(const std::shared_ptr<AppModel>& model) {
  return std::make_unique<HomeWindowActions>(HomeWindowActions::Dependencies{
      .accountModel = std::make_shared<HomeAccountActionModel>(model->corvaneAccounts()),
      .clipboardWriter = std::make_shared<SettingsClipboardWriterAdapter>(),
      .openSettings = [this] { openSettings(SettingsPage::general); },
      .presentBugReport =
          [present = bugReportPresentation()](const FailureFeedbackDraft& draft) {
            if (present) present(draft);
          },
      // The application keeps only the effective language, not the person's choice: the button takes
      // the updater's suggestion as a language that follows the system would.
      .updateButton = model->updates() ? WayfernHomeUpdateButton::make(model->updates(), language_,
                                                                        WayfernLanguagePreference::followSystem)
                                       : nullptr,
      // The picture comes over the composition's transfer thread, which outlives the windows.
      .avatarFetching = HomeAccountAvatarFetching{.multi = &composition_->httpTransfers()->multi()},
      .language = language_,
      .loginLocale = corvaneNativeLoginLocale(language_)});
}

void WayfernApplication::openURLs(const std::vector<std::string>& urls) {
  if (!launched_) reopen();
  // The model hands them to the account's native sign-in while a sign-in runs, and drops them otherwise.
  if (composition_ && !termination_.running) composition_->spawn(composition_->appModel()->openURLs(urls));
}

WayfernApplication::TerminationReply WayfernApplication::applicationShouldTerminate() {
  if (termination_.running) return TerminationReply::terminateLater;
  if (!composition_) {
    g_application_quit(G_APPLICATION(application_));
    return TerminationReply::terminateNow;
  }
  termination_.running = true;
  logApplicationEvent("termination requested");
  const auto model = composition_->appModel();
  composition_->spawn(model->prepareForTermination());
  // No shortcut opens a companion while they close.
  if (composed_.globalShortcut) composed_.globalShortcut->stop();
  composition_->mascotPresentation().stop();
  composition_->permissions().endGuide();
  if (auto* warmup = ConversationWebKitWarmup::existingShared()) warmup->finish();
  // The companions close first, giving their targets back their room; then the windows' conversations
  // give back what they hold on the bus before it stops.
  foundation::spawnTask(GLibMainContextExecutor{},
                        closeCompanionsThen(appearancePreference(*model), composition_->companionApplication(),
                                            [this, model] {
                          composition_->conversationItems().retireAll([this, model] {
                            composition_->spawn(runTermination(model), [this] {
                              platform::runOnMainContext([this] { replyToTermination(); });
                            });
                          });
                        }),
                        "companion shutdown");
  return TerminationReply::terminateLater;
}

void WayfernApplication::replyToTermination() {
  if (composed_.windows) composed_.windows->closeAll();
  if (held_) g_application_release(G_APPLICATION(application_));
  held_ = false;
  g_application_quit(G_APPLICATION(application_));
}

void WayfernApplication::willTerminate() {
  // The main loop has ended: the composition's end waits for its contexts' threads here.
  const foundation::ScopedAllowBlocking loopEnded;
  composed_.entries.launchHints.stop();
  if (composed_.menuBarController) composed_.menuBarController->stop();
  if (composed_.globalShortcut) composed_.globalShortcut->stop();
  // What holds the model, its strands or its services goes before the model's context ends.
  composed_ = {};
  // The runtime has stopped: the model's context can end.
  composition_.reset();
  logApplicationEvent("terminated");
}

}  // namespace wayfern
