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
#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/system/error_code.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace foundation::detail {

class ParkedHandler {
 public:
  using Handler = boost::asio::any_completion_handler<void(boost::system::error_code)>;

  ParkedHandler(const boost::asio::any_io_executor& executor, Handler handler);
  ParkedHandler(ParkedHandler&& other) noexcept = default;
  ParkedHandler& operator=(ParkedHandler&&) = delete;
  // Dropped without completion (its structure is being destroyed): the cancellation hook is removed
  // first, so a later cancellation cannot reach the dead structure.
  ~ParkedHandler();

  // Unique across the process and increasing in creation order (FIFO tie-breaks use it).
  std::uint64_t id() const noexcept { return id_; }

  // Installs `hook(boost::asio::cancellation_type)` in the waiting coroutine's cancellation slot.
  template <typename Hook>
  void onCancel(Hook hook) {
    if (slot_.is_connected()) slot_.template emplace<Hook>(std::move(hook));
  }

  // Resumes the coroutine: an empty `error` for success, `operation_aborted` for cancellation
  // (the coroutine then throws `boost::system::system_error`).
  void complete(boost::system::error_code error) &&;

 private:
  boost::asio::any_io_executor executor_;
  Handler handler_;
  boost::asio::cancellation_slot slot_;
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
