#include "app/agent_tools/image_generation/tool/image_generation_dynamic_tool_dispatcher.hpp"

#include "app/agent_tools/dynamic_tools/agent_tool_descriptions.hpp"
#include "app/agent_tools/tool_answers/dynamic_tool_json_response.hpp"

namespace wayfern {
namespace {

ImageGenerationFailure referenceFailure(const ImageGenerationReferenceAuthorizationFailure& failure) {
  using Refusal = ImageGenerationReferenceAuthorizationFailure::Case;
  using Case = ImageGenerationFailure::Case;
  switch (failure.kind) {
    case Refusal::invalidPath:
      return ImageGenerationFailure::referencedImage(Case::referencedImageInvalidPath, failure.path);
    case Refusal::unavailable:
      return ImageGenerationFailure::referencedImage(Case::referencedImageUnavailable, failure.path);
    case Refusal::identityChanged:
      break;
  }
  return ImageGenerationFailure::referencedImage(Case::referencedImageIdentityChanged, failure.path);
}

VadedJSONValue usageObject(const ImageGenerationUsage& usage) {
  return VadedJSONObject{{"inputTokens", usage.inputTokens},
                         {"imageInputTokens", usage.imageInputTokens},
                         {"cachedInputTokens", usage.cachedInputTokens},
                         {"cacheWriteInputTokens", usage.cacheWriteInputTokens},
                         {"outputTokens", usage.outputTokens},
                         {"reasoningOutputTokens", usage.reasoningOutputTokens},
                         {"totalTokens", usage.totalTokens}};
}

}  // namespace

VadedJSONValue generatedImageResponse(const ImageGenerationResult& result) {
  VadedJSONObject object{{"requestSent", true},
                         {"model", result.model},
                         {"mimeType", result.mimeType},
                         {"path", result.fileURL},
                         {"referenceProcessing", VadedJSONArray(result.referenceProcessing.begin(),
                                                                result.referenceProcessing.end())}};
  if (result.usage) object["usage"] = usageObject(*result.usage);
  return object;
}

ImageGenerationDynamicToolDispatcher::ImageGenerationDynamicToolDispatcher(
    std::shared_ptr<ImageGenerationExecuting> executor,
    std::shared_ptr<const ImageGenerationReferencedFileAuthorizing> referenceAuthorizer)
    : executor_(std::move(executor)), referenceAuthorizer_(std::move(referenceAuthorizer)) {}

std::vector<VadedJSONValue> ImageGenerationDynamicToolDispatcher::toolSpecification() {
  return {imageGenerationToolDescription()};
}

boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> ImageGenerationDynamicToolDispatcher::handle(
    AgentRuntimeDynamicToolCall call) {
  if (call.toolNamespace || call.tool != kImageGenerationTool) {
    co_return std::unexpected(AgentRuntimeDynamicToolDispatchFailure::unavailable);
  }
  auto request = ImageGenerationRequest::decodeToolArguments(call.arguments);
  if (!request) co_return dynamicToolJSONOutcome(request.error().modelFacingResponse(), false);
  auto authorizations = referenceAuthorizer_->referencedFileAuthorizations(call.identity.threadID, call.identity.turnID,
                                                                           request->referencedImagePaths);
  if (!authorizations) co_return dynamicToolJSONOutcome(referenceFailure(authorizations.error()).modelFacingResponse(), false);
  auto generating = executor_->generate(std::move(*request), std::move(*authorizations));
  const auto result = co_await std::move(generating);
  if (!result) co_return dynamicToolJSONOutcome(result.error().modelFacingResponse(), false);
  if (const auto* generated = std::get_if<ImageGenerationResult>(&result->value)) {
    co_return dynamicToolJSONOutcome(generatedImageResponse(*generated), true);
  }
  co_return dynamicToolJSONOutcome(*result->modelResult(), true);
}

}  // namespace wayfern
