#include "app/agent_tools/extensions/parsing/agent_extension_settings_response_parser.hpp"

#include <algorithm>

#include "foundation/text/text_order.hpp"

namespace wayfern {

namespace {

using SettingsParser = AgentExtensionSettingsResponseParser;

const VadedJSONArray* arrayMember(const VadedJSONValue& value, std::string_view key) {
  const auto* member = value.find(key);
  return member ? member->ifArray() : nullptr;
}

bool isHiddenSkill(const VadedJSONValue& element) {
  const auto* name = element.findString("name");
  const auto* scope = element.findString("scope");
  return name && scope && *scope == "system" && hiddenSkillNames().contains(*name);
}

}  // namespace

const std::set<std::string, std::less<>>& hiddenSkillNames() {
  static const std::set<std::string, std::less<>> names{"plugin-creator"};
  return names;
}

AgentExtensionSkillScope SettingsParser::parseSkillScope(std::string_view text) {
  using Kind = AgentExtensionSkillScope::Kind;
  if (text == "user") return {Kind::user, {}};
  if (text == "repo") return {Kind::repository, {}};
  if (text == "system") return {Kind::system, {}};
  if (text == "admin") return {Kind::administrator, {}};
  return {Kind::unknown, std::string(text)};
}

AgentMcpStartupStatus SettingsParser::parseStartupStatus(std::string_view text) {
  using Kind = AgentMcpStartupStatus::Kind;
  const auto kind = foundation::caseFromName<Kind>(text);
  if (kind && *kind != Kind::unknown) return {*kind, {}};
  return {Kind::unknown, std::string(text)};
}

AgentMcpAuthenticationStatus SettingsParser::parseAuthenticationStatus(std::string_view text) {
  using Kind = AgentMcpAuthenticationStatus::Kind;
  const auto kind = foundation::caseFromName<Kind>(text);
  if (kind && *kind != Kind::unknown) return {*kind, {}};
  return {Kind::unknown, std::string(text)};
}

SettingsParser::Parsed<AgentExtensionSkill> SettingsParser::parseSkill(const VadedJSONValue& element) {
  const auto invalid = [] { return std::unexpected(AgentExtensionSettingsFailure::responseInvalid("skillsList")); };
  const auto* name = element.findString("name");
  const auto* description = element.findString("description");
  const auto* path = element.findString("path");
  const auto* scope = element.findString("scope");
  const auto* enabled = element.find("enabled");
  if (!name || name->empty() || !description || !path || !path->starts_with('/') || !scope || !enabled ||
      !enabled->ifBool()) {
    return invalid();
  }
  return AgentExtensionSkill{*name, *description, *path, parseSkillScope(*scope), *enabled->ifBool()};
}

VadedJSONValue SettingsParser::removeHiddenSkills(const VadedJSONValue& answer) {
  const auto* data = arrayMember(answer, "data");
  if (!answer.ifObject() || !data) return answer;
  VadedJSONArray entries;
  entries.reserve(data->size());
  for (const auto& entry : *data) {
    const auto* skills = entry.ifObject() ? arrayMember(entry, "skills") : nullptr;
    if (!skills) {
      entries.push_back(entry);
      continue;
    }
    VadedJSONArray shown;
    for (const auto& skill : *skills) {
      if (!isHiddenSkill(skill)) shown.push_back(skill);
    }
    VadedJSONObject copy = *entry.ifObject();
    copy.insert_or_assign("skills", std::move(shown));
    entries.emplace_back(std::move(copy));
  }
  VadedJSONObject result = *answer.ifObject();
  result.insert_or_assign("data", std::move(entries));
  return result;
}

SettingsParser::Parsed<std::vector<AgentExtensionSkill>> SettingsParser::parseSkillsListResponse(const VadedJSONValue& answer,
                                                                                 std::string_view collationLocale) {
  const auto invalid = [] { return std::unexpected(AgentExtensionSettingsFailure::responseInvalid("skillsList")); };
  const auto* data = answer.ifObject() ? arrayMember(answer, "data") : nullptr;
  if (!data) return invalid();
  std::vector<AgentExtensionSkill> skills;
  std::set<std::string, std::less<>> paths;
  for (const auto& entry : *data) {
    const auto* entrySkills = entry.ifObject() ? arrayMember(entry, "skills") : nullptr;
    if (!entrySkills) return invalid();
    for (const auto& element : *entrySkills) {
      auto skill = parseSkill(element);
      if (!skill) return std::unexpected(skill.error());
      if (!paths.insert(skill->path).second) return invalid();
      skills.push_back(std::move(*skill));
    }
  }
  const foundation::text::CaseInsensitiveCollation collation(
      collationLocale.empty() ? foundation::text::currentCollationLocale() : std::string(collationLocale));
  std::stable_sort(skills.begin(), skills.end(),
                   [&](const auto& a, const auto& b) { return collation.less(a.name, b.name); });
  return skills;
}

SettingsParser::Parsed<AgentMcpServerStatusPage> SettingsParser::parseMcpServerStatusListResponse(const VadedJSONValue& answer) {
  const auto invalid = [] {
    return std::unexpected(AgentExtensionSettingsFailure::responseInvalid("mcpServerStatusList"));
  };
  const auto* data = answer.ifObject() ? arrayMember(answer, "data") : nullptr;
  if (!data) return invalid();
  AgentMcpServerStatusPage page;
  std::set<std::string, std::less<>> names;
  for (const auto& element : *data) {
    auto server = AgentMcpServer::parse(element);
    if (!server) return std::unexpected(server.error());
    if (!names.insert(server->name).second) return invalid();
    page.servers.push_back(std::move(*server));
  }
  if (const auto* cursor = answer.find("nextCursor"); cursor && !cursor->isNull()) {
    if (!cursor->ifString()) return invalid();
    page.nextCursor = *cursor->ifString();
  }
  return page;
}

SettingsParser::Parsed<std::string> SettingsParser::parseMcpOAuthLoginResponse(const VadedJSONValue& answer) {
  const auto* url = answer.findString("authorizationUrl");
  if (!url || url->empty()) return std::unexpected(AgentExtensionSettingsFailure::responseInvalid("mcpOAuthLogin"));
  return *url;
}

std::optional<std::pair<std::string, AgentMcpStartupStatus>> SettingsParser::parseStartupStatusUpdate(
    const VadedJSONValue& params) {
  const auto* name = params.findString("name");
  const auto* status = params.findString("status");
  if (!name || name->empty() || !status) return std::nullopt;
  return std::pair{*name, parseStartupStatus(*status)};
}

std::optional<std::pair<std::string, AgentMcpOAuthCompletion>> SettingsParser::parseOAuthLoginCompletion(
    const VadedJSONValue& params) {
  const auto* name = params.findString("name");
  const auto* success = params.find("success");
  if (!name || name->empty() || !success || !success->ifBool()) return std::nullopt;
  std::optional<std::string> error;
  if (const auto* text = params.findString("error")) error = *text;
  return std::pair{*name, AgentMcpOAuthCompletion{*success->ifBool(), std::move(error)}};
}

}  // namespace wayfern
