#include "app/shell/application/menu_bar_controller.hpp"

#include <atomic>

#include "app/conversation/page_bridge/document/conversation_page_globals.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {
namespace {

// The process has one status item: a second controller beside it is a launch that composed twice.
std::atomic<bool> aControllerServes{false};

boost::asio::awaitable<void> refreshRecentThreads(std::shared_ptr<HomeViewModel> recent, AgentRuntimeLaunchState launchState,
                                                  std::shared_ptr<bool> running) {
  // However the refresh ends, the next opening may start another.
  const std::unique_ptr<bool, void (*)(bool*)> ended(running.get(), [](bool* flag) { *flag = false; });
  co_await recent->recoverRecentThreads(std::move(launchState));
}

}  // namespace

WayfernMenuBarController::WayfernMenuBarController(WayfernMenuBarPresentationActions actions, Sources sources,
                                                   std::filesystem::path iconDirectory)
    : actions_(std::move(actions)), sources_(std::move(sources)) {
  if (aControllerServes.exchange(true)) {
    foundation::contractViolation("the application has one menu-bar controller; a second one was made");
  }
  statusItem_ = std::make_unique<MenuBarStatusItemController>(
      MenuBarStatusItemController::Configuration{.iconDirectory = std::move(iconDirectory),
                                                 .menu = menu(),
                                                 .prepareInteraction = sources_.companion.prepareInteraction,
                                                 .finishInteraction = sources_.companion.finishInteraction,
                                                 .toggleCompanion = sources_.companion.toggle,
                                                 .menuNeedsUpdate = [this] { aboutToShow(); }});
  refreshStatusItemIcon();
  if (sources_.recent) {
    // The recent conversations arrived (or failed): the open menu shows them.
    recentObserver_ = sources_.recent->addObserver([this] { refreshMenu(); });
  }
}

WayfernMenuBarController::~WayfernMenuBarController() {
  if (sources_.recent) sources_.recent->removeObserver(recentObserver_);
  aControllerServes = false;
}

void WayfernMenuBarController::refreshStatusItemIcon() {
  const auto inputs = sources_.icon.inputs ? sources_.icon.inputs() : MenuBarStatusItemIconInputs{};
  const auto observation = MenuBarStatusItemIconPolicy::decide(inputs);
  if (observingIcon_ && sources_.icon.observed) sources_.icon.observed(observation);
  statusItem_->setIcon(observation.content);
}

void WayfernMenuBarController::aboutToShow() {
  logTelemetryMenuBarOpened();
  if (sources_.refreshPermissions) sources_.refreshPermissions();
  refreshStatusItemIcon();
  refreshMenu();
  // One refresh at a time, and it loads only a list never loaded or failed for a passing reason: the
  // model follows the runtime's list changes for the rest. The model's change notice rebuilds the menu.
  if (sources_.recent && sources_.launchState && !*recentRefreshRunning_) {
    *recentRefreshRunning_ = true;
    sources_.recent->spawn(refreshRecentThreads(sources_.recent, sources_.launchState(), recentRefreshRunning_),
                           "menu bar recent threads");
  }
}

void WayfernMenuBarController::refreshMenu() {
  if (sources_.interfaceLanguage) statusItem_->setRightToLeft(isRightToLeft(sources_.interfaceLanguage()));
  statusItem_->setMenu(menu());
}

std::vector<platform::StatusNotifierMenuEntry> WayfernMenuBarController::menu() const {
  WayfernMenuBarMenuState state{.presentationActionsSet = true,
                                .launchState = sources_.launchState ? sources_.launchState().kind()
                                                                    : AgentRuntimeLaunchState::Case::notStarted,
                                .recentThreads = {},
                                .recentLoad = WayfernMenuBarMenuState::RecentLoad::idle,
                                .account = std::nullopt};
  if (sources_.account.state) state.account = sources_.account.state();
  if (sources_.mascot.visibility) state.mascot = sources_.mascot.visibility();
  if (sources_.updates) state.offeredUpdate = menuBarOfferedUpdate(sources_.updates->phase());
  if (sources_.interfaceLanguage) state.language = sources_.interfaceLanguage();
  if (sources_.permissions.state) state.permissions = sources_.permissions.state();
  if (sources_.extensionSettingsFailed) state.extensionSettingsFailed = sources_.extensionSettingsFailed();
  if (sources_.recent) {
    state.recentThreads = sources_.recent->recentThreads();
    using Model = HomeThreadCollectionState::Case;
    using Load = WayfernMenuBarMenuState::RecentLoad;
    switch (sources_.recent->recentState().kind) {
      case Model::idle: state.recentLoad = Load::idle; break;
      case Model::loading: state.recentLoad = Load::loading; break;
      case Model::ready: state.recentLoad = Load::ready; break;
      case Model::failed: state.recentLoad = Load::failed; break;
    }
  }
  return buildWayfernMenuBarMenu(
      state, {.newTask = sources_.newTask,
              .openHome = actions_.openHome,
              .openConversation = actions_.openConversation,
              .openSettings = actions_.openSettings,
              .openExtensions = actions_.openExtensions ? actions_.openExtensions : actions_.openSettings,
              .selectRecentThread = sources_.selectRecentThread,
              .retryRecentThreads =
                  [recent = sources_.recent, launchState = sources_.launchState, start = sources_.startRuntimeIfIdle] {
                    if (launchState && launchState().kind() != AgentRuntimeLaunchState::Case::ready) {
                      if (start) start();
                    } else if (recent) {
                      recent->spawn(recent->loadRecentThreads(false, false), "menu bar recent threads retry");
                    }
                  },
              .signIn = sources_.account.signIn,
              .cancelSignIn = sources_.account.cancelSignIn,
              .openAccount = actions_.openAccount ? actions_.openAccount : actions_.openSettings,
              .installUpdate =
                  [updates = sources_.updates] {
                    if (updates) updates->installAvailableUpdate();
                  },
              .mascot = {.visible = sources_.mascot.visibility
                                        ? std::function<bool()>([visibility = sources_.mascot.visibility] {
                                            return visibility().visible;
                                          })
                                        : std::function<bool()>(),
                         .hide = sources_.mascot.hide,
                         .show = sources_.mascot.show},
              .requestAccessibility = sources_.permissions.requestAccessibility,
              .requestScreenCapture = sources_.permissions.requestScreenCapture,
              .quit = sources_.quit});
}

bool WayfernMenuBarController::start(GDBusConnection* sessionBus) {
  if (!sessionBus || !statusItem_->install(sessionBus)) return false;
  observingIcon_ = true;
  refreshStatusItemIcon();
  return true;
}

void WayfernMenuBarController::stop() {
  observingIcon_ = false;
  statusItem_->uninstall();
}

}  // namespace wayfern
