#include "foundation/concurrency/parked_queue.hpp"

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace foundation::detail {

boost::asio::awaitable<void> suspendUncancellable(std::move_only_function<void(ParkedHandler)> keep) {
  return boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(boost::system::error_code)>(
      [keep = std::move(keep)](auto handler) mutable {
        const auto executor = boost::asio::get_associated_executor(handler);
        keep(ParkedHandler(executor, ParkedHandler::Handler(std::move(handler))));
      },
      boost::asio::use_awaitable);
}

}  // namespace foundation::detail
