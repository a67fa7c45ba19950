#pragma once
// The composer focus requests of the companions' new tasks: every one watches this desktop through one
// set of events, made at the first request (on the main thread, once the application shows windows).
// Outlives every request it makes, whose monitors it holds. Main thread.
#include <cstdint>
#include <memory>

#include "app/conversation/desktop_services/composer_focus/macos_conversation_composer_focus_request.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {

class DesktopComposerFocusEvents;

class DesktopComposerFocusRequests {
 public:
  explicit DesktopComposerFocusRequests(foundation::Clock& clock);
  ~DesktopComposerFocusRequests();
  DesktopComposerFocusRequests(const DesktopComposerFocusRequests&) = delete;
  DesktopComposerFocusRequests& operator=(const DesktopComposerFocusRequests&) = delete;

  // Live for three seconds unless the person acts first; cancelled with `monitoringFailed` when the
  // desktop cannot be watched.
  std::shared_ptr<MacOSConversationComposerFocusRequest> make(std::int32_t targetProcessID);

 private:
  foundation::Clock& clock_;
  std::unique_ptr<DesktopComposerFocusEvents> events_;
};

}  // namespace wayfern
