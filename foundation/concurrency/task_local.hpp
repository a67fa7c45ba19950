#pragma once
// Task-local values: a value bound around one awaited call and read by whatever that call awaits, however
// deep, across suspensions and threads. A coroutine task has no thread of its own, so the value cannot
// live in a thread_local; it travels with the task's executor instead. Binding a slot runs the call on a
// `TaskLocalExecutor` (the caller's executor carrying the binding), and every coroutine the call awaits
// shares that executor, as does anything it spawns on `co_await this_coro::executor`. Actor calls carry
// their caller's bindings onto the actor's strand. Other tasks never see them: they run on executors of
// their own. Nested bindings of one slot: the innermost wins, until its call ends.
//
//   inline constexpr foundation::TaskLocal<std::string> requestLabel;
//
//   auto bound = requestLabel.withValue("scan", executor.run(arguments));  // bound for this call
//   co_await std::move(bound);
//   ... deep inside run():
//   const std::optional<std::string> label = co_await requestLabel.current();  // "scan"; empty elsewhere
//
// Make the bound call apart from its await, as above: g++ 12 destroys the temporaries of a co_await
// expression twice, and the value passed to `withValue` is one.
//
// A task spawned on another executor (an actor's strand given by value, a thread pool, an OwnedTask's
// executor) starts without the bindings. Run the bound call on a strand or a single-threaded context.
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/execution.hpp>
#include <boost/asio/this_coro.hpp>

#include "foundation/concurrency/kept_value.hpp"

namespace foundation {
namespace detail {

// One binding and those it shadows: an immutable list, shared by every executor that carries it.
struct TaskLocalBinding {
  const void* slot = nullptr;
  std::shared_ptr<const void> value;
  std::shared_ptr<const TaskLocalBinding> outer;
};
using TaskLocalBindings = std::shared_ptr<const TaskLocalBinding>;

}  // namespace detail

// An executor that runs everything on `inner` and carries task-local bindings. Asio sees it as any other
// executor: queries go to the inner one, requirements and preferences give it back carrying the same
// bindings.
class TaskLocalExecutor {
 public:
  TaskLocalExecutor(boost::asio::any_io_executor inner, detail::TaskLocalBindings bindings) noexcept
      : inner_(std::move(inner)), bindings_(std::move(bindings)) {}

  const boost::asio::any_io_executor& inner() const noexcept { return inner_; }
  const detail::TaskLocalBindings& bindings() const noexcept { return bindings_; }

  template <typename Property>
    requires boost::asio::can_query<const boost::asio::any_io_executor&, const Property&>::value
  decltype(auto) query(const Property& property) const
      noexcept(boost::asio::is_nothrow_query<const boost::asio::any_io_executor&, const Property&>::value) {
    return boost::asio::query(inner_, property);
  }

  template <typename Property>
    requires boost::asio::can_require<const boost::asio::any_io_executor&, const Property&>::value
  TaskLocalExecutor require(const Property& property) const {
    return TaskLocalExecutor(boost::asio::require(inner_, property), bindings_);
  }

  template <typename Property>
    requires boost::asio::can_prefer<const boost::asio::any_io_executor&, const Property&>::value
  TaskLocalExecutor prefer(const Property& property) const {
    return TaskLocalExecutor(boost::asio::prefer(inner_, property), bindings_);
  }

  template <typename Function>
  void execute(Function&& function) const {
    inner_.execute(std::forward<Function>(function));
  }

  friend bool operator==(const TaskLocalExecutor&, const TaskLocalExecutor&) noexcept = default;

 private:
  boost::asio::any_io_executor inner_;
  detail::TaskLocalBindings bindings_;
};

// `executor` without the bindings it may carry.
boost::asio::any_io_executor withoutTaskLocals(const boost::asio::any_io_executor& executor);
// `target` carrying the bindings `from` carries; `target` itself when `from` carries none.
boost::asio::any_io_executor carryingTaskLocals(const boost::asio::any_io_executor& from,
                                                const boost::asio::any_io_executor& target);

namespace detail {

// The value bound to `slot` on `executor`, innermost first; null when there is none.
const void* findTaskLocal(const boost::asio::any_io_executor& executor, const void* slot);
// Awaits `body` on the caller's executor carrying one more binding. Out of line and void-typed, so the
// spawning machinery is compiled once.
boost::asio::awaitable<void> awaitWithTaskLocal(boost::asio::awaitable<void> body, const void* slot,
                                                std::shared_ptr<const void> value);

}  // namespace detail

template <typename T>
class TaskLocal {
 public:
  TaskLocal() = default;
  TaskLocal(const TaskLocal&) = delete;
  TaskLocal& operator=(const TaskLocal&) = delete;

  // The innermost binding of this slot in the calling task; empty outside every binding.
  boost::asio::awaitable<std::optional<T>> current() const {
    const boost::asio::any_io_executor executor = co_await boost::asio::this_coro::executor;
    co_return valueOn(executor);
  }
  // The same, for code that has the task's executor at hand.
  std::optional<T> valueOn(const boost::asio::any_io_executor& executor) const {
    const void* value = detail::findTaskLocal(executor, this);
    if (value == nullptr) return std::nullopt;
    return *static_cast<const T*>(value);
  }

  // Awaits `body` with this slot bound to `value`; the binding ends when `body` does. `body` must be
  // made for this call (not yet started), so that it runs inside the binding.
  template <typename R>
  boost::asio::awaitable<R> withValue(T value, boost::asio::awaitable<R> body) const {
    std::shared_ptr<const void> bound = std::make_shared<const T>(std::move(value));
    const void* slot = this;
    if constexpr (std::is_void_v<R>) {
      return detail::awaitWithTaskLocal(std::move(body), slot, std::move(bound));
    } else {
      return detail::spawnKeepingValue(&detail::awaitWithTaskLocal, std::move(body), slot, std::move(bound));
    }
  }
};

}  // namespace foundation
