#include "app/conversation/desktop_services/store_page/store_open_gate.hpp"

#include <boost/asio/this_coro.hpp>

#include "app/browser_integration/connection_setup/conversation_browser_store_navigation_scheduler.hpp"

namespace wayfern {

boost::asio::awaitable<std::optional<ConversationBrowserConnectionSetupFailure>> passStoreOpenGate(
    foundation::Clock& clock, const ConversationBrowserStoreOpenContext& context) {
  auto passed = checkBrowserSetupDeadline(clock, context.deadline, co_await boost::asio::this_coro::cancellation_state);
  if (!passed) co_return passed.error();
  if (context.livenessCheck) {
    if (auto failure = co_await context.livenessCheck()) co_return failure;
  }
  passed = checkBrowserSetupDeadline(clock, context.deadline, co_await boost::asio::this_coro::cancellation_state);
  if (!passed) co_return passed.error();
  co_return std::nullopt;
}

}  // namespace wayfern
