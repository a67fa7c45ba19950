// The handle's operations on skills and MCP servers: the skills list for the office tools, partial
// re-reads, a skill toggle, the MCP reload, an MCP OAuth sign-in and the office tools' skill write.
#include <algorithm>
#include <chrono>

#include "app/agent_runtime/bus/agent_runtime_bus_requests.hpp"
#include "app/agent_tools/extensions/handle/agent_extension_settings_handle.hpp"
#include "foundation/concurrency/clock.hpp"

namespace wayfern {
namespace {

constexpr auto kSkillOperationTimeout = std::chrono::seconds(30);

// The "effectiveEnabled" of a "skills/config/write" answer.
std::optional<bool> effectiveEnabledOf(const VadedJSONValue& answer) {
  const auto* value = answer.ifObject() ? answer.find("effectiveEnabled") : nullptr;
  if (!value || !value->ifBool()) return std::nullopt;
  return *value->ifBool();
}

}  // namespace

boost::asio::awaitable<AgentExtensionSettingsResult<std::vector<AgentExtensionSkill>>>
AgentExtensionSettingsHandle::listSkills(bool forceReload) {
  auto target = co_await ensureDeliverySubscription();
  if (!target) co_return std::unexpected(std::move(target).error());
  auto skills = co_await readSkills(*target, forceReload, kSkillOperationTimeout);
  if (!skills) co_return std::unexpected(std::move(skills).error());
  assign(skills_, *skills);
  co_return std::move(*skills);
}

boost::asio::awaitable<void> AgentExtensionSettingsHandle::refreshSkills() {
  if (skillsLoading_) co_return;
  auto target = co_await ensureDeliverySubscription();
  if (!target) {
    assignAlways(skillsFailure_, std::optional(std::move(target).error()));
    co_return;
  }
  co_await loadSkillsSection(*target, true);
}

boost::asio::awaitable<void> AgentExtensionSettingsHandle::refreshMcpServers() {
  if (mcpListLoading_) co_return;
  auto target = co_await ensureDeliverySubscription();
  if (!target) {
    assignAlways(mcpListFailure_, std::optional(std::move(target).error()));
    co_return;
  }
  co_await loadMcpSection(*target);
}

boost::asio::awaitable<void> AgentExtensionSettingsHandle::setSkill(AgentExtensionSkill skill, bool enabled) {
  const auto listed = [&] {
    return std::ranges::find(skills_, skill.path, &AgentExtensionSkill::path) != skills_.end();
  };
  if (!listed() || pendingSkillPaths_.contains(skill.path)) {
    assignAlways(operationFailure_, std::optional(AgentExtensionSettingsFailure::selectionStale()));
    co_return;
  }
  pendingSkillPaths_.insert(skill.path);
  notify();
  assignAlways(operationFailure_, std::optional<AgentExtensionSettingsFailure>());
  auto failure = co_await toggleSkill(skill.path, enabled);
  if (failure) {
    report("setSkill(_:enabled:)", *failure);
    assignAlways(operationFailure_, std::move(failure));
  } else {
    co_await performRefresh(true);
  }
  pendingSkillPaths_.erase(skill.path);
  notify();
}

boost::asio::awaitable<std::optional<AgentExtensionSettingsFailure>> AgentExtensionSettingsHandle::toggleSkill(
    std::string path, bool enabled) {
  auto target = co_await ensureDeliverySubscription();
  if (!target) co_return std::move(target).error();
  VadedJSONValue params(VadedJSONObject{{"path", path}, {"name", nullptr}, {"enabled", enabled}});
  auto answer = co_await sendRuntimeRequest(*target, AgentRuntimeMethod::skillsConfigWrite, std::move(params),
                                            clock_->continuousNow() + kSkillOperationTimeout);
  if (!answer) co_return AgentExtensionSettingsFailure::runtime(std::move(answer).error());
  const auto effective = effectiveEnabledOf(*answer);
  if (!effective) co_return AgentExtensionSettingsFailure::responseInvalid("skillsConfigWrite");
  const auto skill = std::ranges::find(skills_, path, &AgentExtensionSkill::path);
  if (skill == skills_.end()) co_return AgentExtensionSettingsFailure::selectionStale();
  if (skill->enabled != *effective) {
    skill->enabled = *effective;
    notify();
  }
  co_return std::nullopt;
}

boost::asio::awaitable<void> AgentExtensionSettingsHandle::reloadMcp() {
  if (isReloadingMcp_) co_return;
  assign(isReloadingMcp_, true);
  assignAlways(operationFailure_, std::optional<AgentExtensionSettingsFailure>());
  auto target = co_await ensureDeliverySubscription();
  std::optional<AgentExtensionSettingsFailure> failure;
  if (!target) {
    failure = std::move(target).error();
  } else if (auto reloaded = co_await target->bus->reloadMcpServers(target->channelID,
                                                                    clock_->continuousNow() + kSkillOperationTimeout);
             !reloaded) {
    failure = AgentExtensionSettingsFailure::runtime(std::move(reloaded).error());
  }
  if (failure) {
    report("reloadMcp()", *failure);
    assignAlways(operationFailure_, std::move(failure));
  } else {
    co_await performRefresh(false);
  }
  assign(isReloadingMcp_, false);
}

boost::asio::awaitable<void> AgentExtensionSettingsHandle::authenticate(AgentMcpServer server) {
  const bool listed = std::ranges::find(mcpServers_, server.name, &AgentMcpServer::name) != mcpServers_.end();
  if (!listed || pendingOAuthServerNames_.contains(server.name)) {
    assignAlways(operationFailure_, std::optional(AgentExtensionSettingsFailure::selectionStale()));
    co_return;
  }
  pendingOAuthServerNames_.insert(server.name);
  notify();
  assignAlways(operationFailure_, std::optional<AgentExtensionSettingsFailure>());
  if (oauthCompletions_.erase(server.name) > 0) notify();
  auto failure = co_await requestOAuthLogin(server.name);
  if (failure) {
    report("authenticate(_:)", *failure);
    assignAlways(operationFailure_, std::move(failure));
  } else {
    awaitingOAuthServerNames_.insert(server.name);
  }
  pendingOAuthServerNames_.erase(server.name);
  notify();
}

boost::asio::awaitable<std::optional<AgentExtensionSettingsFailure>> AgentExtensionSettingsHandle::requestOAuthLogin(
    std::string name) {
  auto target = co_await ensureDeliverySubscription();
  if (!target) co_return std::move(target).error();
  VadedJSONValue params(VadedJSONObject{{"name", name}, {"clientRegistration", "auto"}, {"timeoutSecs", 300}});
  auto answer = co_await sendRuntimeRequest(*target, AgentRuntimeMethod::mcpServerOAuthLogin, std::move(params),
                                            clock_->continuousNow() + kSkillOperationTimeout);
  if (!answer) co_return AgentExtensionSettingsFailure::runtime(std::move(answer).error());
  auto url = AgentExtensionSettingsResponseParser::parseMcpOAuthLoginResponse(*answer);
  if (!url) co_return std::move(url).error();
  if (auto opened = authorizationOpener_->openAuthorizationURL(name, *url); !opened) {
    co_return AgentExtensionSettingsFailure::authorization(opened.error());
  }
  co_return std::nullopt;
}

boost::asio::awaitable<AgentExtensionSettingsResult<void>> AgentExtensionSettingsHandle::writeSkillConfiguration(
    std::string path, bool enabled) {
  auto target = co_await ensureDeliverySubscription();
  if (!target) co_return std::unexpected(std::move(target).error());
  VadedJSONValue params(VadedJSONObject{{"path", path}, {"name", nullptr}, {"enabled", enabled}});
  auto answer = co_await sendRuntimeRequest(*target, AgentRuntimeMethod::skillsConfigWrite, std::move(params),
                                            clock_->continuousNow() + kSkillOperationTimeout);
  if (!answer) co_return std::unexpected(AgentExtensionSettingsFailure::runtime(std::move(answer).error()));
  const auto effective = effectiveEnabledOf(*answer);
  if (!effective) co_return std::unexpected(AgentExtensionSettingsFailure::responseInvalid("skillsConfigWrite"));
  if (*effective != enabled) {
    co_return std::unexpected(AgentExtensionSettingsFailure::responseInvalid("preserveOfficeSkillChoice"));
  }
  co_return AgentExtensionSettingsResult<void>{};
}

}  // namespace wayfern
