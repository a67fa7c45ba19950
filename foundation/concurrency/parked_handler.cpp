#include "foundation/concurrency/parked_handler.hpp"

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>

namespace foundation::detail {
namespace {

std::atomic<std::uint64_t> nextParkedId{1};

}  // namespace

ParkedHandler::ParkedHandler(const boost::asio::any_io_executor& executor, Handler handler)
    : executor_(boost::asio::prefer(executor, boost::asio::execution::outstanding_work.tracked)),
      handler_(std::move(handler)),
      slot_(handler_.get_cancellation_slot()),
      id_(nextParkedId.fetch_add(1, std::memory_order_relaxed)) {}

ParkedHandler::~ParkedHandler() {
  if (handler_ && slot_.is_connected()) slot_.clear();
}

void ParkedHandler::complete(boost::system::error_code error) && {
  // Resuming the coroutine clears its cancellation slot, and with it our hook, on its own executor.
  boost::asio::post(executor_, [handler = std::move(handler_), error]() mutable { std::move(handler)(error); });
}

boost::asio::awaitable<void> suspendInto(std::move_only_function<void(ParkedHandler)> keep) {
  return boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(boost::system::error_code)>(
      [keep = std::move(keep)](auto handler) mutable {
        const auto executor = boost::asio::get_associated_executor(handler);
        keep(ParkedHandler(executor, ParkedHandler::Handler(std::move(handler))));
      },
      boost::asio::use_awaitable);
}

}  // namespace foundation::detail
