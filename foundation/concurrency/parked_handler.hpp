#pragma once
// ParkedHandler: a suspended coroutine parked inside one of our own waiting structures (the virtual
// clock's sleepers; through ParkedWaiter, the one waiter of a one-shot, a stream or a queue; through
// ParkedQueue, a line of waiters) until the structure completes it. Structures outside foundation use
// ParkedWaiter or ParkedQueue.
// Completion is always posted to the coroutine's executor, never run inline, so a producer on any
// thread may complete it right after releasing its own lock. While parked it counts as outstanding
// work on that executor, like a pending Asio operation, so `io_context::poll()` and `run()` behave as
// they do around real timers.
//
// Each structure guards its parked handlers with its own mutex and installs a cancellation hook that
// finds the handler by `id()` and completes it with `operation_aborted`; a hook that finds nothing
// (the handler was completed first) does nothing. A structure must outlive the coroutines waiting on it.
//
// The suspended coroutine itself is held by its execution context, not by the structure: a coroutine
// often owns the structure it waits on (a loop over its own stream), and the two would otherwise keep
// each other alive once the context stops. When the context shuts down it destroys every coroutine still
// parked, as it does with its queued handlers; the structure's handle then completes nothing.
#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/system/error_code.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace foundation::detail {

class ParkedHandlerRegistry;

// The suspended coroutine, owned by the registry of its execution context.
struct ParkedCoroutine {
  using Handler = boost::asio::any_completion_handler<void(boost::system::error_code)>;
  boost::asio::any_io_executor executor;
  Handler handler;
  boost::asio::cancellation_slot slot;
};

class ParkedHandler {
 public:
  using Handler = ParkedCoroutine::Handler;

  ParkedHandler(const boost::asio::any_io_executor& executor, Handler handler);
  ParkedHandler(ParkedHandler&& other) noexcept = default;
  ParkedHandler& operator=(ParkedHandler&&) = delete;
  // Dropped without completion (its structure is being destroyed): the cancellation hook is removed
  // first, so a later cancellation cannot reach the dead structure, and the coroutine is destroyed.
  ~ParkedHandler();

  // Unique across the process and increasing in creation order (FIFO tie-breaks use it).
  std::uint64_t id() const noexcept { return id_; }

  // Installs `hook(boost::asio::cancellation_type)` in the waiting coroutine's cancellation slot.
  template <typename Hook>
  void onCancel(Hook hook) {
    const auto coroutine = coroutine_.lock();
    if (coroutine && coroutine->slot.is_connected()) coroutine->slot.template emplace<Hook>(std::move(hook));
  }

  // Resumes the coroutine: an empty `error` for success, `operation_aborted` for cancellation
  // (the coroutine then throws `boost::system::system_error`). Nothing once its context has shut down.
  void complete(boost::system::error_code error) &&;

 private:
  // Takes the coroutine back from its context's registry; nothing once the context has destroyed it.
  std::shared_ptr<ParkedCoroutine> release();

  std::weak_ptr<ParkedCoroutine> coroutine_;
  ParkedHandlerRegistry* registry_;
  std::uint64_t id_;
};

// Suspends the calling coroutine and gives it, as a parked handler, to `keep`, which parks it or completes
// it at once; any cancellation hook is keep's to install. Out of line, so that Asio's initiation machinery
// is compiled once rather than once per structure and element type.
boost::asio::awaitable<void> suspendInto(std::move_only_function<void(ParkedHandler)> keep);

// Moves the parked handler out of `holder`, leaving it empty.
inline std::optional<ParkedHandler> takeParked(std::optional<ParkedHandler>& holder) {
  std::optional<ParkedHandler> taken;
  if (holder) {
    taken.emplace(std::move(*holder));
    holder.reset();
  }
  return taken;
}

}  // namespace foundation::detail
