#include "app/shell/model/app_model_user_actions.hpp"

#include <boost/asio/post.hpp>

#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "foundation/concurrency/forwarded_call.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "foundation/concurrency/spawned_task.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

std::shared_ptr<AppModelUserActions> AppModelUserActions::create(Dependencies dependencies) {
  if (!dependencies.permissions || !dependencies.probe || !dependencies.mainExecutor) {
    foundation::contractViolation("AppModelUserActions needs the permission state, its probe and the main context");
  }
  if (dependencies.mascotVisibility && (!dependencies.modelExecutor || !dependencies.settingsPresentation)) {
    foundation::contractViolation(
        "AppModelUserActions needs the model's executor and settings with the mascot's visibility");
  }
  auto actions = std::make_shared<AppModelUserActions>(ConstructionToken{}, std::move(dependencies));
  if (const auto& visibility = actions->dependencies_.mascotVisibility) {
    foundation::spawnTask(actions->dependencies_.modelExecutor,
                          followMascotVisibility(actions, visibility, actions->dependencies_.mainExecutor),
                          "mascot visibility mirror");
  }
  return actions;
}

// On the model's executor: what the visibility holds now and after each change reaches the main context.
boost::asio::awaitable<void> AppModelUserActions::followMascotVisibility(
    std::weak_ptr<AppModelUserActions> weak, std::shared_ptr<MascotVisibilityPreferenceModel> visibility,
    boost::asio::any_io_executor mainExecutor) {
  const auto publish = [weak, mainExecutor](const MascotVisibilityPreferenceModel& model) {
    const MascotVisibilityShown shown{model.isVisible(), model.isSaving()};
    boost::asio::post(mainExecutor, [weak, shown] {
      if (const auto self = weak.lock()) self->showMascotVisibility(shown);
    });
  };
  publish(*visibility);
  visibility->addChangeObserver([weakVisibility = std::weak_ptr(visibility), publish](MascotVisibilityPreferenceField) {
    if (const auto model = weakVisibility.lock()) publish(*model);
  });
  co_return;
}

void AppModelUserActions::showMascotVisibility(MascotVisibilityShown shown) {
  if (shown == mascotVisibility_) return;
  mascotVisibility_ = shown;
  if (mascotVisibilityObserver_) mascotVisibilityObserver_();
}

AppModelUserActions::AppModelUserActions(ConstructionToken, Dependencies dependencies)
    : dependencies_(std::move(dependencies)), reportedSnapshot_(dependencies_.permissions->permissionState().snapshot) {
  permissionObserver_ = dependencies_.permissions->addPermissionObserver([this] { reportPermissionChanges(); });
}

AppModelUserActions::~AppModelUserActions() {
  dependencies_.permissions->removePermissionObserver(permissionObserver_);
}

void AppModelUserActions::reportPermissionChanges() {
  const auto current = dependencies_.permissions->permissionState().snapshot;
  logTelemetryPermissionStatusChanged(CorvaneTalvoTelemetryPermission::accessibility, reportedSnapshot_.accessibility,
                                      current.accessibility);
  logTelemetryPermissionStatusChanged(CorvaneTalvoTelemetryPermission::screenCapture, reportedSnapshot_.screenCapture,
                                      current.screenCapture);
  reportedSnapshot_ = current;
}

void AppModelUserActions::refreshSystemPermissionSnapshot() {
  dependencies_.permissions->refreshSystemPermissionSnapshot(dependencies_.probe->read());
}

bool AppModelUserActions::passAccessibilityGate(AccessibilityGatedAction action) {
  refreshSystemPermissionSnapshot();
  if (dependencies_.permissions->permissionState().snapshot.accessibility == SystemPermissionAuthorization::granted) {
    return true;
  }
  if (action == AccessibilityGatedAction::openFromHome) {
    logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::companionOpenBlocked, Surface::home,
                            {{"reason", "permission_unavailable"}});
  }
  presentAccessibilityGate(action);
  return false;
}

void AppModelUserActions::presentAccessibilityGate(AccessibilityGatedAction action) {
  auto& permissions = *dependencies_.permissions;
  permissions.clearSystemPermissionRequestFailure();
  // The store calls the gate's presentation handler itself when the home window installed one.
  const bool gateShown = permissions.hasAccessibilityGatePresentationHandler();
  permissions.recordGatedAction(action);
  if (!gateShown && dependencies_.openHomeWindow) dependencies_.openHomeWindow();
}

void AppModelUserActions::openCompanionFromHome() {
  logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::openCompanion, Surface::home);
  if (!passAccessibilityGate(AccessibilityGatedAction::openFromHome)) return;
  if (!homeOpen_) {
    logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::companionOpenBlocked, Surface::home,
                            {{"reason", "controller_unavailable"}});
    return;
  }
  homeOpen_();
}

void AppModelUserActions::toggleMascotTarget() {
  if (!passAccessibilityGate(AccessibilityGatedAction::toggleMascotTarget)) return;
  if (toggle_.toggleFromMascot) toggle_.toggleFromMascot();
}

