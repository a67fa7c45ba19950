#include "platform/child_reaper.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "foundation/contract/blocking_restriction.hpp"

namespace platform {
namespace {

// Reaps the child if it has ended; true when it is gone (or cannot be waited for at all).
bool reapIfEnded(int pidDescriptor) {
  siginfo_t info{};
  for (;;) {
    if (::waitid(P_PIDFD, static_cast<id_t>(pidDescriptor), &info, WEXITED | WNOHANG) == 0) return info.si_pid != 0;
    if (errno != EINTR) return true;
  }
}

}  // namespace

ChildReaper& ChildReaper::shared() {
  static ChildReaper reaper;
  return reaper;
}

ChildReaper::ChildReaper() = default;

ChildReaper::~ChildReaper() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  if (thread_.joinable()) {
    wake();
    thread_.join();
  }
  for (const int child : children_) ::close(child);
  if (wakeDescriptor_ >= 0) ::close(wakeDescriptor_);
}

void ChildReaper::adopt(int pidDescriptor) {
  if (reapIfEnded(pidDescriptor)) {
    ::close(pidDescriptor);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable() && !startThread()) {
      // Nothing to wait with (no descriptor or thread left): the child stays unreaped until we exit.
      ::close(pidDescriptor);
      return;
    }
    children_.push_back(pidDescriptor);
  }
  wake();
}

bool ChildReaper::startThread() {
  if (wakeDescriptor_ < 0) wakeDescriptor_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeDescriptor_ < 0) return false;
  try {
    thread_ = std::thread(&ChildReaper::run, this);
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

bool ChildReaper::waitUntilIdle(std::chrono::milliseconds timeout) {
  foundation::assertBlockingAllowed("ChildReaper::waitUntilIdle");
  std::unique_lock lock(mutex_);
  return idle_.wait_for(lock, timeout, [this] { return children_.empty(); });
}

void ChildReaper::wake() const {
  const std::uint64_t one = 1;
  while (::write(wakeDescriptor_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

void ChildReaper::run() {
  std::vector<pollfd> watched;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      watched.assign(1, pollfd{wakeDescriptor_, POLLIN, 0});
      for (const int child : children_) watched.push_back(pollfd{child, POLLIN, 0});
    }
    // Woken by a child's end, a newly adopted child or the stop.
    if (::poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;  // the children left stay unreaped until we exit
    }
    std::uint64_t ignored = 0;
    (void)::read(wakeDescriptor_, &ignored, sizeof ignored);
    std::lock_guard lock(mutex_);
    for (std::size_t index = 1; index < watched.size(); ++index) {
      if (watched[index].revents == 0 || !reapIfEnded(watched[index].fd)) continue;
      ::close(watched[index].fd);
      std::erase(children_, watched[index].fd);
    }
    if (children_.empty()) idle_.notify_all();
  }
}

}  // namespace platform
