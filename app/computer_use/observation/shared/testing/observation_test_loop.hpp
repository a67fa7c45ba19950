#pragma once
// For tests of the action observation on the virtual clock: drives an io context whose coroutines make
// blocking calls on a one-thread pool, moving virtual time on in 1 ms steps, each taken only once nothing
// is left to do at the current instant (every queued pool call ended and every completion it posted ran),
// so virtual time never passes while a call is under way.
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>

#include <boost/asio/io_context.hpp>

#include "app/computer_use/observation/shared/observation_process_identity.hpp"
#include "foundation/concurrency/blocking_executor.hpp"
#include "foundation/concurrency/test_support.hpp"
#include "foundation/concurrency/virtual_clock.hpp"

namespace wayfern::testing {

class ObservationVirtualTimeDriver {
 public:
  // `blocking` must have one thread: a marker queued behind the calls then runs after all of them.
  ObservationVirtualTimeDriver(boost::asio::io_context& io, foundation::BlockingExecutor& blocking,
                               foundation::VirtualClock& clock)
      : io_(io), blocking_(blocking), clock_(clock) {}

  void quiesce() {
    for (;;) {
      std::size_t ran = io_.poll();
      std::promise<void> marker;
      blocking_.post([&marker] { marker.set_value(); });
      marker.get_future().wait();
      ran += io_.poll();
      if (ran == 0) return;
    }
  }

  // Until the answer is there; at most `limit` of virtual time.
  template <typename T>
  T drive(std::future<T>& future, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    for (auto step = std::chrono::milliseconds(0); step < limit; step += std::chrono::milliseconds(1)) {
      quiesce();
      if (foundation::test_support::isReady(future)) return future.get();
      clock_.advance(std::chrono::milliseconds(1), [this] { quiesce(); });
    }
    throw std::runtime_error("no answer within the virtual time allowed");
  }

 private:
  boost::asio::io_context& io_;
  foundation::BlockingExecutor& blocking_;
  foundation::VirtualClock& clock_;
};

// What the observation tests share: an io context polled by hand, a one-thread blocking pool, the
// virtual clock and its driver, and the table of running process instances the identity reader answers from.
class ObservationTestLoop {
 public:
  void setProcess(platform::ProcessInstanceIdentity identity) {
    const std::lock_guard lock(processesMutex_);
    processes_[identity.processID] = identity;
  }
  void removeProcesses() {
    const std::lock_guard lock(processesMutex_);
    processes_.clear();
  }
  ObservationProcessIdentityReader identityReader() {
    return [this](std::int32_t processID) -> std::expected<platform::ProcessInstanceIdentity, platform::ProcessIdentityReadFailure> {
      const std::lock_guard lock(processesMutex_);
      const auto found = processes_.find(processID);
      if (found == processes_.end()) return std::unexpected(platform::ProcessIdentityReadFailure{processID, ESRCH});
      return found->second;
    };
  }

  boost::asio::io_context io;
  foundation::test_support::PollGuard guard{io.get_executor()};
  foundation::BlockingExecutor blocking{1};
  foundation::VirtualClock clock;
  ObservationVirtualTimeDriver driver{io, blocking, clock};

 private:
  std::mutex processesMutex_;
  std::map<std::int32_t, platform::ProcessInstanceIdentity> processes_;
};

}  // namespace wayfern::testing
