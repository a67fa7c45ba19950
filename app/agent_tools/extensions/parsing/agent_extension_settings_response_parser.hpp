#pragma once
// The agent runtime's answers and notifications about skills, MCP server status and MCP OAuth sign-in,
// as typed values. An answer parser takes the whole answer or refuses it with responseInvalid naming the
// request; a notification reader gives nothing for parameters it cannot read.
#include <expected>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/agent_runtime/protocol/vaded_json_value.hpp"
#include "app/agent_tools/extensions/failures/agent_extension_settings_failure.hpp"
#include "app/agent_tools/extensions/mcp_status/agent_mcp_server.hpp"

namespace wayfern {

// "user", "repo", "system", "admin", or any other text as received.
struct AgentExtensionSkillScope {
  FOUNDATION_NAMED_NESTED_ENUM(Kind, user, repository, system, administrator, unknown);
  Kind kind = Kind::unknown;
  std::string unknownText;
  friend bool operator==(const AgentExtensionSkillScope&, const AgentExtensionSkillScope&) = default;
};

struct AgentExtensionSkill {
  std::string name;         // never empty
  std::string description;  // may be empty
  std::string path;         // absolute; the skill's identity
  AgentExtensionSkillScope scope;
  bool enabled = false;

  const std::string& id() const { return path; }
  friend bool operator==(const AgentExtensionSkill&, const AgentExtensionSkill&) = default;
};

// "starting", "ready", "failed", "cancelled", or any other text.
struct AgentMcpStartupStatus {
  FOUNDATION_NAMED_NESTED_ENUM(Kind, starting, ready, failed, cancelled, unknown);
  Kind kind = Kind::unknown;
  std::string unknownText;
  friend bool operator==(const AgentMcpStartupStatus&, const AgentMcpStartupStatus&) = default;
};

struct AgentMcpOAuthCompletion {
  bool success = false;
  std::optional<std::string> error;
  friend bool operator==(const AgentMcpOAuthCompletion&, const AgentMcpOAuthCompletion&) = default;
};

struct AgentMcpServerStatusPage {
  std::vector<AgentMcpServer> servers;   // in the answer's order
  std::optional<std::string> nextCursor;  // an empty text is a cursor too
  friend bool operator==(const AgentMcpServerStatusPage&, const AgentMcpServerStatusPage&) = default;
};

// Built-in skills never shown when their scope is "system": "plugin-creator".
const std::set<std::string, std::less<>>& hiddenSkillNames();

struct AgentExtensionSettingsResponseParser {
  template <class T>
  using Parsed = std::expected<T, AgentExtensionSettingsFailure>;

  // Skills sorted by name, ignoring case in `collationLocale` (the environment's by default); equal names
  // keep the answer's order. Call after removeHiddenSkills.
  static Parsed<std::vector<AgentExtensionSkill>> parseSkillsListResponse(const VadedJSONValue& answer,
                                                                          std::string_view collationLocale = {});
  static VadedJSONValue removeHiddenSkills(const VadedJSONValue& answer);
  static Parsed<AgentMcpServerStatusPage> parseMcpServerStatusListResponse(const VadedJSONValue& answer);
  static Parsed<std::string> parseMcpOAuthLoginResponse(const VadedJSONValue& answer);
  static std::optional<std::pair<std::string, AgentMcpStartupStatus>> parseStartupStatusUpdate(
      const VadedJSONValue& params);
  static std::optional<std::pair<std::string, AgentMcpOAuthCompletion>> parseOAuthLoginCompletion(
      const VadedJSONValue& params);
  static Parsed<AgentExtensionSkill> parseSkill(const VadedJSONValue& element);
  static AgentExtensionSkillScope parseSkillScope(std::string_view text);
  static AgentMcpStartupStatus parseStartupStatus(std::string_view text);
  static AgentMcpAuthenticationStatus parseAuthenticationStatus(std::string_view text);
};

}  // namespace wayfern
