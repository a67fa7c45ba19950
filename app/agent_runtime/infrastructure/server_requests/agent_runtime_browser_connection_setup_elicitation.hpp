#pragma once
// The reading of an MCP elicitation by which the application's own browser program server asks to
// set up a browser connection before a browser program can go on.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <variant>

#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_browser_connection_setup_elicitation_failure.hpp"
#include "app/agent_runtime/model/thread_id.hpp"
#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_runtime/protocol/vaded_request_id.hpp"
#include "foundation/concurrency/continuous_clock.hpp"

namespace wayfern {

// Where to connect: the browser window the turn came from, or any browser.
struct AgentRuntimeBrowserConnectionSetupTarget {
  struct SourceChrome {
    std::string bundleIdentifier;
    std::uint32_t nativeWindowID = 0;
    friend bool operator==(const SourceChrome&, const SourceChrome&) = default;
  };
  struct General {
    friend bool operator==(const General&, const General&) = default;
  };
  std::variant<SourceChrome, General> value;

  const SourceChrome* ifSourceChrome() const { return std::get_if<SourceChrome>(&value); }
  friend bool operator==(const AgentRuntimeBrowserConnectionSetupTarget&,
                         const AgentRuntimeBrowserConnectionSetupTarget&) = default;
};

struct AgentRuntimeBrowserConnectionSetupElicitation {
  // A setup without user interaction must be answered within this time of the request's arrival.
  static constexpr std::chrono::seconds kUnattendedReplyWindow{120};

  std::string setupID;                    // lowercase canonical UUID text
  std::string providerOperationDigest;    // 64 lowercase hexadecimal characters
  std::string connectionInventoryDigest;  // 64 lowercase hexadecimal characters
  AgentRuntimeBrowserConnectionSetupTarget target;
  AgentTurnID turnID;
  std::optional<foundation::ContinuousClock::time_point> replyDeadline;  // none while the user decides
  bool userInteraction = true;
  bool automaticConnectionEligible = false;  // the application may connect without asking
  bool extensionNeedsEnabling = false;       // the extension is installed but disabled

  // Reads the params of an "mcpServer/elicitation/request" received at `receivedAt`. Anything that is
  // not a well-formed setup request of the browser program server fails with `invalidPayload`.
  static std::expected<AgentRuntimeBrowserConnectionSetupElicitation,
                       AgentRuntimeBrowserConnectionSetupElicitationFailure>
  read(const VadedRequestID& requestID, const VadedJSONValue& params,
       foundation::ContinuousClock::time_point receivedAt);

  friend bool operator==(const AgentRuntimeBrowserConnectionSetupElicitation&,
                         const AgentRuntimeBrowserConnectionSetupElicitation&) = default;
};

}  // namespace wayfern
