#pragma once
// The broker's maintenance: a pass over the host connections every 500 ms on one thread of its own (so
// passes never overlap, and ticks that fall due during a long pass merge into the next), and, when the
// starter reads the readiness line, the one start-up outcome on the diagnostics: completed once a
// complete pass leaves connections and nothing pending, timed out at the start-up budget on the clock
// that keeps running during sleep, or failed when the discovery scan fails first.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "browser_provider/broker/broker_host_connection_set.hpp"

namespace browser_provider {

inline constexpr std::chrono::milliseconds kBrokerMaintenanceInterval{500};
inline constexpr std::chrono::seconds kBrokerMaintenancePassBudget{2};
inline constexpr std::chrono::seconds kBrokerStartupBudget{45};

class BrokerConnectionMaintenance {
 public:
  // Writes {"code":"browser.startupPreparationStarted"} when `reportsStartup`, then ticks at once.
  BrokerConnectionMaintenance(BrokerHostConnectionSet& connections, bool reportsStartup, int diagnostics,
                              std::chrono::milliseconds startupBudget = kBrokerStartupBudget);
  // Stops ticking; a pass in progress ends first.
  ~BrokerConnectionMaintenance();
  BrokerConnectionMaintenance(const BrokerConnectionMaintenance&) = delete;
  BrokerConnectionMaintenance& operator=(const BrokerConnectionMaintenance&) = delete;

  // One tick: the pass, its issues on failure, and the start-up outcome when it is due.
  void tick();

 private:
  void run(const std::stop_token& stop);
  std::expected<bool, BrowserProgramFailure> pass();

  BrokerHostConnectionSet& connections_;
  int diagnostics_;
  std::chrono::nanoseconds startupDeadline_;  // on CLOCK_BOOTTIME
  bool startupReported_;
  std::mutex waitLock_;
  std::condition_variable_any wake_;
  std::jthread thread_;
};

}  // namespace browser_provider
