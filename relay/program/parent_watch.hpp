#pragma once
// The relay's watch on the process that started it (named by the starter, see platform/parent_process): a
// process descriptor of the parent that the io_context waits on, so the relay learns of the parent's end
// when it happens instead of looking again and again. Where no process descriptor can be had, the kernel
// sends SIGTERM when the parent ends, which the program's signal subscription already answers the same way.
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

#include <sys/types.h>

#include <functional>
#include <optional>

namespace relay {

class ParentWatch {
 public:
  explicit ParentWatch(boost::asio::io_context& io) : io_(io) {}

  // Calls `onGone` on the io_context once `parent`, the process the relay belongs to, is no longer its
  // parent. Called at once (through the io_context) when the parent went before the watch began.
  void start(pid_t parent, std::function<void()> onGone);
  // Ends the watch; `onGone` is not called afterwards.
  void cancel();

 private:
  boost::asio::io_context& io_;
  std::optional<boost::asio::posix::stream_descriptor> descriptor_;
  bool cancelled_ = false;
};

}  // namespace relay
