#include "app/agent_tools/office_tools/download/network_path_monitor.hpp"

#include <gio/gio.h>

#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

#include <mutex>
#include <thread>

#include "foundation/concurrency/cancellation.hpp"
#include "foundation/concurrency/one_shot.hpp"

namespace wayfern {
namespace {

NetworkPathStatus statusOf(GNetworkMonitor* monitor) {
  if (!g_network_monitor_get_network_available(monitor)) return NetworkPathStatus::unsatisfied;
  switch (g_network_monitor_get_connectivity(monitor)) {
    case G_NETWORK_CONNECTIVITY_FULL:
    case G_NETWORK_CONNECTIVITY_LIMITED: return NetworkPathStatus::satisfied;
    case G_NETWORK_CONNECTIVITY_PORTAL: return NetworkPathStatus::requiresConnection;
    default: return NetworkPathStatus::unsatisfied;
  }
}

}  // namespace

struct GioNetworkPathMonitor::State {
  std::mutex lock;
  StatusHandler onStatus;  // empty once cancelled
  GMainContext* context = g_main_context_new();
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  std::thread thread;

  void report(NetworkPathStatus status) {
    const std::lock_guard guard(lock);
    if (onStatus) onStatus(status);
  }

  static void changed(GNetworkMonitor* monitor, gboolean, gpointer self) {
    static_cast<State*>(self)->report(statusOf(monitor));
  }

  void run() {
    g_main_context_push_thread_default(context);
    GNetworkMonitor* monitor = g_network_monitor_get_default();
    const gulong handler = g_signal_connect(monitor, "network-changed", G_CALLBACK(changed), this);
    report(statusOf(monitor));
    g_main_loop_run(loop);
    g_signal_handler_disconnect(monitor, handler);
    g_main_context_pop_thread_default(context);
  }
};

GioNetworkPathMonitor::GioNetworkPathMonitor() : state_(std::make_unique<State>()) {}

GioNetworkPathMonitor::~GioNetworkPathMonitor() {
  cancel();
  g_main_loop_unref(state_->loop);
  g_main_context_unref(state_->context);
}

void GioNetworkPathMonitor::start(StatusHandler onStatus) {
  state_->onStatus = std::move(onStatus);
  state_->thread = std::thread([state = state_.get()] { state->run(); });
}

void GioNetworkPathMonitor::cancel() {
  {
    const std::lock_guard guard(state_->lock);
    state_->onStatus = {};
  }
  if (!state_->thread.joinable()) return;
  g_main_context_invoke(
      state_->context,
      [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      state_->loop);
  state_->thread.join();
}

boost::asio::awaitable<std::expected<void, OfficeToolsStepError>> waitForNetworkPath(
    foundation::Clock& clock, NetworkPathMonitorFactory makeMonitor) {
  const auto cancellation = std::unexpected(OfficeToolsStepError::cancellation());
  try {
    co_await clock.sleepUntilContinuous(clock.continuousNow() + std::chrono::seconds(1));
  } catch (const boost::system::system_error& error) {
    if (error.code() == boost::asio::error::operation_aborted) co_return cancellation;
    throw;
  }
  // The newest usable report only: later ones are dropped.
  auto usable = std::make_shared<foundation::OneShot<NetworkPathStatus>>();
  const std::unique_ptr<NetworkPathMonitor> monitor = makeMonitor();
  monitor->start([usable](NetworkPathStatus status) {
    if (status != NetworkPathStatus::unsatisfied) usable->resume(status);
  });
  bool cancelled = false;
  try {
    co_await usable->wait();
  } catch (const boost::system::system_error& error) {
    if (error.code() != boost::asio::error::operation_aborted) {
      monitor->cancel();
      throw;
    }
    cancelled = true;
  }
  monitor->cancel();
  if (cancelled || foundation::isCancelled(co_await boost::asio::this_coro::cancellation_state)) {
    co_return cancellation;
  }
  co_return std::expected<void, OfficeToolsStepError>{};
}

}  // namespace wayfern
