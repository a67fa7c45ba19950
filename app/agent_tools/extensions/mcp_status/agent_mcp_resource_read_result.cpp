#include "app/agent_tools/extensions/mcp_status/agent_mcp_resource_read_result.hpp"

#include <utility>

#include "app/agent_tools/extensions/parsing/lenient_text.hpp"
#include "foundation/text/base64.hpp"

namespace wayfern {

namespace {

// The base64 text of 4 MiB: longer texts are never decoded.
constexpr std::size_t maximumBlobTextBytes = 5'592'408;

}  // namespace

std::expected<AgentMcpResourceReadResult, AgentExtensionSettingsFailure> AgentMcpResourceReadResult::parse(
    const VadedJSONValue& answer, std::string serverName, std::string requestedURI) {
  const auto shapeInvalid = [] { return std::unexpected(AgentExtensionSettingsFailure::responseInvalid("mcpResourceRead")); };
  const auto* object = answer.ifObject();
  const auto* contentsValue = object && !object->empty() ? findMember(*object, "contents") : nullptr;
  const auto* contents = contentsValue ? contentsValue->ifArray() : nullptr;
  if (!contents) return shapeInvalid();
  constexpr auto limit = AgentExtensionSettingsFailure::mcpResourceReadByteLimit;
  AgentMcpResourceReadResult result{std::move(serverName), std::move(requestedURI),
                                    AgentMcpResourceTrust::untrustedExternal, {}, 0};
  for (const auto& itemValue : *contents) {
    const auto* item = itemValue.ifObject();
    const auto* uri = item && !item->empty() ? findString(*item, "uri") : nullptr;
    if (!uri || uri->empty()) return shapeInvalid();
    AgentMcpResourceContent content{AgentMcpResourceContent::Kind::text, *uri, lenientText(*item, "mimeType"), {}};
    if (const auto* text = findString(*item, "text")) {
      content.body = *text;
    } else if (const auto* blob = findString(*item, "blob"); blob && blob->size() <= maximumBlobTextBytes) {
      auto bytes = foundation::base64Decode(*blob);
      if (!bytes) return std::unexpected(AgentExtensionSettingsFailure::resourceEncodingInvalid(*uri));
      content.kind = AgentMcpResourceContent::Kind::blob;
      content.body = std::move(*bytes);
    } else {
      return std::unexpected(AgentExtensionSettingsFailure::resourceEncodingInvalid(*uri));
    }
    const auto byteCount = static_cast<std::int64_t>(content.body.size());
    if (limit - result.totalByteCount < byteCount) {
      return std::unexpected(AgentExtensionSettingsFailure::resourceTooLarge(limit));
    }
    result.totalByteCount += byteCount;
    result.contents.push_back(std::move(content));
  }
  return result;
}

}  // namespace wayfern
