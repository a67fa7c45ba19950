#pragma once
// The contents of one MCP resource read, bounded in total and marked as untrusted data from outside.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_tools/extensions/failures/agent_extension_settings_failure.hpp"

namespace wayfern {

FOUNDATION_NAMED_ENUM(AgentMcpResourceTrust, untrustedExternal);

struct AgentMcpResourceContent {
  FOUNDATION_NAMED_NESTED_ENUM(Kind, text, blob);
  Kind kind = Kind::text;
  std::string uri;
  std::optional<std::string> mimeType;
  std::string body;  // the text of `text`, the decoded bytes of `blob`
  friend bool operator==(const AgentMcpResourceContent&, const AgentMcpResourceContent&) = default;
};

struct AgentMcpResourceReadResult {
  std::string serverName;
  std::string requestedURI;
  AgentMcpResourceTrust trust = AgentMcpResourceTrust::untrustedExternal;
  std::vector<AgentMcpResourceContent> contents;
  std::int64_t totalByteCount = 0;

  // The answer of "mcpServer/resource/read": responseInvalid "mcpResourceRead" for its shape,
  // resourceEncodingInvalid for an item without usable content, resourceTooLarge past 4 MiB in total.
  static std::expected<AgentMcpResourceReadResult, AgentExtensionSettingsFailure> parse(const VadedJSONValue& answer,
                                                                                         std::string serverName,
                                                                                         std::string requestedURI);
  friend bool operator==(const AgentMcpResourceReadResult&, const AgentMcpResourceReadResult&) = default;
};

}  // namespace wayfern
