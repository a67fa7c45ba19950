#include "app/computer_use/vision/visual_step_interaction.hpp"

#include "app/computer_use/vision/vision_image_preparation.hpp"
#include "foundation/json/json_text.hpp"
#include "foundation/text/base64.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {
namespace {

ComputerVisualStepFailure interactionFailure(ComputerVisualStepFailure::Case kind, std::int64_t limit = 0) {
  auto failure = ComputerVisualStepFailure::of(kind);
  failure.limit = limit;
  return failure;
}

std::string_view executionStatusText(ComputerVisualStepExecutionStatus status) {
  switch (status) {
    case ComputerVisualStepExecutionStatus::succeeded: return "succeeded";
    case ComputerVisualStepExecutionStatus::failed: return "failed";
    case ComputerVisualStepExecutionStatus::outcomeUnknown: return "outcome_unknown";
  }
  return "outcome_unknown";
}

std::string executionOutput(const ComputerVisualStepExecutionResult& result) {
  foundation::JsonObject output{{"status", executionStatusText(result.status)}};
  if (result.details) output.emplace("details", *result.details);
  if (result.safetyAcknowledgement) output.emplace("safety_acknowledgement", *result.safetyAcknowledgement);
  auto text = foundation::writeJson(GatewayJSONValue(std::move(output)));
  return text ? std::move(*text) : std::string("{}");
}

bool isSameTarget(const InteractionTarget& bound, const InteractionTarget& requested) { return bound == requested; }

}  // namespace

GatewayJSONValue visualStepImageItem(std::span<const std::uint8_t> bytes, bool originalDetail) {
  return ComputerVisionPreparedImage{std::string(visionMediaType(bytes)), foundation::base64Encode(bytes), {}}
      .inputImageItem(originalDetail);
}

GatewayJSONValue initialVisualStepMessage(std::string_view goal, std::int64_t targetSourceIndex,
                                          std::span<const std::uint8_t> targetImage,
                                          const std::vector<ComputerViewImageReferenceImage>& references) {
  foundation::JsonArray content{
      foundation::JsonObject{{"type", "input_text"}, {"text", computerUseGoalText(goal, targetSourceIndex)}},
      visualStepImageItem(targetImage, true)};
  for (const auto& reference : references) {
    content.push_back(foundation::JsonObject{
        {"type", "input_text"},
        {"text", "Reference image at source index " + std::to_string(reference.sourceIndex) + ":"}});
    content.push_back(visualStepImageItem(reference.pngData, false));
  }
  return foundation::JsonObject{{"role", "user"}, {"content", std::move(content)}};
}

std::vector<GatewayJSONValue> visualStepFollowUpItems(const std::vector<ComputerVisualStepExecutionResult>& results,
                                                      std::span<const std::uint8_t> screenshot) {
  std::vector<GatewayJSONValue> items;
  items.reserve(results.size() + 1);
  for (const auto& result : results) {
    items.push_back(foundation::JsonObject{
        {"type", "function_call_output"}, {"call_id", result.callID}, {"output", executionOutput(result)}});
  }
  items.push_back(foundation::JsonObject{
      {"role", "user"}, {"content", foundation::JsonArray{visualStepImageItem(screenshot, true)}}});
  return items;
}

std::expected<VisualStepState, ComputerVisualStepFailure> continuedVisualStep(
    const Interaction& interaction, const ComputerVisionServiceSelection& selection,
    const ComputerVisualStepExecutionScope& scope, const PreparedTarget& target, std::string_view goal,
    const std::vector<ComputerVisualStepExecutionResult>& results) {
  using Case = ComputerVisualStepFailure::Case;
  if (interaction.stepCount >= kVisualStepInteractionStepLimit) {
    return std::unexpected(interactionFailure(Case::interactionStepLimitExceeded, kVisualStepInteractionStepLimit));
  }
  bool matches = interaction.selection.id == selection.id && interaction.scope == scope &&
                 isSameTarget(interaction.target, target.binding) && interaction.sourceIndex == target.sourceIndex &&
                 interaction.goal == goal && interaction.pendingCalls.size() == results.size();
  for (std::size_t index = 0; matches && index < results.size(); ++index) {
    matches = results[index].callID == interaction.pendingCalls[index].id &&
              results[index].name == interaction.pendingCalls[index].name;
  }
  if (!matches) return std::unexpected(interactionFailure(Case::interactionMismatch));
  VisualStepState state{interaction.contents, interaction.stepCount + 1, target.binding, target.sourceIndex};
  auto followUp = visualStepFollowUpItems(results, target.screenshot);
  state.contents.insert(state.contents.end(), std::make_move_iterator(followUp.begin()),
                        std::make_move_iterator(followUp.end()));
  return state;
}

std::expected<std::string, ComputerVisualStepFailure> registerInteraction(
    VisualStepInteractionRegistry& registry, const ComputerVisionServiceSelection& selection,
    const ComputerVisualStepExecutionScope& scope, std::string goal, VisualStepState state,
    const std::vector<GatewayJSONValue>& answerItems, const std::vector<GatewayAction>& actions) {
  state.contents.insert(state.contents.end(), answerItems.begin(), answerItems.end());
  const GatewayJSONValue encoded(foundation::JsonArray(state.contents.begin(), state.contents.end()));
  const auto text = foundation::writeJson(encoded, {.escapeSlash = true});
  if (!text) return std::unexpected(interactionFailure(ComputerVisualStepFailure::Case::responseInvalid));
  const auto byteCount = static_cast<std::int64_t>(text->size());
  std::string identifier = foundation::Uuid::random().lowercaseText();
  Interaction interaction{selection, scope, std::move(state.target), state.sourceIndex, std::move(goal),
                          std::move(state.contents), {}, state.stepCount};
  for (const auto& action : actions) interaction.pendingCalls.push_back({action.callID, action.name});
  auto inserted = registry.insert(identifier, scope, std::move(interaction), byteCount);
  if (!inserted) return std::unexpected(inserted.error());
  return identifier;
}

}  // namespace wayfern
