#include "app/companion/host_composition/companion_topology_loader.hpp"

#include <utility>

#include "foundation/concurrency/forwarded_call.hpp"

namespace wayfern {

CompanionTargetTopologyLoader companionTopologyLoaderOnMainContext(boost::asio::any_io_executor mainExecutor,
                                                                   std::shared_ptr<DesktopTopologyProviding> topology) {
  using Loaded = std::expected<DesktopTopology, DisplayTopologyError>;
  return [mainExecutor = std::move(mainExecutor), topology = std::move(topology)]() -> boost::asio::awaitable<Loaded> {
    // Named apart from its await: g++ 12 destroys a lambda temporary inside a co_await expression twice, and
    // each load released the provider once more than it was taken. The lambda outlives its coroutine here.
    auto read = [topology]() -> boost::asio::awaitable<Loaded> { co_return topology->currentTopology(); };
    auto reading = foundation::awaitOn(mainExecutor, read());
    co_return co_await std::move(reading);
  };
}

}  // namespace wayfern
