#pragma once
// What a completed turn cost, as the conversation page shows it, and the stored record binding that
// figure to one thread and turn. Amounts are micro-units (millionths) of the Chinese yuan.
#include <cstdint>
#include <string>
#include <vector>

#include "app/agent_ids/thread_id.hpp"
#include "foundation/json/json_record.hpp"

namespace wayfern {

// A record: the figures of one completed turn's cost, as the page shows them.
// Stored with the field names as keys, every key always written and required when read.
struct ConversationTurnCostPresentationSnapshot {
  std::string routeID;
  std::string model;
  std::string modelDisplayName;
  std::string pricingRevision;
  std::int64_t llmCallCount = 0;
  std::int64_t imageCallCount = 0;
  std::vector<std::string> imageModels;
  std::int64_t inputTokens = 0;            // includes the cached and cache-write tokens
  std::int64_t cachedInputTokens = 0;
  std::int64_t cacheWriteInputTokens = 0;
  std::int64_t outputTokens = 0;           // includes the reasoning tokens
  std::int64_t reasoningOutputTokens = 0;
  std::int64_t llmCostCNYMicrounits = 0;
  std::int64_t imageCostCNYMicrounits = 0;
  std::int64_t totalCostCNYMicrounits = 0;
  std::int64_t cnyMicrounitsPerUSD = 0;
  friend bool operator==(const ConversationTurnCostPresentationSnapshot&,
                         const ConversationTurnCostPresentationSnapshot&) = default;
};
FOUNDATION_JSON_RECORD(ConversationTurnCostPresentationSnapshot, routeID, model, modelDisplayName, pricingRevision,
                       llmCallCount, imageCallCount, imageModels, inputTokens, cachedInputTokens,
                       cacheWriteInputTokens, outputTokens, reasoningOutputTokens, llmCostCNYMicrounits,
                       imageCostCNYMicrounits, totalCostCNYMicrounits, cnyMicrounitsPerUSD)

// The page's request to store the cost of one turn of its own thread: {"turnId", "presentation"}.
struct ConversationTurnCostSnapshotCommit {
  AgentTurnID turnID;
  ConversationTurnCostPresentationSnapshot presentation;
  friend bool operator==(const ConversationTurnCostSnapshotCommit&, const ConversationTurnCostSnapshotCommit&) = default;
};
FOUNDATION_JSON_RECORD_KEYED(ConversationTurnCostSnapshotCommit, (turnID, "turnId"), (presentation, "presentation"))

// A stored figure: {"threadId", "turnId", "presentation"} (lower-case "d", unlike "routeID").
struct ConversationTurnCostSnapshot {
  ThreadID threadID;
  AgentTurnID turnID;
  ConversationTurnCostPresentationSnapshot presentation;
  friend bool operator==(const ConversationTurnCostSnapshot&, const ConversationTurnCostSnapshot&) = default;
};
FOUNDATION_JSON_RECORD_KEYED(ConversationTurnCostSnapshot, (threadID, "threadId"), (turnID, "turnId"),
                             (presentation, "presentation"))

// Decoding checks presence and types only; ConversationTurnCostSnapshotPolicy applies the limits.

}  // namespace wayfern
