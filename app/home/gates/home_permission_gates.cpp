#include "app/home/gates/home_permission_gates.hpp"

#include <utility>

#include <boost/asio/post.hpp>

#include "app/feedback_telemetry/telemetry/telemetry_event_pipeline.hpp"
#include "foundation/contract/contract_violation.hpp"

namespace wayfern {

HomePermissionGates::HomePermissionGates(Dependencies dependencies) : dependencies_(std::move(dependencies)) {
  if (!dependencies_.model || !dependencies_.probe || !dependencies_.clock) {
    foundation::contractViolation("HomePermissionGates needs its model, probe and clock");
  }
  if (!dependencies_.logEvent) {
    dependencies_.logEvent = [](std::string name, TelemetryParameters parameters) {
      logTelemetryEvent(name, std::move(parameters));
    };
  }
  modelObserverToken_ = dependencies_.model->addPermissionObserver([this] { modelChanged(); });
}

HomePermissionGates::~HomePermissionGates() {
  dependencies_.model->removePermissionObserver(modelObserverToken_);
  pollingTask_.reset();
}

HomePermissionGates::Gate HomePermissionGates::gate() const {
  if (dependencies_.model->permissionState().pendingAccessibilityGatedAction) return Gate::accessibility;
  return isScreenCaptureGatePresented_ ? Gate::screenCapture : Gate::none;
}

std::optional<PermissionGatePollingState> HomePermissionGates::pollingState() const {
  return permissionGatePollingState(dependencies_.model->permissionState(), isScreenCaptureGatePresented_);
}

std::uint64_t HomePermissionGates::addObserver(std::function<void()> observer) {
  observers_.emplace(++nextObserverToken_, std::move(observer));
  return nextObserverToken_;
}

void HomePermissionGates::removeObserver(std::uint64_t token) { observers_.erase(token); }

void HomePermissionGates::notify() {
  // An observer may remove itself or others while it runs.
  auto observers = observers_;
  for (auto& [token, observer] : observers) {
    if (observers_.contains(token)) observer();
  }
}

void HomePermissionGates::start() {
  started_ = true;
  startPolling(pollingState());
}

void HomePermissionGates::sceneBecameActive() {
  refreshFromProbe();
  if (dependencies_.model->permissionState().snapshot.screenCapture == SystemPermissionAuthorization::granted) {
    setScreenCaptureGatePresented(false);
  }
}

void HomePermissionGates::logPermissionEvent(const char* name, const char* permissionType, const char* entryPoint) {
  TelemetryParameters parameters;
  parameters["permission_type"] = permissionType;
  parameters["surface"] = "home";
  parameters["entry_point"] = entryPoint;
  dependencies_.logEvent(name, std::move(parameters));
}

void HomePermissionGates::requestAccessibility() {
  logPermissionEvent("permission_guide_opened", "accessibility", "permission_card");
  dependencies_.model->requestAccessibilityPermission();
}

void HomePermissionGates::requestScreenCaptureFromCard() { requestScreenCaptureAccess("permission_card"); }

void HomePermissionGates::cancelAccessibilityGate() {
  logPermissionEvent("permission_guide_cancelled", "accessibility", "permission_guide");
  dependencies_.model->clearPendingAccessibilityGatedAction();
}

void HomePermissionGates::authorizeAccessibility() {
  logPermissionEvent("permission_authorize_clicked", "accessibility", "permission_guide");
  dependencies_.model->promptForAccessibilityTrust();
}

void HomePermissionGates::continueWithoutScreenCapture() {
  logPermissionEvent("permission_skipped", "screen_capture", "accessibility_success");
  finishAccessibilityGate();
}

void HomePermissionGates::finishAccessibilityGate() { dependencies_.model->clearPendingAccessibilityGatedAction(); }

void HomePermissionGates::requestScreenCaptureAfterAccessibility() {
  dependencies_.model->clearPendingAccessibilityGatedAction();
  requestScreenCaptureAccess("accessibility_success");
}

void HomePermissionGates::cancelScreenCaptureGate() {
  logPermissionEvent("permission_guide_cancelled", "screen_capture", "permission_guide");
  setScreenCaptureGatePresented(false);
  dependencies_.model->clearSystemPermissionRequestFailure();
}

void HomePermissionGates::authorizeScreenCapture() {
  logPermissionEvent("permission_authorize_clicked", "screen_capture", "permission_guide");
  dependencies_.model->promptForScreenCaptureAccess();
}

void HomePermissionGates::requestScreenCaptureAccess(const char* entryPoint) {
  logPermissionEvent("permission_authorize_clicked", "screen_capture", entryPoint);
  dependencies_.model->clearSystemPermissionRequestFailure();
  setScreenCaptureGatePresented(true);
  dependencies_.model->promptForScreenCaptureAccess();
}

void HomePermissionGates::setScreenCaptureGatePresented(bool presented) {
  if (isScreenCaptureGatePresented_ == presented) return;
  isScreenCaptureGatePresented_ = presented;
  restartPollingIfKeyChanged();
  notify();
}

void HomePermissionGates::refreshFromProbe() {
  dependencies_.model->refreshSystemPermissionSnapshot(dependencies_.probe->read());
}

void HomePermissionGates::modelChanged() {
  restartPollingIfKeyChanged();
  notify();
}

void HomePermissionGates::restartPollingIfKeyChanged() {
  if (!started_ || reconcilePending_ || pollingState() == pollingKey_) return;
  // Changes come from inside a run too (its reading is published): the run is replaced from a handler of
  // its own, never from inside it, as a key change cancels the run at its next wait.
  reconcilePending_ = true;
  boost::asio::post(dependencies_.mainExecutor, [this, alive = std::weak_ptr<bool>(alive_)] {
    if (alive.expired()) return;
    reconcilePending_ = false;
    if (const auto key = pollingState(); key != pollingKey_) startPolling(key);
  });
}

void HomePermissionGates::startPolling(std::optional<PermissionGatePollingState> key) {
  pollingKey_ = key;
  pollingTask_.reset();
  ++pollingRun_;
  if (key && key->waitsForGrant()) {
    pollingTask_.emplace(dependencies_.mainExecutor, pollPermissionsWhileGated(pollingRun_));
  }
}

boost::asio::awaitable<void> HomePermissionGates::pollPermissionsWhileGated(std::uint64_t run) {
  for (;;) {
    // A run replaced while it slept ends without touching anything.
    if (run != pollingRun_) co_return;
    refreshFromProbe();
    if (dependencies_.model->permissionState().snapshot.screenCapture == SystemPermissionAuthorization::granted) {
      setScreenCaptureGatePresented(false);
    }
    const auto& state = dependencies_.model->permissionState();
    const bool goOn = state.pendingAccessibilityGatedAction
                          ? state.snapshot.accessibility == SystemPermissionAuthorization::notGranted
                          : isScreenCaptureGatePresented_;
    if (!goOn) co_return;
    co_await dependencies_.clock->sleepFor(kPollInterval);
  }
}

}  // namespace wayfern
