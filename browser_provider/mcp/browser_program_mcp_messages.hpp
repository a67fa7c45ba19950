#pragma once
// The JSON-RPC shapes the MCP server reads and writes: the envelope of an incoming line, responses,
// and the cancellation notification of a running call.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {

inline constexpr std::string_view kMCPProtocolVersion = "2025-06-18";

// JSON-RPC error codes the server answers with.
inline constexpr std::int64_t kMCPParseError = -32700;
inline constexpr std::int64_t kMCPInvalidRequest = -32600;
inline constexpr std::int64_t kMCPMethodNotFound = -32601;
inline constexpr std::int64_t kMCPInvalidParams = -32602;
inline constexpr std::int64_t kMCPInternalError = -32603;

// An incoming line that parsed to an object whose "jsonrpc" is "2.0".
struct BrowserProgramMCPEnvelope {
  BrowserProgramJSONValue message;

  const std::string* method() const { return message.findString("method"); }
  // Absent for a notification; any JSON value otherwise, echoed as parsed.
  const foundation::Json* id() const { return message.find("id"); }
  const foundation::Json* params() const { return message.find("params"); }
};

// Nothing for a value that is not an object whose "jsonrpc" is the string "2.0".
std::optional<BrowserProgramMCPEnvelope> mcpEnvelopeOf(BrowserProgramJSONValue value);
// The same for a line, and nothing for one that is not JSON.
std::optional<BrowserProgramMCPEnvelope> readMCPEnvelope(std::string_view line);

// Whether the envelope is "notifications/cancelled" without an id, for the request `runningID`.
bool isCancellationOf(const BrowserProgramMCPEnvelope& envelope, const foundation::Json& runningID);

BrowserProgramJSONValue makeSuccessResponse(const foundation::Json& id, BrowserProgramJSONValue result);
// "id" null where no id could be used.
BrowserProgramJSONValue makeErrorResponse(const foundation::Json& id, std::int64_t code, std::string_view message);

}  // namespace browser_provider
