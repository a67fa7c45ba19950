#pragma once
// Why resolving a thread's application, or an application's workspace folders, failed.
#include <cstdint>
#include <string>
#include <variant>

#include "app/agent_runtime/history_projection/conversation_history_application_identifier.hpp"
#include "foundation/text/case_name.hpp"
#include "foundation/values/failure_cases.hpp"
#include "platform/location_failure.hpp"

namespace wayfern {

// The cases and what each carries.
#define CONVERSATION_HISTORY_WORKSPACE_RESOLUTION_FAILURE_CASES                              \
  /* the workspaces root could not be located at start-up */                                 \
  ((storageUnavailable, platform::LocationFailure))                                          \
  /* errno of a failed listing or entry read */                                              \
  ((directoryReadFailed, std::int64_t))                                                      \
  /* the entry's last path component */                                                      \
  ((nonDirectoryEntry, std::string))                                                         \
  /* the entry's last path component */                                                      \
  ((workspaceEscapesApplicationDirectory, std::string))                                      \
  /* the path relative to the root */                                                        \
  ((workspaceLayoutInvalid, std::string))                                                    \
  /* the component and why it is no identifier */                                            \
  ((applicationIdentifierInvalid, InvalidIdentifier,                                         \
    ((std::string, component))((ConversationHistoryApplicationIdentifierFailure, failure))))

class ConversationHistoryWorkspaceResolutionFailure {
 public:
  struct InvalidIdentifier {
    std::string component;
    ConversationHistoryApplicationIdentifierFailure failure;
    friend bool operator==(const InvalidIdentifier&, const InvalidIdentifier&) = default;
  };
  using Payload = std::variant<platform::LocationFailure, std::int64_t, std::string, InvalidIdentifier>;
  FOUNDATION_FAILURE_CASES(ConversationHistoryWorkspaceResolutionFailure,
                           CONVERSATION_HISTORY_WORKSPACE_RESOLUTION_FAILURE_CASES);
};

}  // namespace wayfern
