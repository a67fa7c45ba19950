#pragma once
// What a store-page open checks between its steps: the task's cancellation and the deadline, then the
// request's liveness check, then the deadline once more (the liveness check may have taken a while).
#include <boost/asio/awaitable.hpp>
#include <optional>

#include "app/browser_integration/connection_setup/conversation_browser_store_opening.hpp"

namespace foundation {
class Clock;
}

namespace wayfern {

boost::asio::awaitable<std::optional<ConversationBrowserConnectionSetupFailure>> passStoreOpenGate(
    foundation::Clock& clock, const ConversationBrowserStoreOpenContext& context);

// A store-open failure as the setup failure `open` ends with.
inline ConversationBrowserConnectionSetupFailure storeOpenSetupFailure(ConversationBrowserStoreOpenFailure failure) {
  return {ConversationBrowserConnectionSetupFailure::Case::storeOpen, std::nullopt, failure};
}

}  // namespace wayfern
