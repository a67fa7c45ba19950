#pragma once
// The owned-browser worker's resource guard: it bounds the worker's life by its parent's, its CPU time
// and its resident memory. Any failure writes "corvane-talvo-owned-worker resource failure: <code>" to
// standard error and ends the process at once: status 75 for a parent gone or memory above the limit or
// not observable ("parent-exited", "resident-memory-limit-exceeded", "resident-memory-observation-failed"),
// 70 when the limits cannot be installed ("resource-limit-install-failed").
//
// The parent is the one the starter names (platform/parent_process), else the one seen at start. It is
// watched twice: every check compares the parent process id with it, and the kernel sends a signal of
// our own the moment the parent dies, whose handler makes the same comparison (so a stray signal, or the
// end of the thread that started us in a parent that lives on, changes nothing).
#include <chrono>
#include <cstdint>
#include <thread>

#include <boost/asio/io_context.hpp>

#include "foundation/concurrency/clock.hpp"

namespace workers {

struct OwnedWorkerResourceLimits {
  // Over the worker's whole life, soft and hard: the kernel then ends the process.
  std::chrono::seconds cpuTime{300};
  std::uint64_t residentBytes = 536'870'912;
};

class OwnedWorkerResourceGuard {
 public:
  static constexpr std::chrono::milliseconds kCheckInterval{100};

  // Checks the parent, sets no core files and the CPU limit (never above a hard limit already lower),
  // checks once, then checks every 100 ms on a thread of its own. Returns only when all of it passed.
  OwnedWorkerResourceGuard(foundation::Clock& clock, const OwnedWorkerResourceLimits& limits);
  ~OwnedWorkerResourceGuard();
  OwnedWorkerResourceGuard(const OwnedWorkerResourceGuard&) = delete;
  OwnedWorkerResourceGuard& operator=(const OwnedWorkerResourceGuard&) = delete;

 private:
  boost::asio::io_context checks_;
  std::thread thread_;
};

}  // namespace workers
