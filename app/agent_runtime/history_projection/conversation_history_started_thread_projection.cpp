#include "app/agent_runtime/history_projection/conversation_history_started_thread_projection.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "app/agent_runtime/history_projection/conversation_history_projection.hpp"

namespace wayfern {
namespace {

using Failure = ConversationHistoryProjectionFailure;

// The source texts whose threads belong in top-level history; any other text, or a structured
// source (a thread another thread spawned), keeps the thread out of the history lists.
constexpr std::array<std::string_view, 5> kTopLevelSources = {"cli", "vscode", "exec", "appServer", "unknown"};

}  // namespace

std::expected<ConversationHistoryStartedThreadProjection, Failure> ConversationHistoryStartedThreadProjection::init(
    const VadedJSONValue& params) {
  if (params.ifObject() == nullptr) return std::unexpected(Failure::responseObjectMissing());
  const auto* thread = params.find("thread");
  if (thread == nullptr || thread->ifObject() == nullptr) return std::unexpected(Failure::threadObjectMissing(0));

  const auto* ephemeralValue = thread->find("ephemeral");
  if (ephemeralValue == nullptr || ephemeralValue->ifBool() == nullptr) {
    return std::unexpected(Failure::ephemeralMissing(0));
  }
  const auto* source = thread->find("source");
  if (source == nullptr) return std::unexpected(Failure::sourceMissing(0));
  bool isTopLevelSource = false;
  if (const auto* sourceText = source->ifString()) {
    isTopLevelSource = std::ranges::find(kTopLevelSources, *sourceText) != kTopLevelSources.end();
  } else if (source->ifObject() == nullptr) {
    return std::unexpected(Failure::sourceInvalid(0));
  }

  auto entry = ConversationHistoryProjection::projectEntry(*thread, 0);
  if (!entry) return std::unexpected(entry.error());
  return ConversationHistoryStartedThreadProjection{std::move(*entry), isTopLevelSource && !*ephemeralValue->ifBool()};
}

}  // namespace wayfern
