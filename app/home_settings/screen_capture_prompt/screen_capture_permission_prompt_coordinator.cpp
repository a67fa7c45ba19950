#include "app/home_settings/screen_capture_prompt/screen_capture_permission_prompt_coordinator.hpp"

#include <algorithm>

namespace wayfern {

ScreenCapturePermissionPrompt ScreenCapturePermissionPromptCoordinator::raise(
    ThreadID threadID, AgentTurnID turnID, std::function<void(ScreenCapturePermissionPromptAnswer)> answered) {
  ScreenCapturePermissionPrompt prompt{foundation::Uuid::random(), std::move(threadID), std::move(turnID)};
  pending_.push_back({prompt, std::move(answered)});
  publish(prompt.threadID);
  return prompt;
}

void ScreenCapturePermissionPromptCoordinator::withdraw(const foundation::Uuid& promptID) {
  const auto found = std::ranges::find(pending_, promptID, [](const Pending& entry) { return entry.prompt.id; });
  if (found == pending_.end()) return;
  const auto threadID = found->prompt.threadID;
  pending_.erase(found);
  publish(threadID);
}

std::unique_ptr<ScreenCapturePermissionPromptStream> ScreenCapturePermissionPromptCoordinator::addObserver(
    ThreadID threadID) {
  const auto identity = foundation::Uuid::random();
  auto sink = ScreenCapturePermissionPromptStream::makeSink();
  sink->yield(pendingFor(threadID));
  observers_.emplace(identity, Observer{std::move(threadID), sink});
  return std::make_unique<ScreenCapturePermissionPromptStream>(
      std::move(sink), [weak = weak_from_this(), identity] {
        if (const auto coordinator = weak.lock()) coordinator->observers_.erase(identity);
      });
}

std::expected<void, ScreenCapturePermissionPromptResolutionFailure> ScreenCapturePermissionPromptCoordinator::resolvePrompt(
    const foundation::Uuid& promptID, bool decline) {
  const auto found = std::ranges::find(pending_, promptID, [](const Pending& entry) { return entry.prompt.id; });
  if (found == pending_.end()) return std::unexpected(ScreenCapturePermissionPromptResolutionFailure::requestNotPending);
  auto resolved = std::move(*found);
  pending_.erase(found);
  publish(resolved.prompt.threadID);
  auto answer = ScreenCapturePermissionPromptAnswer::declined;
  if (!decline) {
    answer = requestAuthorization_ ? ScreenCapturePermissionPromptAnswer::authorizationRequested
                                   : ScreenCapturePermissionPromptAnswer::authorizationRequestUnavailable;
    if (requestAuthorization_) requestAuthorization_();
  }
  if (resolved.answered) resolved.answered(answer);
  return {};
}

std::vector<ScreenCapturePermissionPrompt> ScreenCapturePermissionPromptCoordinator::pendingFor(const ThreadID& threadID) const {
  std::vector<ScreenCapturePermissionPrompt> prompts;
  for (const auto& entry : pending_) {
    if (entry.prompt.threadID == threadID) prompts.push_back(entry.prompt);
  }
  return prompts;
}

void ScreenCapturePermissionPromptCoordinator::publish(const ThreadID& threadID) const {
  const auto prompts = pendingFor(threadID);
  for (const auto& [identity, observer] : observers_) {
    if (observer.threadID == threadID) observer.sink->yield(prompts);
  }
}

}  // namespace wayfern
