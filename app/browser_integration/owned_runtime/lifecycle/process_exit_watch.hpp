#pragma once
// The exit watch of one registration's processes: an epoll set (the Linux form of the kernel event
// queue) holding a process descriptor of each, readable once one of them has ended. Each exit is
// reported once; the descriptor of an ended process then leaves the set, since it stays readable.
#include <sys/types.h>

#include <expected>
#include <functional>
#include <span>
#include <vector>

#include "app/browser_integration/owned_runtime/lifecycle/macos_owned_browser_process_lifecycle_failure.hpp"
#include "app/browser_integration/owned_runtime/lifecycle/process_identity.hpp"
#include "foundation/files/unique_descriptor.hpp"

namespace wayfern {

class ProcessExitWatch {
 public:
  // Makes the epoll set: epoll_create1 by default; tests give one that fails as the system can.
  using QueueFactory = std::function<int()>;

  // Fails with socketOperation("kqueue", errno) when no set can be made, and
  // socketOperation("registerProcessExit", errno) when a process cannot be added to it.
  static std::expected<ProcessExitWatch, MacOSOwnedBrowserProcessLifecycleFailure> watch(
      std::span<const ProcessIdentity> processes, const QueueFactory& makeQueue);

  int descriptor() const { return queue_.get(); }
  // The processes that ended since the last call, or the error number of a failed wait.
  std::expected<std::vector<pid_t>, int> collectExits();

 private:
  struct Watched {
    pid_t pid;
    foundation::UniqueDescriptor process;
  };
  ProcessExitWatch(foundation::UniqueDescriptor queue, std::vector<Watched> processes)
      : queue_(std::move(queue)), processes_(std::move(processes)) {}

  foundation::UniqueDescriptor queue_;
  std::vector<Watched> processes_;
};

}  // namespace wayfern
