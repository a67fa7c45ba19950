#pragma once
// Why a history catalog or loader operation failed.
#include <cstdint>
#include <string>
#include <variant>

#include "app/agent_runtime/infrastructure/bus_failure/agent_runtime_bus_failure.hpp"
#include "app/agent_runtime/history_projection/conversation_history_projection_failure.hpp"
#include "app/agent_runtime/history_projection/conversation_history_workspace_resolution_failure.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/failure_cases.hpp"

namespace wayfern {

// The cases and what each carries.
#define CONVERSATION_HISTORY_CATALOG_FAILURE_CASES                       \
  /* the page size asked for */                                          \
  ((invalidPageSize, std::int64_t))                                      \
  /* why the agent runtime was not composed */                           \
  ((runtimeUnavailable, std::string))                                    \
  /* the bus failure */                                                  \
  ((runtime, AgentRuntimeBusFailure))                                    \
  /* listing the application's workspace folders failed */               \
  ((workspaceResolution, ConversationHistoryWorkspaceResolutionFailure)) \
  /* the listing result was malformed */                                 \
  ((projection, ConversationHistoryProjectionFailure))                   \
  /* never produced: such a page is asked for again */                   \
  ((emptyPageWithCursor))                                                \
  ((queryNotLoaded))                                                     \
  ((querySuperseded))

class ConversationHistoryCatalogFailure {
 public:
  using Payload = std::variant<std::monostate, std::int64_t, std::string, AgentRuntimeBusFailure,
                               ConversationHistoryWorkspaceResolutionFailure, ConversationHistoryProjectionFailure>;
  FOUNDATION_FAILURE_CASES(ConversationHistoryCatalogFailure, CONVERSATION_HISTORY_CATALOG_FAILURE_CASES);
};

}  // namespace wayfern
