#pragma once
// Why a history catalog or loader operation failed.
#include <cstdint>
#include <string>
#include <variant>

#include "app/agent_runtime/bus/failure/agent_runtime_bus_failure.hpp"
#include "app/agent_runtime/history_projection/conversation_history_projection_failure.hpp"
#include "app/agent_runtime/history_projection/conversation_history_workspace_resolution_failure.hpp"
#include "foundation/text/case_name.hpp"

namespace wayfern {

class ConversationHistoryCatalogFailure {
 public:
  FOUNDATION_NAMED_NESTED_ENUM(Case,
    invalidPageSize,       // the page size asked for
    runtimeUnavailable,    // why the agent runtime was not composed
    runtime,               // the bus failure
    workspaceResolution,   // listing the application's workspace folders failed
    projection,            // the listing result was malformed
    emptyPageWithCursor,   // never produced: such a page is asked for again
    queryNotLoaded,
    querySuperseded
  );
  using Payload = std::variant<std::monostate, std::int64_t, std::string, AgentRuntimeBusFailure,
                               ConversationHistoryWorkspaceResolutionFailure, ConversationHistoryProjectionFailure>;

  static ConversationHistoryCatalogFailure invalidPageSize(std::int64_t pageSize) {
    return {Case::invalidPageSize, pageSize};
  }
  static ConversationHistoryCatalogFailure runtimeUnavailable(std::string reason) {
    return {Case::runtimeUnavailable, std::move(reason)};
  }
  static ConversationHistoryCatalogFailure runtime(AgentRuntimeBusFailure failure) {
    return {Case::runtime, std::move(failure)};
  }
  static ConversationHistoryCatalogFailure workspaceResolution(ConversationHistoryWorkspaceResolutionFailure failure) {
    return {Case::workspaceResolution, std::move(failure)};
  }
  static ConversationHistoryCatalogFailure projection(ConversationHistoryProjectionFailure failure) {
    return {Case::projection, std::move(failure)};
  }
  static ConversationHistoryCatalogFailure queryNotLoaded() { return {Case::queryNotLoaded, std::monostate{}}; }
  static ConversationHistoryCatalogFailure querySuperseded() { return {Case::querySuperseded, std::monostate{}}; }

  Case kind() const { return kind_; }
  const Payload& payload() const { return payload_; }

  friend bool operator==(const ConversationHistoryCatalogFailure&, const ConversationHistoryCatalogFailure&) = default;

 private:
  ConversationHistoryCatalogFailure(Case kind, Payload payload) : kind_(kind), payload_(std::move(payload)) {}
  Case kind_;
  Payload payload_;
};

}  // namespace wayfern
