#pragma once
// MacOSComputerMenuProtection: the menu observations of every tool-call scope, one per observed process,
// and what they report to an action: a warning text and the menu counters. The first warning asked for
// a process starts its observation; a process instance other than the observed one replaces it.
//
// Calls make accessibility calls that block until the target answers: make them off the main context
// and off strands (the blocking executor). Notifications reach an observation through `dispatch`, which
// must run them off the main context as well (the blocking executor's post in the application). All
// state sits behind one mutex; a notification for an observation that was ended meanwhile does nothing.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/computer_use/input/menu_protection/menu_protection_observation.hpp"
#include "app/computer_use/call_scope/computer_tool_call_scope.hpp"

namespace wayfern {

class MacOSComputerMenuProtection {
 public:
  using Dispatch = std::function<void(std::function<void()>)>;

  MacOSComputerMenuProtection(MacOSComputerMenuProtectionEnvironment environment, Dispatch dispatch);
  ~MacOSComputerMenuProtection();
  MacOSComputerMenuProtection(const MacOSComputerMenuProtection&) = delete;
  MacOSComputerMenuProtection& operator=(const MacOSComputerMenuProtection&) = delete;

  // The observation's failure text, else "menuProtectionDisabled" when a tap of its open menu is
  // disabled; starts the observation when there is none ("menuObservationUnavailable: ..." when it
  // cannot start, and nothing is kept).
  std::optional<std::string> warning(const MacOSComputerProcessInstanceIdentity& process, const ComputerToolCallScope& scope);
  // The same texts of an existing observation; never starts one.
  std::optional<std::string> disabledTapWarning(std::int32_t processID, const ComputerToolCallScope& scope);
  std::optional<foundation::Json> observationCounts(std::int32_t processID, const ComputerToolCallScope& scope);
  // Ends and forgets every observation of the scope.
  void stopObserving(const ComputerToolCallScope& scope);
  // Ends the observations of every scope of the same thread (any turn), or every debug scope.
  void releaseScopes(const ComputerToolCallScope& matching);
  // Ends the observations of every runtime scope of that thread in that generation.
  void releaseThread(const AgentRuntimeGeneration& generation, const ThreadID& threadID);

 private:
  using Observations = std::map<std::int32_t, std::unique_ptr<MacOSComputerMenuProtectionObservation>>;
  struct State {
    explicit State(MacOSComputerMenuProtectionEnvironment made) : environment(std::move(made)) {}
    MacOSComputerMenuProtectionEnvironment environment;
    std::mutex mutex;
    std::unordered_map<ComputerToolCallScope, Observations> observations;
  };

  static std::optional<std::string> reportedWarning(const MacOSComputerMenuProtectionObservation& observation);
  MacOSComputerMenuProtectionObservation* find(const ComputerToolCallScope& scope, std::int32_t processID);
  void stopObservingLocked(const ComputerToolCallScope& scope);

  std::shared_ptr<State> state_;
  Dispatch dispatch_;
};

}  // namespace wayfern
