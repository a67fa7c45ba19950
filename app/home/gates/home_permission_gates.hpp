#pragma once
// The home window's side of the two system permissions: which gate it shows (the Accessibility gate while
// a gated action waits, else the Screen Recording gate while it is presented), what the buttons of the
// gates and of the permission card do, with their analytics events, and the polling while a gate waits.
//
// Polling is keyed by `permissionGatePollingState`: each key change cancels the run and starts one for the
// new key, which reads both permissions once a second (on the injected clock) while the key waits for a
// grant, and never in the Accessibility gate's success state or without a gate. A run cancelled while it
// sleeps ends without touching anything.
//
// Main thread only; the model and the probe outlive this object. Views call `addObserver` to redraw.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include "app/feedback_telemetry/telemetry/telemetry_parameters.hpp"
#include "app/home/gates/home_permission_model.hpp"
#include "app/home/gates/permission_gate_polling_state.hpp"
#include "app/home/gates/system_permission_probe.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/owned_task.hpp"

namespace wayfern {

class HomePermissionGates {
 public:
  static constexpr auto kPollInterval = std::chrono::seconds(1);
  using EventLog = std::function<void(std::string name, TelemetryParameters parameters)>;

  struct Dependencies {
    boost::asio::any_io_executor mainExecutor;
    HomePermissionModel* model = nullptr;     // required
    SystemPermissionProbe* probe = nullptr;   // required
    foundation::Clock* clock = nullptr;       // required
    EventLog logEvent;                        // the analytics pipeline when none
  };

  enum class Gate { none, accessibility, screenCapture };

  explicit HomePermissionGates(Dependencies dependencies);
  ~HomePermissionGates();
  HomePermissionGates(const HomePermissionGates&) = delete;
  HomePermissionGates& operator=(const HomePermissionGates&) = delete;

  // The gate to show now; the Accessibility gate wins.
  Gate gate() const;
  bool isScreenCaptureGatePresented() const { return isScreenCaptureGatePresented_; }
  std::optional<PermissionGatePollingState> pollingState() const;

  // Called after every change this object makes or sees; the token removes it.
  std::uint64_t addObserver(std::function<void()> observer);
  void removeObserver(std::uint64_t token);

  // The window came on screen: polling starts for the current key.
  void start();
  // The window's activity changed after it first came on screen; active: refresh now.
  void sceneBecameActive();

  // Permission card.
  void requestAccessibility();
  void requestScreenCaptureFromCard();
  // Accessibility gate.
  void cancelAccessibilityGate();
  void authorizeAccessibility();
  void continueWithoutScreenCapture();
  void requestScreenCaptureAfterAccessibility();
  // Screen Recording was allowed already: the gate only closes.
  void finishAccessibilityGate();
  // Screen Recording gate.
  void cancelScreenCaptureGate();
  void authorizeScreenCapture();

 private:
  void logPermissionEvent(const char* name, const char* permissionType, const char* entryPoint);
  void requestScreenCaptureAccess(const char* entryPoint);
  void setScreenCaptureGatePresented(bool presented);
  void refreshFromProbe();
  void modelChanged();
  void restartPollingIfKeyChanged();
  void notify();
  void startPolling(std::optional<PermissionGatePollingState> key);
  boost::asio::awaitable<void> pollPermissionsWhileGated(std::uint64_t run);

  Dependencies dependencies_;
  bool isScreenCaptureGatePresented_ = false;
  bool started_ = false;
  std::optional<PermissionGatePollingState> pollingKey_;
  std::optional<foundation::OwnedTask<void>> pollingTask_;
  std::uint64_t pollingRun_ = 0;  // tells the current run from the ones it replaced
  bool reconcilePending_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::uint64_t modelObserverToken_ = 0;
  std::map<std::uint64_t, std::function<void()>> observers_;
  std::uint64_t nextObserverToken_ = 0;
};

}  // namespace wayfern
