#include "app/conversation/commands/feedback/response_feedback_target_validation.hpp"

#include "app/agent_runtime/bus/agent_runtime_bus_commands.hpp"
#include "app/agent_runtime/bus/agent_runtime_bus_turn_lifecycle_readouts.hpp"
#include "app/conversation/commands/item/conversation_command_item.hpp"

namespace wayfern {
namespace {

using TargetFailure = ResponseFeedbackTargetFailure;
using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

std::unexpected<TargetFailure> refused(TargetFailure::Kind kind) {
  return std::unexpected(TargetFailure{kind, std::nullopt});
}

constexpr int kFeedbackListLimit = 100;

// What a listing page holds: its entries and the cursor of the next page, if a text.
struct FeedbackListPage {
  const JsonArray* data;
  std::optional<std::string> nextCursor;
};

std::optional<FeedbackListPage> readFeedbackListPage(const Json& result) {
  const Json* data = result.find("data");
  if (result.ifObject() == nullptr || data == nullptr || data->ifArray() == nullptr) return std::nullopt;
  const std::string* next = result.findString("nextCursor");
  return FeedbackListPage{data->ifArray(), next ? std::optional(*next) : std::nullopt};
}

Json feedbackListCursor(const std::optional<std::string>& cursor) { return cursor ? Json(*cursor) : Json(nullptr); }

bool isCompleted(const std::optional<std::string>& status) { return status == "completed"; }
bool isEndedStatus(const std::optional<std::string>& status) {
  return isCompleted(status) || status == "failed" || status == "interrupted";
}

// Built outside the coroutine: g++ 12 cannot keep the string literals of a braced list in a coroutine frame.
Json turnsPage(const ThreadID& threadID, const std::optional<std::string>& cursor) {
  return JsonObject{{"cursor", feedbackListCursor(cursor)},
                    {"limit", kFeedbackListLimit},
                    {"sortDirection", "desc"},
                    {"itemsView", "notLoaded"},
                    {"threadId", threadID.rawValue()}};
}

Json itemsPage(const ThreadID& threadID, const std::string& turnID, const std::optional<std::string>& cursor) {
  return JsonObject{{"turnId", turnID},
                    {"cursor", feedbackListCursor(cursor)},
                    {"limit", kFeedbackListLimit},
                    {"sortDirection", "asc"},
                    {"threadId", threadID.rawValue()}};
}

// The rated turn's status once found; the listing ends at the first entry with its id.
struct RatedTurnSearch {
  std::optional<std::string> status;
  bool found = false;
};

RatedTurnSearch findTurn(const JsonArray& turns, const std::string& turnID) {
  for (const Json& turn : turns) {
    const std::string* id = turn.findString("id");
    if (turn.ifObject() == nullptr || id == nullptr || *id != turnID) continue;
    const std::string* status = turn.findString("status");
    return {status ? std::optional(*status) : std::nullopt, true};
  }
  return {};
}

// The turn's latest agent message decides both candidates.
struct AnswerCandidates {
  std::optional<std::string> finalAnswer;
  std::optional<std::string> unphased;

  void consider(const JsonArray& entries, const std::string& turnID) {
    for (const Json& entry : entries) {
      const std::string* entryTurn = entry.findString("turnId");
      const Json* item = entry.find("item");
      if (entry.ifObject() == nullptr || entryTurn == nullptr || *entryTurn != turnID || item == nullptr ||
          item->ifObject() == nullptr) {
        continue;
      }
      const std::string* type = item->findString("type");
      const std::string* id = item->findString("id");
      if (type == nullptr || *type != "agentMessage" || id == nullptr) continue;
      const Json* phase = item->find("phase");
      const std::string* phaseText = phase ? phase->ifString() : nullptr;
      finalAnswer.reset();
      if (phaseText != nullptr && *phaseText == "final_answer") finalAnswer = *id;
      if (phase == nullptr || phase->isNull()) {
        unphased = *id;
      } else {
        unphased.reset();
      }
    }
  }

  // The final answer, else the unphased message when the turn completed; empty when there is none.
  std::string answer(bool turnCompleted) const {
    if (finalAnswer) return *finalAnswer;
    return turnCompleted && unphased ? *unphased : std::string();
  }
};

}  // namespace

boost::asio::awaitable<std::expected<void, TargetFailure>> validateResponseFeedbackTarget(ConversationCommandItem& item,
                                                                                          std::string turnID,
                                                                                          std::string itemID) {
  const auto threadID = item.threadID();
  const auto runtime = item.runtime().bus();
  const auto channel = item.deliveryChannel();
  if (!threadID || !runtime || !channel) co_return refused(TargetFailure::Kind::unavailable);
  const auto bus = busInterfaceOf<AgentRuntimeBusCommands>(runtime);

  const auto readouts = busInterfaceOf<AgentRuntimeBusTurnLifecycleReadouts>(runtime);
  const auto lifecycle = co_await readouts->turnLifecycleSnapshot(*threadID);
  if (lifecycle.activeTurnID && lifecycle.activeTurnID->rawValue() == turnID) {
    co_return refused(TargetFailure::Kind::invalidRequest);
  }
  const auto deadline = item.clock().continuousNow() + kResponseFeedbackTargetDeadline;
  // The bus reports every failed request but a cancelled wait, as "runtime_request".
  std::optional<std::string> status;
  std::optional<std::string> cursor;
  for (int pages = 1;; ++pages) {
    auto answer = co_await bus->sendCommand(AgentRuntimeMethod::threadTurnsList, turnsPage(*threadID, cursor),
                                            channel->id(), *threadID, deadline, std::nullopt);
    if (!answer) co_return std::unexpected(TargetFailure{TargetFailure::Kind::runtime, std::move(answer.error())});
    const auto page = readFeedbackListPage(*answer);
    if (!page) co_return refused(TargetFailure::Kind::unavailable);
    if (const auto search = findTurn(*page->data, turnID); search.found) {
      status = search.status;
      break;
    }
    if (!page->nextCursor || page->nextCursor == cursor || pages >= kResponseFeedbackTurnPages) {
      co_return refused(TargetFailure::Kind::invalidRequest);
    }
    cursor = page->nextCursor;
  }
  if (!isEndedStatus(status)) co_return refused(TargetFailure::Kind::invalidRequest);

  AnswerCandidates candidates;
  cursor.reset();
  for (int pages = 1;; ++pages) {
    auto answer = co_await bus->sendCommand(AgentRuntimeMethod::threadItemsList, itemsPage(*threadID, turnID, cursor),
                                            channel->id(), *threadID, deadline, std::nullopt);
    if (!answer) co_return std::unexpected(TargetFailure{TargetFailure::Kind::runtime, std::move(answer.error())});
    const auto page = readFeedbackListPage(*answer);
    if (!page) co_return refused(TargetFailure::Kind::unavailable);
    candidates.consider(*page->data, turnID);
    if (!page->nextCursor) break;
    if (page->nextCursor == cursor || pages >= kResponseFeedbackItemPages)
      co_return refused(TargetFailure::Kind::unavailable);
    cursor = page->nextCursor;
  }
  if (candidates.answer(isCompleted(status)) != itemID) co_return refused(TargetFailure::Kind::invalidRequest);
  co_return std::expected<void, TargetFailure>{};
}

}  // namespace wayfern
