#include "browser_provider/broker/broker_connection_maintenance.hpp"

#include <pthread.h>
#include <time.h>

#include <exception>

#include "browser_provider/broker/broker_diagnostic.hpp"

namespace browser_provider {
namespace {

// The continuous clock: it goes on while the machine sleeps, so a start-up that slept still ends.
std::chrono::nanoseconds bootTime() {
  timespec now{};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

}  // namespace

BrokerConnectionMaintenance::BrokerConnectionMaintenance(BrokerHostConnectionSet& connections, bool reportsStartup,
                                                         int diagnostics, std::chrono::milliseconds startupBudget)
    : connections_(connections),
      diagnostics_(diagnostics),
      startupDeadline_(bootTime() + startupBudget),
      startupReported_(!reportsStartup) {
  if (reportsStartup)
    writeBrokerDiagnostic({{"code", foundation::Json("browser.startupPreparationStarted")}}, diagnostics_);
  thread_ = std::jthread([this](const std::stop_token& stop) {
    ::pthread_setname_np(::pthread_self(), "ct-maintenance");
    run(stop);
  });
}

BrokerConnectionMaintenance::~BrokerConnectionMaintenance() {
  thread_.request_stop();
  wake_.notify_all();
}

void BrokerConnectionMaintenance::run(const std::stop_token& stop) {
  auto next = std::chrono::steady_clock::now();
  while (!stop.stop_requested()) {
    tick();
    next += kBrokerMaintenanceInterval;
    // Ticks missed during a long pass are merged into one.
    if (const auto now = std::chrono::steady_clock::now(); next < now) next = now;
    std::unique_lock held(waitLock_);
    wake_.wait_until(held, stop, next, [] { return false; });
  }
}

std::expected<bool, BrowserProgramFailure> BrokerConnectionMaintenance::pass() {
  try {
    return connections_.maintain(HostLinkClock::now() + kBrokerMaintenancePassBudget);
  } catch (const std::exception&) {
    // What no failure names (memory, say) leaves the hosts' state unknown: as if their bridge had gone.
    return std::unexpected(BrowserProgramFailure::bridgeDisconnected());
  }
}

void BrokerConnectionMaintenance::tick() {
  const auto passed = pass();
  if (!passed) {
    connections_.publishPassFailure(passed.error());
    if (startupReported_) return;
    startupReported_ = true;
    writeBrokerDiagnostic({{"code", foundation::Json("browser.startupPreparationFailed")},
                           {"details", passed.error().detailsJSON()},
                           {"reason", foundation::Json(passed.error().code())}},
                          diagnostics_);
    return;
  }
  if (startupReported_) return;
  const bool ready = connections_.isReady(*passed);
  if (!ready && bootTime() < startupDeadline_) return;
  startupReported_ = true;
  writeBrokerDiagnostic(connections_.startupReport(ready), diagnostics_);
}

}  // namespace browser_provider
