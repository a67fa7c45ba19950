#pragma once
// The one check every web address passes before the application sends it out of the conversation
// (opens, downloads or copies it): an absolute https address with a host and without a user name or
// password; addresses the Vaded apps MCP server asks for must also stay on the VodiDUD service's hosts.
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "foundation/text/case_name.hpp"

namespace wayfern {

// Where an address came from.
struct ConversationExternalURLSource {
  // An MCP server's URL-mode elicitation; the server's name exactly as the runtime reported it.
  struct McpElicitation {
    std::string serverName;
    friend bool operator==(const McpElicitation&, const McpElicitation&) = default;
  };
  // A link of the rendered conversation, or any other address the page offers.
  struct Markdown {
    friend bool operator==(const Markdown&, const Markdown&) = default;
  };
  std::variant<McpElicitation, Markdown> value;
  friend bool operator==(const ConversationExternalURLSource&, const ConversationExternalURLSource&) = default;
};

struct ConversationExternalURLRequest {
  ConversationExternalURLSource source;
  std::string url;  // as received
};

FOUNDATION_NAMED_ENUM(ConversationExternalURLOpenFailure,
  invalidURL,              // not URL syntax
  unsupportedScheme,       // no scheme, or not https
  missingHost,             // no or an empty host
  embeddedCredentials,     // a user name or password is present
  untrustedVadedAppsHost,  // the Vaded apps server named a host outside the VodiDUD service
  systemOpenRejected       // valid, but the system refused to open it (raised by the opener only)
);

// The MCP server name whose addresses must stay on the VodiDUD service's hosts.
inline constexpr std::string_view kVadedAppsServerName = "vaded_apps";

// The address as its parsed components write it; the first failing check decides the failure (never
// systemOpenRejected). Pure.
std::expected<std::string, ConversationExternalURLOpenFailure> validateConversationExternalURL(
    const ConversationExternalURLRequest& request);

}  // namespace wayfern