void AppModelUserActions::toggleCompanionFromMenuBar(std::function<void()> completion) {
  if (!passAccessibilityGate(AccessibilityGatedAction::toggleMascotTarget)) return;
  if (toggle_.toggleCompanion) toggle_.toggleCompanion(std::move(completion));
}

void AppModelUserActions::startNewTask() {
  if (!passAccessibilityGate(AccessibilityGatedAction::newTask)) return;
  if (toggle_.startNewTask) toggle_.startNewTask();
}

void AppModelUserActions::startNewTaskFromMenuBarMenu() {
  if (!passAccessibilityGate(AccessibilityGatedAction::newTask)) return;
  if (toggle_.startNewTaskFromMenuBar) toggle_.startNewTaskFromMenuBar();
}

void AppModelUserActions::requestAccessibilityPermission() {
  presentAccessibilityGate(AccessibilityGatedAction::requestPermission);
  dependencies_.permissions->promptForAccessibilityTrust();
}

void AppModelUserActions::prepareMenuBarInteraction() {
  if (toggle_.captureMenuBarSource) toggle_.captureMenuBarSource();
}

void AppModelUserActions::finishMenuBarInteraction() {
  if (toggle_.discardMenuBarSource) toggle_.discardMenuBarSource();
}

void AppModelUserActions::handleMascotInteraction(MascotOverlayInteraction interaction) {
  switch (interaction) {
    case MascotOverlayInteraction::hideRequested:
      logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::mascotHideClicked, Surface::mascot);
      requestMascotHide();
      return;
    case MascotOverlayInteraction::clicked:
      logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::mascotActivate, Surface::mascot);
      toggleMascotTarget();
      return;
  }
}

void AppModelUserActions::handleGlobalShortcutTrigger() {
  logTelemetryGlobalShortcutUsed();
  toggleMascotTarget();
}

void AppModelUserActions::requestMascotHide() {
  // The flag is set at once, so that a second request asks nothing; the visibility's own values are
  // checked again where it lives.
  if (!dependencies_.mascotVisibility || isPresentingMascotHideConfirmation_) return;
  if (!mascotVisibility_.visible || mascotVisibility_.saving) return;
  isPresentingMascotHideConfirmation_ = true;
  foundation::spawnTask(
      dependencies_.modelExecutor,
      runMascotHide(weak_from_this(), dependencies_.mascotVisibility, dependencies_.settingsPresentation,
                    dependencies_.mascotAppearance, dependencies_.mainExecutor),
      "mascot hide confirmation");
}

// On the model's executor; the question itself is asked on the main context.
boost::asio::awaitable<void> AppModelUserActions::runMascotHide(
    std::weak_ptr<AppModelUserActions> weak, std::shared_ptr<MascotVisibilityPreferenceModel> visibility,
    std::shared_ptr<WayfernSettingsPresentationModel> presentation, std::optional<MascotAppearanceService> appearance,
    boost::asio::any_io_executor mainExecutor) {
  // However it ends, the next request may ask again.
  struct EndOnMainContext {
    std::weak_ptr<AppModelUserActions> weak;
    boost::asio::any_io_executor mainExecutor;
    ~EndOnMainContext() {
      boost::asio::post(mainExecutor, [weak = weak] {
        if (const auto self = weak.lock()) self->endMascotHideConfirmation();
      });
    }
  } end{weak, mainExecutor};
  if (weak.expired() || !visibility->isVisible() || visibility->isSaving()) co_return;
  if (!visibility->hasConfirmedHide()) {
    std::optional<std::string> imageName;
    if (appearance) {
      if (const auto* application = appearance->application())
        imageName = application->model->selection().id.rawValue();
    }
    const auto language = presentation->effectiveLanguage();
    auto asking = foundation::awaitOn(mainExecutor, askOnMainContext(weak, std::move(imageName), language));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || weak.expired()) co_return;
  }
  co_await visibility->setVisibility(false, true);
}

boost::asio::awaitable<bool> AppModelUserActions::askOnMainContext(std::weak_ptr<AppModelUserActions> weak,
                                                                   std::optional<std::string> mascotImageName,
                                                                   WayfernLanguage language) {
  auto answer = std::make_shared<foundation::OneShot<bool>>();
  {
    // The question does not keep this object alive while it shows.
    const auto self = weak.lock();
    if (!self || !self->dependencies_.confirmMascotHide) co_return false;
    const auto shortcut =
        self->dependencies_.monitoredShortcut ? self->dependencies_.monitoredShortcut() : std::nullopt;
    self->dependencies_.confirmMascotHide(shortcut, std::move(mascotImageName), language,
                                          [answer](bool confirmed) { answer->resume(confirmed); });
  }
  co_return co_await answer->wait();
}

void AppModelUserActions::showMascot() {
  if (!dependencies_.mascotVisibility || mascotVisibility_.visible || mascotVisibility_.saving) return;
  foundation::spawnTask(dependencies_.modelExecutor, runMascotShow(dependencies_.mascotVisibility), "mascot show");
}

boost::asio::awaitable<void> AppModelUserActions::runMascotShow(
    std::shared_ptr<MascotVisibilityPreferenceModel> visibility) {
  if (visibility->isVisible() || visibility->isSaving()) co_return;
  co_await visibility->setVisibility(true, false);
}

}  // namespace wayfern
