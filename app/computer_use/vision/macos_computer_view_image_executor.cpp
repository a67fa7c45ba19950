#include "app/computer_use/vision/macos_computer_view_image_executor.hpp"

#include <boost/asio/this_coro.hpp>

#include "app/computer_use/vision/vision_image_preparation.hpp"
#include "app/computer_use/vision_codec/computer_vision_codec.hpp"
#include "foundation/text/base64.hpp"

namespace wayfern {
namespace {

using StepCase = ComputerVisualStepFailure::Case;
using DescribeCase = ComputerDescribeFailure::Case;

ComputerDescribeFailure executorDescribeFailure(DescribeCase kind) { return ComputerDescribeFailure::of(kind); }
ComputerVisualStepFailure executorStepFailure(StepCase kind) { return ComputerVisualStepFailure::of(kind); }

// Both operations' failure enumerations carry the exchange's cases under the same names; `valueField`
// is where each keeps the limit or the transport code.
template <typename Failure>
Failure operationFailure(VisionRouteExchangeFailure failure, std::int64_t Failure::*valueField) {
  using Case = VisionRouteExchangeFailure::Case;
  using OperationCase = typename Failure::Case;
  OperationCase kind = OperationCase::responseInvalid;
  switch (failure.kind) {
    case Case::responseInvalid: kind = OperationCase::responseInvalid; break;
    case Case::requestTooLarge: kind = OperationCase::requestTooLarge; break;
    case Case::responseTooLarge: kind = OperationCase::responseTooLarge; break;
    case Case::transport: kind = OperationCase::transport; break;
    case Case::responseNotHTTP: kind = OperationCase::responseNotHTTP; break;
    case Case::rejected: kind = OperationCase::rejected; break;
    case Case::credentialUnavailable: kind = OperationCase::credentialUnavailable; break;
  }
  Failure converted = Failure::of(kind);
  converted.*valueField = failure.value;
  converted.rejection = std::move(failure.rejection);
  return converted;
}

std::optional<ComputerVisionPreparedImage> preparedDescribeImage(const std::vector<std::uint8_t>& original) {
  auto sent = limitedImageData(original);
  if (!sent) return std::nullopt;
  auto context = coordinateContext(original, *sent);
  if (!context) return std::nullopt;
  return ComputerVisionPreparedImage{std::string(visionMediaType(*sent)), foundation::base64Encode(*sent),
                                     std::move(*context)};
}

std::optional<PreparedTarget> preparedImageTarget(const ComputerViewImageComputerUseTarget::Image& image) {
  auto limited = limitedImageData(image.pngData);
  if (!limited) return std::nullopt;
  const auto content = imagePixelSize(*limited);
  if (!content) return std::nullopt;
  auto padded = blockPaddedImageData(*limited);
  if (!padded) return std::nullopt;
  return PreparedTarget{image.sourceIndex,
                        std::move(*padded),
                        roundedUpToVisionBlock(content->width),
                        roundedUpToVisionBlock(content->height),
                        InteractionTarget{image.imagePath},
                        PreparedTargetMapping{PreparedTargetMapping::Image{image.sourceIndex, image.imagePath,
                                                                           image.width, image.height, content->width,
                                                                           content->height}}};
}

std::expected<PreparedTarget, ComputerVisualStepFailure> preparedTarget(const ComputerViewImageComputerUseTarget& target) {
  if (const auto* image = std::get_if<ComputerViewImageComputerUseTarget::Image>(&target.target)) {
    auto prepared = preparedImageTarget(*image);
    if (!prepared) return std::unexpected(executorStepFailure(StepCase::responseInvalid));
    return std::move(*prepared);
  }
  const auto& windows = std::get<ComputerViewImageComputerUseTarget::Windows>(target.target);
  auto atlas = MacOSComputerVisionAtlas::init(windows.windows);
  if (!atlas) return std::unexpected(atlas.error());
  std::vector<std::uint8_t> screenshot = atlas->pngData;
  const auto width = atlas->imageWidth, height = atlas->imageHeight;
  return PreparedTarget{windows.sourceIndex, std::move(screenshot), width, height,
                        InteractionTarget{windows.windows.front().windowID}, PreparedTargetMapping{std::move(*atlas)}};
}

// Typing and keys go to the window of the latest pointer action before them, at first the target.
std::expected<std::vector<ComputerViewImageAction>, ComputerVisualStepFailure> mappedActions(
    const std::vector<ComputerVisionFunctionCall>& calls, const PreparedTarget& target) {
  std::vector<ComputerViewImageAction> actions;
  if (const auto* image = std::get_if<PreparedTargetMapping::Image>(&target.mapping.mapping)) {
    for (const auto& call : calls) {
      auto action = unboundImageAction(call, image->sourceIndex, image->imagePath, image->width, image->height,
                                       image->contentWidth, image->contentHeight);
      if (!action) return std::unexpected(action.error());
      actions.push_back({std::move(*action)});
    }
    return actions;
  }
  const auto& atlas = std::get<MacOSComputerVisionAtlas>(target.mapping.mapping);
  std::uint32_t keyboardWindowID = atlas.mappings.front().windowID;
  for (const auto& call : calls) {
    auto action = windowAction(call, atlas, keyboardWindowID);
    if (!action) return std::unexpected(action.error());
    keyboardWindowID = action->windowID;
    actions.push_back({ComputerViewImageAction::Window{target.sourceIndex, std::move(*action)}});
  }
  return actions;
}

}  // namespace

// Keeps a running step's proposal in the executor's map until the step ends, whichever way.
class MacOSComputerViewImageExecutor::ActiveProposal {
 public:
  ActiveProposal(MacOSComputerViewImageExecutor& executor, ComputerVisualStepExecutionScope scope)
      : executor_(executor), identifier_(foundation::Uuid::random()) {
    executor_.activeProposals_.emplace(identifier_, std::move(scope));
  }
  ~ActiveProposal() { executor_.activeProposals_.erase(identifier_); }
  ActiveProposal(const ActiveProposal&) = delete;
  ActiveProposal& operator=(const ActiveProposal&) = delete;
  const foundation::Uuid& identifier() const { return identifier_; }

