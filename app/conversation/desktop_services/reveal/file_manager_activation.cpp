#include "app/conversation/desktop_services/reveal/file_manager_activation.hpp"

#include "foundation/concurrency/blocking_executor.hpp"
#include "platform/desktop/record_value.hpp"
#include "platform/desktop/window_activation.hpp"
#include "platform/desktop/window_list_queries.hpp"
#include "platform/desktop/workspace_events.hpp"

namespace wayfern {

FileManagerActivation::FileManagerActivation(Desktop desktop, foundation::BlockingExecutor& blocking)
    : desktop_(std::move(desktop)), blocking_(blocking) {}

boost::asio::awaitable<std::optional<std::int32_t>> FileManagerActivation::frontmostProcessID() {
  // Named, not a temporary of the co_await expression: the call must live until the pool is done with it.
  auto reading = blocking_.run([workspace = desktop_.workspace] { return workspace->frontmostApplicationProcessID(); });
  co_return co_await std::move(reading);
}

boost::asio::awaitable<bool> FileManagerActivation::activate(std::int32_t processID) {
  auto activating = blocking_.run([desktop = desktop_, processID] {
    const auto windows = desktop.windows->copyOnScreenWindowList();
    if (!windows) return false;
    for (const auto& record : *windows) {
      const auto* owner = record.find(platform::window_record_key::ownerPID);
      const auto* number = record.find(platform::window_record_key::windowNumber);
      if (!owner || !number || owner->exactInteger() != processID || !number->exactInteger()) continue;
      return desktop.activation->activateWindow(static_cast<std::uint32_t>(*number->exactInteger())) == 0;
    }
    return false;
  });
  co_return co_await std::move(activating);
}

}  // namespace wayfern
