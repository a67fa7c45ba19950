#pragma once
// How the bus hands a non-fatal error to the telemetry's reporting core: an operation name
// ("runtime_request", "runtime_transport", ...), the error's diagnostic code and description, and
// text attributes. The reporter returns at once; the bus never waits for a report.
#include <functional>
#include <map>
#include <string>

namespace wayfern {

struct AgentRuntimeErrorReport {
  std::string operation;
  std::string code;
  std::string description;
  std::map<std::string, std::string> context;
  friend bool operator==(const AgentRuntimeErrorReport&, const AgentRuntimeErrorReport&) = default;
};

using AgentRuntimeErrorReporter = std::function<void(AgentRuntimeErrorReport)>;

}  // namespace wayfern
