#pragma once
// What a bound native call of a runtime turn reports once it is answered: the method, its outcome and
// duration, and the target application when its process instance did not change before the call. Calls
// of the debug console are never reported. The application's analytics implement it.
#include <cstdint>
#include <optional>
#include <string>

#include "app/agent_ids/thread_id.hpp"
#include "foundation/concurrency/continuous_clock.hpp"

namespace wayfern {

struct ComputerTargetOperation {
  ThreadID threadID;
  AgentTurnID turnID;
  std::string method;
  bool succeeded = false;
  foundation::ContinuousClock::duration duration{};
  std::int32_t targetProcessID = 0;
  std::optional<std::string> bundleIdentifier;
  std::optional<std::string> name;
  friend bool operator==(const ComputerTargetOperation&, const ComputerTargetOperation&) = default;
};

class ComputerTargetOperationReporting {
 public:
  virtual ~ComputerTargetOperationReporting() = default;
  virtual void report(const ComputerTargetOperation& operation) = 0;
};

}  // namespace wayfern
