#include "app/shared_values/conversation_turn_cost_snapshot.hpp"

namespace wayfern {

foundation::Json toJSON(const ConversationTurnCostPresentationSnapshot& presentation) {
  return foundation::JsonObjectWriter()
      .set("routeID", presentation.routeID)
      .set("model", presentation.model)
      .set("modelDisplayName", presentation.modelDisplayName)
      .set("pricingRevision", presentation.pricingRevision)
      .set("llmCallCount", presentation.llmCallCount)
      .set("imageCallCount", presentation.imageCallCount)
      .set("imageModels", presentation.imageModels)
      .set("inputTokens", presentation.inputTokens)
      .set("cachedInputTokens", presentation.cachedInputTokens)
      .set("cacheWriteInputTokens", presentation.cacheWriteInputTokens)
      .set("outputTokens", presentation.outputTokens)
      .set("reasoningOutputTokens", presentation.reasoningOutputTokens)
      .set("llmCostCNYMicrounits", presentation.llmCostCNYMicrounits)
      .set("imageCostCNYMicrounits", presentation.imageCostCNYMicrounits)
      .set("totalCostCNYMicrounits", presentation.totalCostCNYMicrounits)
      .set("cnyMicrounitsPerUSD", presentation.cnyMicrounitsPerUSD)
      .done();
}

foundation::Decoded<ConversationTurnCostPresentationSnapshot> fromJSON(
    const foundation::Json& json, foundation::JsonTag<ConversationTurnCostPresentationSnapshot>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(routeID, reader.required<std::string>("routeID"));
  FOUNDATION_TRY(model, reader.required<std::string>("model"));
  FOUNDATION_TRY(modelDisplayName, reader.required<std::string>("modelDisplayName"));
  FOUNDATION_TRY(pricingRevision, reader.required<std::string>("pricingRevision"));
  FOUNDATION_TRY(llmCallCount, reader.required<std::int64_t>("llmCallCount"));
  FOUNDATION_TRY(imageCallCount, reader.required<std::int64_t>("imageCallCount"));
  FOUNDATION_TRY(imageModels, reader.required<std::vector<std::string>>("imageModels"));
  FOUNDATION_TRY(inputTokens, reader.required<std::int64_t>("inputTokens"));
  FOUNDATION_TRY(cachedInputTokens, reader.required<std::int64_t>("cachedInputTokens"));
  FOUNDATION_TRY(cacheWriteInputTokens, reader.required<std::int64_t>("cacheWriteInputTokens"));
  FOUNDATION_TRY(outputTokens, reader.required<std::int64_t>("outputTokens"));
  FOUNDATION_TRY(reasoningOutputTokens, reader.required<std::int64_t>("reasoningOutputTokens"));
  FOUNDATION_TRY(llmCostCNYMicrounits, reader.required<std::int64_t>("llmCostCNYMicrounits"));
  FOUNDATION_TRY(imageCostCNYMicrounits, reader.required<std::int64_t>("imageCostCNYMicrounits"));
  FOUNDATION_TRY(totalCostCNYMicrounits, reader.required<std::int64_t>("totalCostCNYMicrounits"));
  FOUNDATION_TRY(cnyMicrounitsPerUSD, reader.required<std::int64_t>("cnyMicrounitsPerUSD"));
  return ConversationTurnCostPresentationSnapshot{
      .routeID = std::move(routeID),
      .model = std::move(model),
      .modelDisplayName = std::move(modelDisplayName),
      .pricingRevision = std::move(pricingRevision),
      .llmCallCount = llmCallCount,
      .imageCallCount = imageCallCount,
      .imageModels = std::move(imageModels),
      .inputTokens = inputTokens,
      .cachedInputTokens = cachedInputTokens,
      .cacheWriteInputTokens = cacheWriteInputTokens,
      .outputTokens = outputTokens,
      .reasoningOutputTokens = reasoningOutputTokens,
      .llmCostCNYMicrounits = llmCostCNYMicrounits,
      .imageCostCNYMicrounits = imageCostCNYMicrounits,
      .totalCostCNYMicrounits = totalCostCNYMicrounits,
      .cnyMicrounitsPerUSD = cnyMicrounitsPerUSD,
  };
}

foundation::Json toJSON(const ConversationTurnCostSnapshotCommit& commit) {
  return foundation::JsonObjectWriter().set("turnId", commit.turnID).set("presentation", commit.presentation).done();
}

foundation::Decoded<ConversationTurnCostSnapshotCommit> fromJSON(
    const foundation::Json& json, foundation::JsonTag<ConversationTurnCostSnapshotCommit>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(turnID, reader.required<AgentTurnID>("turnId"));
  FOUNDATION_TRY(presentation, reader.required<ConversationTurnCostPresentationSnapshot>("presentation"));
  return ConversationTurnCostSnapshotCommit{std::move(turnID), std::move(presentation)};
}

foundation::Json toJSON(const ConversationTurnCostSnapshot& snapshot) {
  return foundation::JsonObjectWriter()
      .set("threadId", snapshot.threadID)
      .set("turnId", snapshot.turnID)
      .set("presentation", snapshot.presentation)
      .done();
}

foundation::Decoded<ConversationTurnCostSnapshot> fromJSON(const foundation::Json& json,
                                                           foundation::JsonTag<ConversationTurnCostSnapshot>) {
  FOUNDATION_TRY(reader, foundation::JsonObjectReader::of(json));
  FOUNDATION_TRY(threadID, reader.required<ThreadID>("threadId"));
  FOUNDATION_TRY(turnID, reader.required<AgentTurnID>("turnId"));
  FOUNDATION_TRY(presentation, reader.required<ConversationTurnCostPresentationSnapshot>("presentation"));
  return ConversationTurnCostSnapshot{std::move(threadID), std::move(turnID), std::move(presentation)};
}

}  // namespace wayfern
