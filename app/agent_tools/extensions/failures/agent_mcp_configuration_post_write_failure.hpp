#pragma once
// Why a configuration write the agent runtime committed was not confirmed afterwards. Every case keeps the
// version the write answer reported.
#include <optional>
#include <string>

#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class AgentMcpConfigurationPostWriteFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    reload,                 // the MCP server reload request failed
    statusRead,             // the status list request failed on the bus
    statusResponseInvalid,  // the status list request failed otherwise
    statusMismatch          // the server's presence differs from what the change should give
  );

  static AgentMcpConfigurationPostWriteFailure reload(std::string committedVersion, AgentRuntimeBusFailure failure);
  static AgentMcpConfigurationPostWriteFailure statusRead(std::string committedVersion, AgentRuntimeBusFailure failure);
  static AgentMcpConfigurationPostWriteFailure statusResponseInvalid(std::string committedVersion);
  static AgentMcpConfigurationPostWriteFailure statusMismatch(std::string committedVersion, bool expectedPresent,
                                                              bool actualPresent);

  Case kind() const { return kind_; }
  const std::string& committedVersion() const { return committedVersion_; }
  // The bus failure of `reload` and `statusRead`.
  const std::optional<AgentRuntimeBusFailure>& busFailure() const { return busFailure_; }
  // The presences of `statusMismatch` (false for the other cases).
  bool expectedPresent() const { return expectedPresent_; }
  bool actualPresent() const { return actualPresent_; }

  // "mcpConfigurationReloadAfterWrite", ...; the payload never enters it.
  std::string code() const;

  friend bool operator==(const AgentMcpConfigurationPostWriteFailure&,
                         const AgentMcpConfigurationPostWriteFailure&) = default;

 private:
  AgentMcpConfigurationPostWriteFailure(Case kind, std::string committedVersion,
                                        std::optional<AgentRuntimeBusFailure> busFailure, bool expectedPresent,
                                        bool actualPresent);
  Case kind_;
  std::string committedVersion_;
  std::optional<AgentRuntimeBusFailure> busFailure_;
  bool expectedPresent_;
  bool actualPresent_;
};

}  // namespace wayfern
