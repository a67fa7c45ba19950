#include "foundation/concurrency/parked_handler.hpp"

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <boost/asio/execution/context_as.hpp>
#include <boost/asio/execution_context.hpp>
#include <boost/asio/query.hpp>

#include "foundation/concurrency/plain_context_executor.hpp"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace foundation::detail {
namespace {

std::atomic<std::uint64_t> nextParkedId{1};

// Destroys a coroutine that will never be resumed; its cancellation hook goes first.
void discardParked(ParkedCoroutine& coroutine) {
  if (coroutine.handler && coroutine.slot.is_connected()) coroutine.slot.clear();
  const auto dropped = std::move(coroutine.handler);
}

}  // namespace

// The coroutines parked on one execution context. Its shutdown destroys those still parked.
class ParkedHandlerRegistry final : public boost::asio::execution_context::service {
 public:
  static inline boost::asio::execution_context::id id;

  explicit ParkedHandlerRegistry(boost::asio::execution_context& context) : service(context) {}

  void add(std::uint64_t parkedID, std::shared_ptr<ParkedCoroutine> coroutine) {
    const std::lock_guard lock(mutex_);
    parked_.emplace(parkedID, std::move(coroutine));
  }

  std::shared_ptr<ParkedCoroutine> take(std::uint64_t parkedID) {
    const std::lock_guard lock(mutex_);
    const auto found = parked_.find(parkedID);
    if (found == parked_.end()) return nullptr;
    auto coroutine = std::move(found->second);
    parked_.erase(found);
    return coroutine;
  }

 private:
  void shutdown() override {
    std::unordered_map<std::uint64_t, std::shared_ptr<ParkedCoroutine>> parked;
    {
      const std::lock_guard lock(mutex_);
      parked.swap(parked_);
    }
    // Outside the lock: a destroyed coroutine may drop structures whose handles come back here.
    for (auto& [parkedID, coroutine] : parked) discardParked(*coroutine);
  }

  std::mutex mutex_;
  std::unordered_map<std::uint64_t, std::shared_ptr<ParkedCoroutine>> parked_;
};

ParkedHandler::ParkedHandler(const boost::asio::any_io_executor& executor, Handler handler)
    : registry_(&boost::asio::use_service<ParkedHandlerRegistry>(
          boost::asio::query(executor, boost::asio::execution::context_as<boost::asio::execution_context&>))),
      id_(nextParkedId.fetch_add(1, std::memory_order_relaxed)) {
  auto coroutine = std::make_shared<ParkedCoroutine>(
      ParkedCoroutine{boost::asio::prefer(executor, boost::asio::execution::outstanding_work.tracked),
                      std::move(handler), {}});
  coroutine->slot = coroutine->handler.get_cancellation_slot();
  coroutine_ = coroutine;
  registry_->add(id_, std::move(coroutine));
}

ParkedHandler::~ParkedHandler() {
  if (auto coroutine = release()) discardParked(*coroutine);
}

std::shared_ptr<ParkedCoroutine> ParkedHandler::release() {
  // Expired: completed, moved from, or destroyed with its context (whose registry is then gone too).
  if (coroutine_.expired()) return nullptr;
  auto coroutine = registry_->take(id_);
  coroutine_.reset();
  return coroutine;
}

void ParkedHandler::complete(boost::system::error_code error) && {
  auto coroutine = release();
  if (!coroutine) return;
  // Resuming the coroutine clears its cancellation slot, and with it our hook, on its own executor. From
  // another thread the coroutine (its executor counts the context's work) goes to the context's thread
  // whole, and ends there: the context may end as soon as the coroutine has been resumed.
  if (const auto context = plainContextExecutorOf(coroutine->executor)) {
    boost::asio::post(*context, [coroutine = std::move(coroutine), error]() mutable {
      const auto executor = std::move(coroutine->executor);
      boost::asio::dispatch(executor, [handler = std::move(coroutine->handler), error]() mutable {
        std::move(handler)(error);
      });
    });
    return;
  }
  boost::asio::post(coroutine->executor,
                    [handler = std::move(coroutine->handler), error]() mutable { std::move(handler)(error); });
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
