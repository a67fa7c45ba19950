#include "foundation/concurrency/blocking_executor.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/this_coro.hpp>

#include <exception>
#include <optional>

#include "foundation/concurrency/call_deadline.hpp"
#include "foundation/concurrency/plain_context_executor.hpp"
#include "foundation/contract/blocking_restriction.hpp"

namespace foundation {
namespace {

// Makes the call on a thread of the pool, then resumes the caller on its own executor. The pool's thread
// only posts to the caller's context through a plain executor that counts no work, and the caller's own
// executor (a strand, say) is reached from the context's thread: the awaiting coroutine's spawn keeps
// the context's work while the call runs, and nothing the pool destroys after the hand-over refers to
// the context, which the caller may end as soon as it is resumed.
struct CallOnPool {
  template <typename Handler>
  void operator()(Handler handler, std::move_only_function<void()> call,
                  boost::asio::thread_pool::executor_type pool, std::optional<CallDeadline> deadline) const {
    const auto context = plainContextExecutorOf(boost::asio::get_associated_executor(handler));
    boost::asio::post(pool, [handler = std::move(handler), call = std::move(call), deadline, context]() mutable {
      std::exception_ptr escaped;
      {
        const BlockingCallDeadlineScope scope(deadline);
        try {
          call();
        } catch (...) {
          escaped = std::current_exception();
        }
        call = nullptr;
      }
      if (context) {
        boost::asio::post(*context, [handler = std::move(handler), escaped]() mutable {
          const auto caller = boost::asio::get_associated_executor(handler);
          boost::asio::dispatch(caller, [handler = std::move(handler), escaped]() mutable {
            std::move(handler)(escaped);
          });
        });
        return;
      }
      const boost::asio::any_io_executor caller = boost::asio::prefer(
          boost::asio::get_associated_executor(handler), boost::asio::execution::outstanding_work.untracked);
      boost::asio::post(caller, [handler = std::move(handler), escaped]() mutable { std::move(handler)(escaped); });
    });
  }
};

}  // namespace

BlockingExecutor::BlockingExecutor(std::size_t threadCount) : pool_(threadCount) {}

BlockingExecutor::~BlockingExecutor() {
  assertBlockingAllowed("BlockingExecutor's wait for its calls");
  pool_.join();
}

boost::asio::awaitable<void> BlockingExecutor::callOnPool(PoolCall call, PoolExecutor pool) {
  const auto deadline = callDeadlineOn(co_await boost::asio::this_coro::executor);
  // No cancellation slot is given to the pool: the call runs to its end, and the caller's slot may be
  // freed before it does.
  auto calling = boost::asio::async_initiate<const boost::asio::use_awaitable_t<>&, void(std::exception_ptr)>(
      CallOnPool{}, boost::asio::use_awaitable, std::move(call), pool, deadline);
  co_await std::move(calling);
}

}  // namespace foundation
