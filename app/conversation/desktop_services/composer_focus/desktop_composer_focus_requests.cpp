#include "app/conversation/desktop_services/composer_focus/desktop_composer_focus_requests.hpp"

#include "app/conversation/desktop_services/composer_focus/desktop_composer_focus_events.hpp"

namespace wayfern {

DesktopComposerFocusRequests::DesktopComposerFocusRequests(foundation::Clock& clock) : clock_(clock) {}

DesktopComposerFocusRequests::~DesktopComposerFocusRequests() = default;

std::shared_ptr<MacOSConversationComposerFocusRequest> DesktopComposerFocusRequests::make(std::int32_t targetProcessID) {
  if (!events_) events_ = std::make_unique<DesktopComposerFocusEvents>();
  return MacOSConversationComposerFocusRequest::start(targetProcessID, *events_, clock_);
}

}  // namespace wayfern
