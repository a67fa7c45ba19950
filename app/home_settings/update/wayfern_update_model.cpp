#include "app/home_settings/update/wayfern_update_model.hpp"

namespace wayfern {
namespace {

using Phase = WayfernUpdatePhase;
using Event = WayfernUpdateEvent;

// A failed check and a busy installation session are expected outcomes, not reported.
bool isReported(const WayfernUpdateFailure& failure) {
  return !std::holds_alternative<WayfernUpdateFailure::checkFailed>(failure.value) &&
         !std::holds_alternative<WayfernUpdateFailure::installationSessionInProgress>(failure.value);
}

Phase phaseOf(const Event& event) {
  return std::visit(
      []<typename Case>(const Case& payload) -> Phase {
        if constexpr (std::is_same_v<Case, Event::checking>) {
          return {Phase::checking{}};
        } else if constexpr (std::is_same_v<Case, Event::upToDate>) {
          return {Phase::upToDate{payload.checkedAt}};
        } else if constexpr (std::is_same_v<Case, Event::available>) {
          return {Phase::available{payload.update}};
        } else if constexpr (std::is_same_v<Case, Event::failed>) {
          return {Phase::failed{payload.failure}};
        } else if constexpr (std::is_same_v<Case, Event::retryableFailure>) {
          return {Phase::retryableFailure{payload.update, payload.failure}};
        } else {
          return {Phase::requiresApplicationsFolder{payload.recoverySuggestion}};
        }
      },
      event.value);
}

}  // namespace

std::shared_ptr<WayfernUpdateModel> WayfernUpdateModel::create(std::shared_ptr<WayfernApplicationUpdating> provider,
                                                               FailureReporter reportFailure) {
  auto model = std::make_shared<WayfernUpdateModel>(ConstructionToken{}, std::move(provider), std::move(reportFailure));
  model->provider_->setEventHandler([weak = std::weak_ptr(model)](const WayfernUpdateEvent& event) {
    if (const auto held = weak.lock()) held->handleUpdateEvent(event);
  });
  return model;
}

WayfernUpdateModel::WayfernUpdateModel(ConstructionToken, std::shared_ptr<WayfernApplicationUpdating> provider,
                                       FailureReporter reportFailure)
    : provider_(std::move(provider)), reportFailure_(std::move(reportFailure)) {}

void WayfernUpdateModel::start() {
  if (hasStarted_) return;
  hasStarted_ = true;
  provider_->start();
}

void WayfernUpdateModel::handleUpdateEvent(const WayfernUpdateEvent& event) {
  // The application must be moved before anything else can happen: that lasts for the run.
  if (std::holds_alternative<Phase::requiresApplicationsFolder>(phase_.value)) return;
  // A background check does not hide a running installation.
  if (std::holds_alternative<Event::checking>(event.value) && std::holds_alternative<Phase::installing>(phase_.value)) {
    return;
  }
  if (const auto* failed = std::get_if<Event::failed>(&event.value)) {
    reportUnlessExpected(failed->failure, kUpdateEventOperation);
  } else if (const auto* retryable = std::get_if<Event::retryableFailure>(&event.value)) {
    reportUnlessExpected(retryable->failure, kUpdateEventOperation);
  }
  setPhase(phaseOf(event));
}

void WayfernUpdateModel::installAvailableUpdate() {
  WayfernAvailableUpdate update;
  if (const auto* available = std::get_if<Phase::available>(&phase_.value)) {
    update = available->update;
  } else if (const auto* retryable = std::get_if<Phase::retryableFailure>(&phase_.value)) {
    update = retryable->update;
  } else {
    return;
  }
  setPhase({Phase::installing{update}});
  const auto installing = provider_->installUpdate();
  if (installing) return;
  const WayfernUpdateFailure& failure = installing.error();
  if (std::holds_alternative<WayfernUpdateFailure::installationSessionInProgress>(failure.value)) {
    // The update stays offered.
    setPhase({Phase::retryableFailure{update, failure}});
    return;
  }
  if (reportFailure_) reportFailure_(failure, kUpdateInstallOperation);
  setPhase({Phase::failed{failure}});
}

void WayfernUpdateModel::setPhase(WayfernUpdatePhase phase) {
  if (phase == phase_) return;
  phase_ = std::move(phase);
  for (const auto& observer : observers_) observer();
}

void WayfernUpdateModel::reportUnlessExpected(const WayfernUpdateFailure& failure, std::string_view operation) {
  if (isReported(failure) && reportFailure_) reportFailure_(failure, operation);
}

}  // namespace wayfern
