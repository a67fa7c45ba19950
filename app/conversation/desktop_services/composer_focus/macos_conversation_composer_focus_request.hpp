#pragma once
// The short-lived permission to move the keyboard focus into a new task's composer: it lasts 3 seconds
// and ends as soon as the person clicks anywhere, types, presses Control (the application's Command)
// or activates an application other than the companion's target and this one. Its holder checks it
// before and while focusing, and stops its monitoring whenever it replaces or abandons it. Main thread.
//
// A request made without monitoring (the standalone window's new task) lives until `expiresAt` only.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/conversation/desktop_services/composer_focus/conversation_composer_focus_events.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

class MacOSConversationComposerFocusRequest
    : public std::enable_shared_from_this<MacOSConversationComposerFocusRequest> {
 public:
  static constexpr std::chrono::seconds kLifetime{3};

  // Monitoring starts at once; a refused monitor leaves the request cancelled with `monitoringFailed`.
  static std::shared_ptr<MacOSConversationComposerFocusRequest> start(std::int32_t targetProcessID,
                                                                      ConversationComposerFocusEvents& events,
                                                                      foundation::Clock& clock);
  MacOSConversationComposerFocusRequest() = default;
  ~MacOSConversationComposerFocusRequest();
  MacOSConversationComposerFocusRequest(const MacOSConversationComposerFocusRequest&) = delete;
  MacOSConversationComposerFocusRequest& operator=(const MacOSConversationComposerFocusRequest&) = delete;

  // Wall-clock time, for the page, which refuses a focus request that comes later.
  std::chrono::system_clock::time_point expiresAt;
  bool isCancelled = false;
  bool monitoringFailed = false;
  bool commandWasDown = false;

  // Not failed, not cancelled and not expired (on the monotonic clock when it monitors).
  bool isLive() const;
  // Ends it for good: cancelled, monitors removed.
  void cancel();
  // Removes the monitors and the activation observer; safe more than once.
  void stopMonitoring();

 private:
  void handleLocalEvent(const ConversationComposerFocusLocalEvent& event);
  void handleActivation(std::optional<std::int32_t> processID, std::int32_t targetProcessID);

  ConversationComposerFocusEvents* events_ = nullptr;
  foundation::Clock* clock_ = nullptr;
  foundation::Clock::TimePoint expiresAtInstant_{};
  std::optional<ConversationComposerFocusEvents::Token> localMonitor_;
  std::optional<ConversationComposerFocusEvents::Token> globalMonitor_;
  std::optional<ConversationComposerFocusEvents::Token> activationObserver_;
};

}  // namespace wayfern
