#include "app/companion/entry_points/home_companion_open_controller.hpp"

#include <string>
#include <utility>

#include "app/companion/entry_points/companion_window_opening.hpp"
#include "app/companion/entry_points/home_companion_window_selector.hpp"
#include "app/companion/host/companion_host_collection.hpp"
#include "app/companion/presentation/coordinator/companion_presentation_coordinator.hpp"
#include "app/companion/registry/companion_activation_registry.hpp"
#include "app/feedback_telemetry/telemetry/telemetry_event_builders.hpp"
#include "platform/desktop/window_levels.hpp"

namespace wayfern {

std::shared_ptr<HomeCompanionOpenController> HomeCompanionOpenController::make(
    boost::asio::any_io_executor mainExecutor, std::shared_ptr<const HomeCompanionWindowSelector> selector,
    CompanionEntryServices services) {
  return std::make_shared<HomeCompanionOpenController>(ConstructionToken{}, std::move(mainExecutor),
                                                       std::move(selector), std::move(services));
}

HomeCompanionOpenController::HomeCompanionOpenController(ConstructionToken, boost::asio::any_io_executor mainExecutor,
                                                         std::shared_ptr<const HomeCompanionWindowSelector> selector,
                                                         CompanionEntryServices services)
    : mainExecutor_(std::move(mainExecutor)), selector_(std::move(selector)), services_(std::move(services)) {}

namespace {

using RefusalReason = HomeCompanionOpenRefusal::Reason;

// What a window passed over says to the person, when it is one they could mean: a window this
// application shows, a hidden or empty one, or one that is no ordinary top-level window (a menu, a
// tooltip, a window manager's own) is none of theirs.
std::optional<HomeCompanionOpenRefusal> refusalOfRejection(const HomeCompanionWindowRejection& rejection) {
  using Reason = HomeCompanionWindowIneligibilityReason;
  if (rejection.layer < platform::kNormalWindowLevel || rejection.layer > platform::kModalPanelWindowLevel) {
    return std::nullopt;
  }
  const HomeCompanionWindowIneligibilityReason& reason = rejection.reason;
  if (const auto* basic = std::get_if<Reason::basic>(&reason.value)) {
    const auto* narrow = std::get_if<HomeCompanionWindowBasicIneligibilityReason::narrowerThanMinimum>(&basic->reason.value);
    if (narrow == nullptr) return std::nullopt;
    return HomeCompanionOpenRefusal{RefusalReason::windowTooNarrow, narrow->minimum};
  }
  if (std::holds_alternative<Reason::outsideDisplays>(reason.value)) {
    return HomeCompanionOpenRefusal{RefusalReason::windowOutsideDisplays};
  }
  if (std::holds_alternative<Reason::missingStandardWindowControls>(reason.value)) {
    return HomeCompanionOpenRefusal{RefusalReason::windowWithoutControls};
  }
  if (std::holds_alternative<Reason::standardWindowControlClassificationUnavailable>(reason.value)) {
    return HomeCompanionOpenRefusal{RefusalReason::windowUnreadable};
  }
  return std::nullopt;
}

// What the person is told of a failed open: why the frontmost window they could mean was passed over,
// that there was none, or that the opening failed.
HomeCompanionOpenRefusal refusalOf(const HomeCompanionOpenFailure& failure) {
  const auto* selection = std::get_if<HomeCompanionWindowSelectionFailure>(&failure.payload());
  const auto* rejections =
      selection != nullptr ? std::get_if<std::vector<HomeCompanionWindowRejection>>(&selection->payload()) : nullptr;
  if (rejections == nullptr) return {RefusalReason::openingFailed};
  for (const HomeCompanionWindowRejection& rejection : *rejections) {
    if (auto refusal = refusalOfRejection(rejection)) return *refusal;
  }
  return {RefusalReason::noWindowBeside};
}

}  // namespace

void HomeCompanionOpenController::openCompanion(std::function<void(std::optional<HomeCompanionOpenRefusal>)> settled) {
  if (actionRunning_) {
    logTelemetryInteraction(CorvaneTalvoTelemetryInteraction::companionOpenBlocked, Surface::home,
                            {{"reason", "in_flight"}});
    return;
  }
  actionRunning_ = true;
  actionTask_.emplace(mainExecutor_, runAction(weak_from_this(), std::move(settled)));
}

boost::asio::awaitable<void> HomeCompanionOpenController::runAction(
    std::weak_ptr<HomeCompanionOpenController> weak, std::function<void(std::optional<HomeCompanionOpenRefusal>)> settled) {
  auto controller = weak.lock();
  if (!controller) co_return;
  auto outcome = co_await controller->perform();
  if (outcome) {
    logTelemetryOperationOutcome(CorvaneTalvoTelemetryOperation::companionOpen,
                                 CorvaneTalvoTelemetryOperationOutcome::succeeded, Surface::home, {}, std::nullopt);
  } else {
    const TelemetryTextParameters parameters{{"reason", std::string(outcome.error().stageName())}};
    logTelemetryOperationOutcome(CorvaneTalvoTelemetryOperation::companionOpen,
                                 CorvaneTalvoTelemetryOperationOutcome::failed, Surface::home, parameters,
                                 std::nullopt);
  }
  std::optional<HomeCompanionOpenRefusal> refusal;
  if (!outcome) refusal = refusalOf(outcome.error());
  controller->lastOutcome_ = std::move(outcome);
  controller->actionRunning_ = false;
  if (settled) settled(refusal);
}

boost::asio::awaitable<HomeCompanionOpenController::Outcome> HomeCompanionOpenController::perform() {
  auto selection = co_await selector_->selectWindow();
  if (!selection) co_return std::unexpected(HomeCompanionOpenFailure::selection(std::move(selection).error()));
  const WindowIdentity window = selection->identity;
  auto claim = co_await services_.registry->claimForWindow(window);
  if (!claim) co_return std::unexpected(HomeCompanionOpenFailure::registry(std::move(claim).error()));

  if (!*claim) {
    auto opened = co_await openCompanionForWindow(services_, window, WindowObservationID::random(),
                                                  CompanionInitialTargetActivationPolicy::activateBeforePresentation);
    if (!opened) co_return std::unexpected(HomeCompanionOpenFailure::of(std::move(opened).error()));
    co_return Outcome{};
  }
  const CompanionActivationClaim& held = **claim;
  if (!std::holds_alternative<CompanionActivationClaimLifecycle::active>(held.lifecycle.value)) {
    co_return std::unexpected(HomeCompanionOpenFailure::claimLifecycleNotOpenable(held.activationID, held.lifecycle));
  }
  auto host = services_.hosts->host(held.activationID);
  if (!host) co_return std::unexpected(HomeCompanionOpenFailure::hostCollection(std::move(host).error()));
  // Brings the target's application and the companion forward, as a click on the panel does.
  const auto coordinator = (*host)->coordinator();
  auto activated = co_await coordinator->activateTargetExplicitly();
  if (!activated)
    co_return std::unexpected(HomeCompanionOpenFailure::existingTargetActivation(std::move(activated).error()));
  co_return Outcome{};
}

}  // namespace wayfern
