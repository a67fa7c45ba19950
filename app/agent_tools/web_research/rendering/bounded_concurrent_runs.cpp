#include "app/agent_tools/web_research/rendering/bounded_concurrent_runs.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <exception>
#include <vector>

namespace wayfern {
namespace {

struct BoundedRuns {
  std::size_t count;
  std::function<boost::asio::awaitable<void>(std::size_t)> body;
  std::size_t started = 0;
};

// One of the concurrent lanes: takes the next index not yet started until none is left.
boost::asio::awaitable<void> runLane(BoundedRuns& runs) {
  while (runs.started < runs.count) {
    const std::size_t index = runs.started++;
    co_await runs.body(index);
  }
}

}  // namespace

boost::asio::awaitable<void> runBounded(std::size_t count, std::size_t limit,
                                        std::function<boost::asio::awaitable<void>(std::size_t)> body) {
  const std::size_t lanes = std::min(count, std::max<std::size_t>(limit, 1));
  if (lanes == 0) co_return;
  const auto executor = co_await boost::asio::this_coro::executor;
  BoundedRuns runs{count, std::move(body)};
  using Lane = decltype(boost::asio::co_spawn(executor, runLane(runs), boost::asio::deferred));
  std::vector<Lane> started;
  started.reserve(lanes);
  for (std::size_t lane = 0; lane < lanes; ++lane) {
    started.push_back(boost::asio::co_spawn(executor, runLane(runs), boost::asio::deferred));
  }
  auto [order, exceptions] = co_await boost::asio::experimental::make_parallel_group(std::move(started))
                                 .async_wait(boost::asio::experimental::wait_for_all(), boost::asio::use_awaitable);
  for (const auto& exception : exceptions) {
    if (exception) std::rethrow_exception(exception);
  }
}

}  // namespace wayfern
