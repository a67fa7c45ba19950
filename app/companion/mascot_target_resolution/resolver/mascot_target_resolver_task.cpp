#include "app/companion/mascot_target_resolution/resolver/mascot_target_resolver_task.hpp"

#include <utility>

#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace wayfern {
namespace {

boost::asio::awaitable<void> queued(boost::asio::any_io_executor mainExecutor, boost::asio::awaitable<void> body) {
  co_await boost::asio::post(mainExecutor, boost::asio::use_awaitable);
  co_await std::move(body);
}

}  // namespace

foundation::OwnedTask<void> startQueuedMainTask(const boost::asio::any_io_executor& mainExecutor,
                                                boost::asio::awaitable<void> body) {
  return foundation::OwnedTask<void>(mainExecutor, queued(mainExecutor, std::move(body)));
}

}  // namespace wayfern
