#include "app/conversation/desktop_services/composer_focus/macos_conversation_composer_focus_request.hpp"

namespace wayfern {

std::shared_ptr<MacOSConversationComposerFocusRequest> MacOSConversationComposerFocusRequest::start(
    std::int32_t targetProcessID, ConversationComposerFocusEvents& events, foundation::Clock& clock) {
  auto request = std::make_shared<MacOSConversationComposerFocusRequest>();
  request->events_ = &events;
  request->clock_ = &clock;
  request->expiresAtInstant_ = clock.now() + kLifetime;
  request->expiresAt = std::chrono::system_clock::now() + kLifetime;
  request->commandWasDown = events.isCommandDown();
  const std::weak_ptr<MacOSConversationComposerFocusRequest> weak = request;
  request->localMonitor_ = events.addLocalMonitor([weak](const ConversationComposerFocusLocalEvent& event) {
    if (const auto held = weak.lock()) held->handleLocalEvent(event);
  });
  request->globalMonitor_ = events.addGlobalMonitor([weak] {
    if (const auto held = weak.lock()) held->cancel();
  });
  if (!request->localMonitor_ || !request->globalMonitor_) {
    request->monitoringFailed = true;
    request->cancel();
    return request;
  }
  request->activationObserver_ = events.observeActivations([weak, targetProcessID](std::optional<std::int32_t> processID) {
    if (const auto held = weak.lock()) held->handleActivation(processID, targetProcessID);
  });
  return request;
}

MacOSConversationComposerFocusRequest::~MacOSConversationComposerFocusRequest() { stopMonitoring(); }

bool MacOSConversationComposerFocusRequest::isLive() const {
  if (monitoringFailed || isCancelled) return false;
  if (clock_ != nullptr) return clock_->now() < expiresAtInstant_;
  return std::chrono::system_clock::now() < expiresAt;
}

void MacOSConversationComposerFocusRequest::cancel() {
  isCancelled = true;
  stopMonitoring();
}

void MacOSConversationComposerFocusRequest::stopMonitoring() {
  if (events_ == nullptr) return;
  for (auto* token : {&localMonitor_, &globalMonitor_, &activationObserver_}) {
    if (*token) events_->remove(**token);
    token->reset();
  }
}

void MacOSConversationComposerFocusRequest::handleLocalEvent(const ConversationComposerFocusLocalEvent& event) {
  if (event.kind == ConversationComposerFocusLocalEvent::Kind::modifiersChanged) {
    // Only Control going down starts a shortcut; releasing it or other modifiers do not.
    const bool startsShortcut = event.commandDown && !commandWasDown;
    commandWasDown = event.commandDown;
    if (startsShortcut) cancel();
    return;
  }
  cancel();
}

void MacOSConversationComposerFocusRequest::handleActivation(std::optional<std::int32_t> processID,
                                                             std::int32_t targetProcessID) {
  if (!processID || *processID == targetProcessID || *processID == events_->ownProcessID()) return;
  cancel();
}

}  // namespace wayfern