 private:
  MacOSComputerViewImageExecutor& executor_;
  foundation::Uuid identifier_;
};

MacOSComputerViewImageExecutor::MacOSComputerViewImageExecutor(const boost::asio::any_io_executor& executor,
                                                               Configuration configuration)
    : Actor(executor),
      configuration_(std::move(configuration)),
      interactionRegistry_(kVisualStepInteractionEntryLimit, kVisualStepInteractionByteLimit) {}

std::string MacOSComputerViewImageExecutor::responsesEndpoint(std::string_view modelServiceBaseURL) {
  std::string endpoint(modelServiceBaseURL);
  if (endpoint.empty() || endpoint.back() != '/') endpoint.push_back('/');
  return endpoint + "llm/v1/responses";
}

boost::asio::awaitable<std::expected<ComputerDescribeExecutionResult, ComputerDescribeFailure>>
MacOSComputerViewImageExecutor::describe(std::string visionService, std::string prompt,
                                         std::vector<std::vector<std::uint8_t>> images) {
  return onStrand([this, visionService = std::move(visionService), prompt = std::move(prompt),
                   images = std::move(images)]()
                      -> boost::asio::awaitable<std::expected<ComputerDescribeExecutionResult, ComputerDescribeFailure>> {
    if (visionService != kServedVisionRoute || images.empty()) {
      co_return std::unexpected(executorDescribeFailure(DescribeCase::visionServiceUnavailable));
    }
    std::vector<ComputerVisionPreparedImage> prepared;
    for (const auto& image : images) {
      auto one = preparedDescribeImage(image);
      if (!one) co_return std::unexpected(executorDescribeFailure(DescribeCase::imagePreparationFailed));
      prepared.push_back(std::move(*one));
    }
    const auto body = ComputerVisionCodec::describeRequestBody(
        ComputerVisionPreparedImage::modelInputItems(prompt, prepared), 1, 1, true, configuration_.modelRequestName);
    auto answer = co_await configuration_.exchange->post(configuration_.describeEndpoint, body);
    if (!answer) co_return std::unexpected(operationFailure(std::move(answer.error()), &ComputerDescribeFailure::value));
    auto parsed = ComputerVisionCodec::parseResponse(std::string_view(*answer));
    if (!parsed || !parsed->calls.empty()) co_return std::unexpected(executorDescribeFailure(DescribeCase::responseInvalid));
    co_return ComputerDescribeExecutionResult{std::move(parsed->text), parsed->usage, configuration_.modelRequestName};
  });
}

boost::asio::awaitable<std::expected<ComputerVisualStepProviderResult, ComputerVisualStepFailure>>
MacOSComputerViewImageExecutor::runVisualStep(ComputerVisualStepExecutionScope scope, std::string visionService,
                                              std::string prompt, std::optional<std::string> interactionID,
                                              std::vector<ComputerVisualStepExecutionResult> results,
                                              ComputerViewImageComputerUseTarget target,
                                              std::vector<ComputerViewImageReferenceImage> referenceImages) {
  return onStrand([this, scope = std::move(scope), visionService = std::move(visionService), prompt = std::move(prompt),
                   interactionID = std::move(interactionID), results = std::move(results), target = std::move(target),
                   referenceImages = std::move(referenceImages)]() mutable
                      -> boost::asio::awaitable<std::expected<ComputerVisualStepProviderResult, ComputerVisualStepFailure>> {
    if (visionService != kServedVisionRoute) co_return std::unexpected(executorStepFailure(StepCase::visionServiceUnavailable));
    const ActiveProposal proposal(*this, scope);
    // Named first: g++ 12 can destroy a braced temporary of a co_await expression twice.
    ComputerVisionServiceSelection selection{std::move(visionService)};
    auto outcome = co_await visualStep(proposal.identifier(), std::move(scope), std::move(selection), std::move(prompt),
                                       std::move(interactionID), std::move(results), std::move(target),
                                       std::move(referenceImages));
    co_return outcome;
  });
}

boost::asio::awaitable<std::expected<ComputerVisualStepProviderResult, ComputerVisualStepFailure>>
MacOSComputerViewImageExecutor::visualStep(foundation::Uuid proposal, ComputerVisualStepExecutionScope scope,
                                           ComputerVisionServiceSelection selection, std::string goal,
                                           std::optional<std::string> interactionID,
                                           std::vector<ComputerVisualStepExecutionResult> results,
                                           ComputerViewImageComputerUseTarget target,
                                           std::vector<ComputerViewImageReferenceImage> referenceImages) {
  requireOwnStrand();
  auto prepared = preparedTarget(target);
  if (!prepared) co_return std::unexpected(prepared.error());
  for (auto& reference : referenceImages) {
    auto limited = limitedImageData(reference.pngData);
    if (!limited) co_return std::unexpected(executorStepFailure(StepCase::responseInvalid));
    reference.pngData = std::move(*limited);
  }
  VisualStepState state;
  if (!interactionID) {
    state = VisualStepState{{initialVisualStepMessage(goal, prepared->sourceIndex, prepared->screenshot, referenceImages)},
                            1, prepared->binding, prepared->sourceIndex};
  } else {
    auto interaction = interactionRegistry_.take(*interactionID, scope);
    if (!interaction) co_return std::unexpected(executorStepFailure(StepCase::interactionUnavailable));
    auto continued = continuedVisualStep(*interaction, selection, scope, *prepared, goal, results);
    if (!continued) co_return std::unexpected(continued.error());
    state = std::move(*continued);
  }
  const auto body = ComputerVisionCodec::describeRequestBody(
      GatewayJSONValue(foundation::JsonArray(state.contents.begin(), state.contents.end())),
      static_cast<std::uint32_t>(prepared->imageWidth), static_cast<std::uint32_t>(prepared->imageHeight), false,
      configuration_.modelRequestName);
  auto answer = co_await configuration_.exchange->post(configuration_.computerUseEndpoint, body);
  if (!answer) co_return std::unexpected(operationFailure(std::move(answer.error()), &ComputerVisualStepFailure::limit));
  const auto cancellation = co_await boost::asio::this_coro::cancellation_state;
  const bool cancelled =
      !activeProposals_.contains(proposal) || cancellation.cancelled() != boost::asio::cancellation_type::none;
  auto parsed = ComputerVisionCodec::parseResponse(std::string_view(*answer));
  if (!parsed) co_return std::unexpected(executorStepFailure(StepCase::responseInvalid));
  auto actions = mappedActions(parsed->calls, *prepared);
  if (!actions) co_return std::unexpected(actions.error());
  ComputerVisualStepProviderResult result{std::nullopt, std::move(parsed->text), std::move(*actions), parsed->usage,
                                          configuration_.modelRequestName};
  if (!parsed->calls.empty() && !cancelled) {
    std::vector<GatewayJSONValue> items(parsed->items.begin(), parsed->items.end());
    auto registered = registerInteraction(interactionRegistry_, selection, scope, std::move(goal), std::move(state),
                                          items, parsed->calls);
    if (!registered) co_return std::unexpected(registered.error());
    result.interactionID = std::move(*registered);
  }
  co_return result;
}

boost::asio::awaitable<void> MacOSComputerViewImageExecutor::releaseScope(ComputerVisualStepExecutionScope scope) {
  return onStrand([this, scope = std::move(scope)]() -> boost::asio::awaitable<void> {
    std::erase_if(activeProposals_, [&](const auto& entry) { return entry.second == scope; });
    interactionRegistry_.release(scope);
    co_return;
  });
}

boost::asio::awaitable<void> MacOSComputerViewImageExecutor::shutDown() {
  return onStrand([this]() -> boost::asio::awaitable<void> {
    activeProposals_.clear();
    interactionRegistry_.removeAll();
    co_return;
  });
}

boost::asio::awaitable<std::pair<std::size_t, std::int64_t>> MacOSComputerViewImageExecutor::interactionFootprint() {
  return onStrand([this]() -> boost::asio::awaitable<std::pair<std::size_t, std::int64_t>> {
    co_return std::pair{interactionRegistry_.entryCount(), interactionRegistry_.retainedByteCount()};
  });
}

}  // namespace wayfern
