#pragma once
// GlobalShortcutMonitor: recognises the global shortcut, both keys of one modifier held together,
// anywhere in the session, and calls its trigger once per chord. It reads modifier keys alone and never
// holds back an event.
//
// Two modes, chosen at start: with Accessibility granted a listen-only tap reports each change of the
// modifier word, and the tap is checked again after wake, screen wake, the session becoming active and
// screen unlock (0.25 s, 1.25 s and 3.25 s after the latest of them); without it the session's modifier
// word is read every 30 ms. Changing the shortcut or the mode takes a stop and a new start. Main context
// only; tasks and handlers hold the monitor weakly.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/home_settings/global_shortcut/dual_modifier_shortcut_recognizer.hpp"
#include "app/home_settings/global_shortcut/global_shortcut_monitor_failure.hpp"
#include "app/shared_values/system_permission.hpp"
#include "app/shared_values/wayfern_global_shortcut.hpp"
#include "foundation/concurrency/clock.hpp"
#include "foundation/concurrency/owned_task.hpp"
#include "foundation/text/uuid.hpp"
#include "platform/desktop/modifier_key_source.hpp"
#include "platform/desktop/workspace_events.hpp"

namespace wayfern {

class GlobalShortcutMonitor final : public std::enable_shared_from_this<GlobalShortcutMonitor> {
  struct ConstructionToken {};

 public:
  using Trigger = std::function<void()>;
  using RecoveryResult = std::function<void(std::expected<void, GlobalShortcutMonitorFailure>)>;

  struct Dependencies {
    boost::asio::any_io_executor mainExecutor;
    foundation::Clock* clock = nullptr;
    platform::ModifierKeySource* keys = nullptr;
    // Wake, unlock and session notifications; absent: no recovery after them.
    platform::WorkspaceEvents* workspace = nullptr;
  };

  enum class Mode { idle, polling, tapping };

  static constexpr auto kPollingInterval = std::chrono::milliseconds(30);

  static std::shared_ptr<GlobalShortcutMonitor> create(Dependencies dependencies);
  GlobalShortcutMonitor(ConstructionToken, Dependencies dependencies);
  ~GlobalShortcutMonitor();
  GlobalShortcutMonitor(const GlobalShortcutMonitor&) = delete;
  GlobalShortcutMonitor& operator=(const GlobalShortcutMonitor&) = delete;

  // `granted` taps, `notGranted` polls; `recoveryResult` is kept only while tapping.
  std::expected<void, GlobalShortcutMonitorFailure> start(WayfernGlobalShortcut shortcut,
                                                          SystemPermissionAuthorization accessibility,
                                                          Trigger trigger, RecoveryResult recoveryResult);
  // Safe when nothing runs; a trigger queued before it never runs.
  void stop();
  Mode mode() const;

 private:
  // Static, so that a task whose monitor went before it first ran touches nothing of it.
  static boost::asio::awaitable<void> pollModifierFlags(std::weak_ptr<GlobalShortcutMonitor> weak,
                                                        foundation::Clock& clock);
  static boost::asio::awaitable<void> recoverySeries(std::weak_ptr<GlobalShortcutMonitor> weak,
                                                     foundation::Clock& clock);
  void handleTapEvent(const platform::ModifierKeyTapEvent& event);
  void recoverEventTap();
  void scheduleRecovery();
  void installRecoveryObservers();
  void removeRecoveryObservers();

  Dependencies dependencies_;
  std::optional<foundation::OwnedTask<void>> permissionGatePollingTask_;
  // The tap with its delivery to the main context: the event tap and its run-loop source in one.
  std::unique_ptr<platform::ModifierKeyTap> eventTap_;
  DualModifierShortcutRecognizer recognizer_;
  std::optional<WayfernGlobalShortcut> shortcut_;
  Trigger trigger_;
  RecoveryResult recoveryResult_;
  std::optional<foundation::Uuid> monitoringID_;
  std::vector<platform::WorkspaceObserverToken> recoveryObservers_;
  std::optional<foundation::OwnedTask<void>> recoveryTask_;
};

}  // namespace wayfern
