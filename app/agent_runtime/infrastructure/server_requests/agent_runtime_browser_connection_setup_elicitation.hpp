#pragma once
// The reading of an MCP elicitation by which the application's own browser program server asks to
// set up a browser connection before a browser program can go on.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/agent_runtime/infrastructure/server_requests/agent_runtime_browser_connection_setup_elicitation_failure.hpp"
#include "app/agent_ids/thread_id.hpp"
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

  // Reads the params of an "mcpServer/elicitation/request" whose scope names `threadID` and `turnID`,
  // received at `receivedAt` and read at `now`. Every member must be exactly as the browser program
  // server writes it: anything else fails with `invalidPayload`; an unattended setup read 120 seconds
  // or more after its arrival fails with `replyDeadlineExceeded`.
  static std::expected<AgentRuntimeBrowserConnectionSetupElicitation,
                       AgentRuntimeBrowserConnectionSetupElicitationFailure>
  read(const VadedRequestID& requestID, const std::optional<VadedJSONValue>& params, const ThreadID& threadID,
       const AgentTurnID& turnID, foundation::ContinuousClock::time_point receivedAt,
       foundation::ContinuousClock::time_point now);

  // The reply deadline of a setup received at `receivedAt`: none while the user decides.
  static std::optional<foundation::ContinuousClock::time_point> replyDeadlineFor(
      bool userInteraction, foundation::ContinuousClock::time_point receivedAt);

  friend bool operator==(const AgentRuntimeBrowserConnectionSetupElicitation&,
                         const AgentRuntimeBrowserConnectionSetupElicitation&) = default;
};

// True when the text holds a byte other than "0"-"9" and "a"-"f"; false for the empty text.
bool hasNonLowercaseHexCharacter(std::string_view text);

// The earlier of two instants, to cap a caller's deadline by a reply deadline.
inline foundation::ContinuousClock::time_point earlierInstant(foundation::ContinuousClock::time_point first,
                                                              foundation::ContinuousClock::time_point second) {
  return std::min(first, second);
}

}  // namespace wayfern
