#pragma once
// For tests: the main context and virtual clock of an integration handle over the real service, whose
// file work comes back from threads of its own, so running what is ready once is not enough.
#include <boost/asio/io_context.hpp>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>

#include "app/browser_integration/integration_handle/corvane_zurirevi_browser_integration_handle.hpp"
#include "foundation/concurrency/one_shot.hpp"
#include "foundation/concurrency/virtual_clock.hpp"
#include "foundation/testing/eventually.hpp"
#include "foundation/testing/future_of_awaitable.hpp"

namespace wayfern::testing {

class IntegrationHandleContext {
 protected:
  // A handle whose failure reports go nowhere.
  std::shared_ptr<CorvaneZurireviBrowserIntegrationHandle> handleOver(CorvaneZurireviBrowserIntegrationAccess access) {
    return std::make_shared<CorvaneZurireviBrowserIntegrationHandle>(
        std::move(access), clock_, [](const ReportableError&, std::string_view, std::map<std::string, std::string>) {});
  }

  // Runs what is ready until `done` holds or, without one, until nothing has come for 20 ms.
  void pump(const std::function<bool()>& done = {}) {
    using namespace std::chrono_literals;
    auto idleSince = std::chrono::steady_clock::now();
    const auto limit = idleSince + foundation::testing::kWaitLimit;
    for (;;) {
      io_.restart();
      const auto now = std::chrono::steady_clock::now();
      if (io_.poll() > 0) idleSince = now;
      if (done ? done() : now - idleSince > 20ms) return;
      if (now > limit) return;
      std::this_thread::sleep_for(1ms);
    }
  }

  // The operation's value once it has ended; throws when it does not end.
  template <class T>
  T settled(std::future<T> future) {
    const auto ready = [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    pump(ready);
    if (!ready()) throw std::runtime_error("the operation did not end");
    return future.get();
  }

  // A preparation that holds the handle's slot at its hook, just before it registers, until `release`.
  struct HeldPreparation {
    std::shared_ptr<foundation::OneShot<std::expected<void, ConversationBrowserConnectionSetupFailure>>> release;
    std::future<BrowserIntegrationQueuedResult> result;
  };
  HeldPreparation holdSlot(CorvaneZurireviBrowserIntegrationHandle& handle,
                           CorvaneZurireviChromeDistribution distribution) {
    using Passed = std::expected<void, ConversationBrowserConnectionSetupFailure>;
    auto release = std::make_shared<foundation::OneShot<Passed>>();
    // The hook is asked while the preparation waits for its turn, then before it registers.
    BrowserIntegrationWaitHook holding = [release,
                                          first = std::make_shared<bool>(true)]() -> boost::asio::awaitable<Passed> {
      if (!*first) co_return co_await release->wait();
      *first = false;
      co_return Passed{};
    };
    auto result =
        foundation::testing::futureOfAwaitable(io_.get_executor(), handle.prepareConnection(distribution, holding));
    pump();
    return {release, std::move(result)};
  }

  void advance(std::chrono::milliseconds by) {
    clock_.advance(by, [this] { pump(); });
  }

  boost::asio::io_context io_;
  foundation::VirtualClock clock_;
};

}  // namespace wayfern::testing
