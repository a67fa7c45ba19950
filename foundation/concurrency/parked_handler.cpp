#include "foundation/concurrency/parked_handler.hpp"

#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>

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

}  // namespace foundation::detail
