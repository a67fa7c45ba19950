#include "app/agent_runtime/bus/server_requests/agent_runtime_page_answer_decision.hpp"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

namespace wayfern {
namespace {

std::optional<std::string> oneOf(const std::string* word, std::span<const std::string_view> words) {
  if (word == nullptr || std::ranges::find(words, *word) == words.end()) return std::nullopt;
  return *word;
}

}  // namespace

std::optional<std::string> pageAnswerDecision(AgentRuntimeServerRequestMethod method, const VadedJSONValue& result) {
  static constexpr std::array<std::string_view, 4> kApprovalDecisions{"accept", "acceptForSession", "decline", "cancel"};
  static constexpr std::array<std::string_view, 3> kElicitationActions{"accept", "decline", "cancel"};
  switch (method) {
    case AgentRuntimeServerRequestMethod::commandExecutionApproval:
    case AgentRuntimeServerRequestMethod::fileChangeApproval:
    case AgentRuntimeServerRequestMethod::permissionsApproval:
      return oneOf(result.findString("decision"), kApprovalDecisions);
    case AgentRuntimeServerRequestMethod::mcpElicitation:
      return oneOf(result.findString("action"), kElicitationActions);
    case AgentRuntimeServerRequestMethod::toolUserInput:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace wayfern
