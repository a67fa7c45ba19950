#pragma once
// CancellableMainTask: a coroutine on the main executor that the table holding it can cancel. Unlike
// an owned task, letting the handle go does not cancel it, so a task may take itself out of its table
// and carry on with its last step. Cancel only on the main executor.
//
// The handle is made first and the task started after it has its place: a task may run up to its end
// inside `start`, and must find its entry there to take out.
//
//   auto [entry, added] = tasks_.emplace(id, CancellableMainTask());
//   entry->second.start(executor, emitOnce(weak, id));
#include <memory>
#include <optional>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>

namespace wayfern {

class CancellableMainTask {
 public:
  CancellableMainTask();
  // Once only.
  void start(const boost::asio::any_io_executor& executor, boost::asio::awaitable<void> body) const;
  // Ends it at its current await; nothing once it has ended, or before it has started. Called off the
  // task's executor, the cancellation reaches the task there, after the call.
  void cancel() const;

 private:
  struct Control {
    boost::asio::cancellation_signal signal;
    // The slot is signalled on the task's executor only, and never once the coroutine has ended: an
    // emission that waited elsewhere could reach a coroutine that ended meanwhile.
    std::optional<boost::asio::any_io_executor> executor;
    bool ended = false;
  };
  std::shared_ptr<Control> control_;
};

// Whether the awaiting coroutine's task has been cancelled, for checks between awaits.
boost::asio::awaitable<bool> currentTaskCancelled();

}  // namespace wayfern
