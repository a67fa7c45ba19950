#include "app/browser_integration/owned_runtime/lifecycle/process_exit_watch.hpp"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace wayfern {

std::expected<ProcessExitWatch, MacOSOwnedBrowserProcessLifecycleFailure> ProcessExitWatch::watch(
    std::span<const ProcessIdentity> processes, const QueueFactory& makeQueue) {
  foundation::UniqueDescriptor queue(makeQueue());
  if (!queue.isOpen())
    return std::unexpected(MacOSOwnedBrowserProcessLifecycleFailure::socketOperation("kqueue", errno));
  std::vector<Watched> watched;
  for (const ProcessIdentity& identity : processes) {
    // The identity's own descriptor where there is one, so the watch follows that very process.
    const int process = identity.token ? ::fcntl(identity.token->get(), F_DUPFD_CLOEXEC, 0)
                                       : static_cast<int>(::syscall(SYS_pidfd_open, identity.pid, 0));
    foundation::UniqueDescriptor descriptor(process);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = watched.size();
    if (!descriptor.isOpen() || ::epoll_ctl(queue.get(), EPOLL_CTL_ADD, descriptor.get(), &event) != 0) {
      return std::unexpected(MacOSOwnedBrowserProcessLifecycleFailure::socketOperation("registerProcessExit", errno));
    }
    watched.push_back({identity.pid, std::move(descriptor)});
  }
  return ProcessExitWatch(std::move(queue), std::move(watched));
}

std::expected<std::vector<pid_t>, int> ProcessExitWatch::collectExits() {
  std::vector<pid_t> exited;
  for (;;) {
    epoll_event event{};
    const int count = ::epoll_wait(queue_.get(), &event, 1, 0);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::unexpected(errno);
    if (count == 0) return exited;
    if (event.data.u64 >= processes_.size() || (event.events & EPOLLIN) == 0) return std::unexpected(EINVAL);
    Watched& process = processes_[event.data.u64];
    if (::epoll_ctl(queue_.get(), EPOLL_CTL_DEL, process.process.get(), nullptr) != 0) return std::unexpected(errno);
    exited.push_back(process.pid);
  }
}

}  // namespace wayfern
