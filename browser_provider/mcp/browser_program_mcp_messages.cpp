#include "browser_provider/mcp/browser_program_mcp_messages.hpp"

#include <utility>

namespace browser_provider {

std::optional<BrowserProgramMCPEnvelope> mcpEnvelopeOf(BrowserProgramJSONValue value) {
  const std::string* version = value.findString("jsonrpc");
  if (version == nullptr || *version != "2.0") return std::nullopt;
  return BrowserProgramMCPEnvelope{std::move(value)};
}

std::optional<BrowserProgramMCPEnvelope> readMCPEnvelope(std::string_view line) {
  auto value = decodeBrowserProgramJSON(line);
  if (!value) return std::nullopt;
  return mcpEnvelopeOf(std::move(*value));
}

bool isCancellationOf(const BrowserProgramMCPEnvelope& envelope, const foundation::Json& runningID) {
  const std::string* method = envelope.method();
  if (method == nullptr || *method != "notifications/cancelled" || envelope.id() != nullptr) return false;
  const foundation::Json* params = envelope.params();
  const foundation::Json* requestID = params != nullptr ? params->find("requestId") : nullptr;
  return requestID != nullptr && isEqual(*requestID, runningID);
}

BrowserProgramJSONValue makeSuccessResponse(const foundation::Json& id, BrowserProgramJSONValue result) {
  return foundation::Json(foundation::JsonObject{{"id", id}, {"jsonrpc", "2.0"}, {"result", std::move(result)}});
}

BrowserProgramJSONValue makeErrorResponse(const foundation::Json& id, std::int64_t code, std::string_view message) {
  foundation::JsonObject error{{"code", code}, {"message", message}};
  return foundation::Json(foundation::JsonObject{{"error", std::move(error)}, {"id", id}, {"jsonrpc", "2.0"}});
}

}  // namespace browser_provider
