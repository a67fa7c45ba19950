#pragma once
// A terminal's Ctrl-C goes to the whole foreground process group, the web engine's helper processes with
// the application: one ended while it starts takes the application down (its launcher treats that as
// fatal). So the thread that starts them keeps SIGINT blocked from program start, a mask every child
// that does not reset it inherits (the web engine's do not; ChildProcess resets it for ours), and the
// signal reaches the application alone, which ends what it started. It arrives either as pending, read
// from a descriptor while every thread blocks it, or through a handler in a thread that unblocks it
// (the script engine's threads unblock every signal).
#include <functional>

namespace platform {

// Call first in main, before any thread starts: threads inherit the mask of the thread that makes them.
void holdInterruptSignal() noexcept;

// Calls `interrupted` on the default main context at each SIGINT held by `holdInterruptSignal`, until
// destroyed.
class InterruptSignalWatch {
 public:
  explicit InterruptSignalWatch(std::function<void()> interrupted);
  ~InterruptSignalWatch();
  InterruptSignalWatch(const InterruptSignalWatch&) = delete;
  InterruptSignalWatch& operator=(const InterruptSignalWatch&) = delete;

 private:
  std::function<void()> interrupted_;
  int descriptor_ = -1;
  unsigned pendingSource_ = 0;
  unsigned handledSource_ = 0;
};

}  // namespace platform
