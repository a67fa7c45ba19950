#include "app/browser_integration/owned_runtime/shut_down/owned_browser_process_closure.hpp"

#include "app/browser_integration/owned_runtime/lifecycle/macos_owned_browser_process_lifecycle_service.hpp"
#include "foundation/concurrency/blocking_executor.hpp"

namespace wayfern {

boost::asio::awaitable<OwnedBrowserProcessClosure> closeOwnedBrowserProcesses(
    MacOSOwnedBrowserProcessLifecycleService& service, std::int64_t exitWaitMilliseconds,
    std::int64_t killConfirmationMilliseconds) {
  service.seal();
  const auto waited = co_await service.awaitRegisteredExits(exitWaitMilliseconds);
  if (waited) co_return OwnedBrowserProcessClosure{true, false, std::nullopt};
  OwnedBrowserProcessClosure closure;
  closure.reason = "processLifecycleClosure." + waited.error().plainText();
  const ShutdownOutcome outcome = co_await service.shutdown(killConfirmationMilliseconds);
  closure.receiptLostAfterExit = outcome.receiptLostAfterExit;
  closure.descendantsEnded = outcome.receiptLostAfterExit || (outcome.exitsConfirmed && outcome.resourcesClosed);
  co_return closure;
}

boost::asio::awaitable<void> stopOwnedBrowserProcessLifecycle(MacOSOwnedBrowserProcessLifecycleService& service,
                                                              foundation::BlockingExecutor& blocking) {
  auto stopping = blocking.run([&service] { service.stop(); });
  co_await std::move(stopping);
}

}  // namespace wayfern
