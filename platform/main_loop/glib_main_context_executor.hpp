#pragma once
// An Asio executor whose work runs on the GLib main context, the thread GTK and WebKitGTK live on, so
// that coroutines can be the main-thread tasks of a web item. Like an io_context's executor it may
// block by default: work handed over (`dispatch`) while the caller already runs on the main context
// runs at once; otherwise, and always in its never-blocking form (`post`), the main loop runs it later
// from an idle source of default priority, in the order it was handed over. Any thread may hand work
// over. Timers made on this executor wait on a service thread of their own and resume their coroutine
// on the main context.
#include <boost/asio/execution.hpp>
#include <boost/asio/execution_context.hpp>

#include "foundation/contract/blocking_restriction.hpp"

#include <memory>
#include <type_traits>
#include <utility>

namespace wayfern {

class GLibMainContextExecutor {
 public:
  // The execution context the executor reports; it lives as long as the process.
  static boost::asio::execution_context& context() noexcept;

  boost::asio::execution_context& query(boost::asio::execution::context_t) const noexcept { return context(); }
  boost::asio::execution::blocking_t query(boost::asio::execution::blocking_t) const noexcept {
    return mayRunInline_ ? boost::asio::execution::blocking_t(boost::asio::execution::blocking.possibly)
                         : boost::asio::execution::blocking_t(boost::asio::execution::blocking.never);
  }
  GLibMainContextExecutor require(boost::asio::execution::blocking_t::never_t) const noexcept { return GLibMainContextExecutor(false); }
  GLibMainContextExecutor require(boost::asio::execution::blocking_t::possibly_t) const noexcept { return GLibMainContextExecutor(true); }

  template <typename Function>
  void execute(Function&& function) const {
    using Work = std::decay_t<Function>;
    if (mayRunInline_ && isOnMainContext()) {
      const foundation::ScopedDisallowBlocking onMainThread(foundation::kGtkMainThread);
      Work work(std::forward<Function>(function));
      std::move(work)();
      return;
    }
    auto* work = new Work(std::forward<Function>(function));
    schedule(work, [](void* data) { std::unique_ptr<Work> held(static_cast<Work*>(data)); std::move(*held)(); },
             [](void* data) { delete static_cast<Work*>(data); });
  }

  friend bool operator==(const GLibMainContextExecutor& left, const GLibMainContextExecutor& right) noexcept {
    return left.mayRunInline_ == right.mayRunInline_;
  }
  friend bool operator!=(const GLibMainContextExecutor& left, const GLibMainContextExecutor& right) noexcept {
    return !(left == right);
  }

  GLibMainContextExecutor() noexcept = default;

 private:
  explicit GLibMainContextExecutor(bool mayRunInline) noexcept : mayRunInline_(mayRunInline) {}

  static bool isOnMainContext() noexcept;
  // `run` takes the data and frees it; `discard` frees data whose source was destroyed unrun.
  static void schedule(void* data, void (*run)(void*), void (*discard)(void*));

  bool mayRunInline_ = true;
};

}  // namespace wayfern
