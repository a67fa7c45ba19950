#include "app/computer_use/program_native/computer_program_action_observation.hpp"

namespace wayfern {

namespace {

bool memberIsTrue(const foundation::Json& value, std::string_view name) {
  const auto* member = value.find(name);
  return member != nullptr && *member == foundation::Json(true);
}

void setMember(ComputerProgramNativeResult& result, const char* name, const foundation::Json& member) {
  if (auto* value = result.value.ifObject()) (*value)[name] = member;
}

}  // namespace

boost::asio::awaitable<void> settleAfterPreparation(MacOSComputerObservationSettler& settler, const foundation::Json& preparation,
                                                    ComputerToolCallScope scope, platform::ProcessInstanceIdentity process) {
  if (!memberIsTrue(preparation, "changed")) co_return;
  auto registering = settler.registerSettle(std::move(scope), std::move(process));
  co_await std::move(registering);
}

boost::asio::awaitable<void> ComputerProgramActionObservation::afterPreparation(const std::optional<foundation::Json>& preparation) {
  if (!preparation) co_return;
  auto registering = settleAfterPreparation(parts_.settler, *preparation, scope_, binding_.process);
  co_await std::move(registering);
}

boost::asio::awaitable<std::optional<foundation::Json>> ComputerProgramActionObservation::settle() {
  if (method_.observation != ComputerProgramNativeObservation::always) co_return std::nullopt;
  const auto& process = binding_.process;
  auto settling = parts_.settler.settle(binding_.windowID, process.processID, process.startSeconds, process.startMicroseconds,
                                        scope_, false);
  co_return co_await std::move(settling);
}

boost::asio::awaitable<void> ComputerProgramActionObservation::captureBaseline() {
  if (!method_.isAction) co_return;
  auto watching = parts_.blocking.run(
      [&protection = parts_.menuProtection, process = binding_.process, scope = scope_] { return protection.warning(process, scope); });
  menuWarning_ = co_await std::move(watching);
  auto capturing = MacOSComputerProgramActionWindowSnapshot::capture(parts_.windows, binding_.process.processID);
  baseline_ = co_await std::move(capturing);
}

boost::asio::awaitable<void> ComputerProgramActionObservation::complete(ComputerProgramNativeResult& result,
                                                                        const std::optional<foundation::Json>& settleStatus) {
  const bool submitted = ComputerProgramNativeResult::mayHaveSubmittedInput(result);
  if (submitted) {
    auto registering = parts_.settler.registerSettle(scope_, binding_.process);
    co_await std::move(registering);
  }
  if (settleStatus) {
    setMember(result, "observationSettle", *settleStatus);
    if (!result.content.empty()) {
      result.content.insert(result.content.begin(),
                            ComputerToolContentItem::inputText(ComputerProgramNativeResult::renderText(
                                foundation::JsonObject{{"observationSettle", *settleStatus}})));
    }
  }
  auto feedback = addWindowFeedback(result, submitted);
  co_await std::move(feedback);
  auto menus = addMenuProtection(result);
  co_await std::move(menus);
}

boost::asio::awaitable<void> ComputerProgramActionObservation::addWindowFeedback(ComputerProgramNativeResult& result,
                                                                                 bool submitted) {
  const auto& observations = windowObservations_;
  if (baseline_ && submitted) {
    if (observations) {
      auto recording = observations->record(*baseline_, binding_);
      co_await std::move(recording);
    }
    auto observing = MacOSComputerProgramActionWindowObservations::observe(parts_.windows, binding_, std::move(*baseline_),
                                                                           ComputerActionWindowPhase::afterAction);
    auto feedback = co_await std::move(observing);
    setMember(result, "actionWindowFeedback", feedback);
    result.actionWindowFeedback = std::move(feedback);
  }
  baseline_.reset();
  const bool observed = method_.observation == ComputerProgramNativeObservation::always ||
                        (method_.observation == ComputerProgramNativeObservation::whenPerformed &&
                         memberIsTrue(result.value, "observationPerformed"));
  if (!observed || !observations) co_return;
  auto comparing = observations->compare(binding_.process);
  auto compared = co_await std::move(comparing);
  if (!compared) co_return;
  if (!result.actionWindowFeedback) {
    setMember(result, "actionWindowFeedback", *compared);
    result.actionWindowFeedback = std::move(*compared);
  } else {
    setMember(result, "postObservationWindowFeedback", *compared);
    result.postObservationWindowFeedback = std::move(*compared);
  }
}

boost::asio::awaitable<void> ComputerProgramActionObservation::addMenuProtection(ComputerProgramNativeResult& result) {
  auto reading = parts_.blocking.run([&protection = parts_.menuProtection, warning = menuWarning_, processID = binding_.process.processID,
                                      scope = scope_] {
    // The warning from before the action wins over a tap disabled since.
    return std::pair{protection.observationCounts(processID, scope), warning ? warning : protection.disabledTapWarning(processID, scope)};
  });
  const auto [counts, warning] = co_await std::move(reading);
  if (result.value.ifObject() == nullptr) co_return;
  if (counts) setMember(result, "menuProtection", *counts);
  if (warning) {
    setMember(result, "menuProtectionWarning", *warning);
    result.requiresAttention = true;
  }
}

}  // namespace wayfern
