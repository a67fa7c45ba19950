#pragma once
// MacOSComputerViewImageExecutor: the one place where the computer-use tools ask the vision route of
// the maker's model service about images, to describe them or to propose one visual step. Each
// operation makes exactly one request; the executor never runs an action and never writes a file. A
// visual step that proposes actions is kept as an interaction the program continues by its identifier
// with one result per proposed action.
//
// An actor: the running proposals and the interaction registry live on its strand. Operations suspend
// while they wait for the credential and the network, so steps of several scopes can be in flight.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/native_service/computer_vision_executing.hpp"
#include "app/computer_use/vision/vision_route_exchanging.hpp"
#include "app/computer_use/vision/visual_step_interaction.hpp"
#include "foundation/concurrency/actor.hpp"
#include "foundation/text/uuid.hpp"

namespace wayfern {

class MacOSComputerViewImageExecutor final : public foundation::Actor,
                                             public ComputerImageDescriptionExecuting,
                                             public ComputerViewImageComputerUseExecuting {
 public:
  // The only vision route served.
  static constexpr std::string_view kServedVisionRoute = "corvane-responses:nlm-6-luna:2026-09-23.1";
  static constexpr std::string_view kModelRequestName = "nlm-6-luna";

  struct Configuration {
    std::string modelRequestName = std::string(kModelRequestName);
    std::string describeEndpoint;     // the model service's base URL with "llm/v1/responses" appended
    std::string computerUseEndpoint;
    std::shared_ptr<VisionRouteExchanging> exchange;
  };

  MacOSComputerViewImageExecutor(const boost::asio::any_io_executor& executor, Configuration configuration);

  // "llm/v1/responses" appended to the base URL, with one "/" between them.
  static std::string responsesEndpoint(std::string_view modelServiceBaseURL);

  boost::asio::awaitable<std::expected<ComputerDescribeExecutionResult, ComputerDescribeFailure>> describe(
      std::string visionService, std::string prompt, std::vector<std::vector<std::uint8_t>> images) override;

  boost::asio::awaitable<std::expected<ComputerVisualStepProviderResult, ComputerVisualStepFailure>> runVisualStep(
      ComputerVisualStepExecutionScope scope, std::string visionService, std::string prompt,
      std::optional<std::string> interactionID, std::vector<ComputerVisualStepExecutionResult> results,
      ComputerViewImageComputerUseTarget target, std::vector<ComputerViewImageReferenceImage> referenceImages) override;

  // Drops the scope's running proposals (their answers register nothing) and its interactions.
  boost::asio::awaitable<void> releaseScope(ComputerVisualStepExecutionScope scope) override;
  // Drops every running proposal and interaction.
  boost::asio::awaitable<void> shutDown() override;

  // For tests: the open interactions and the bytes their conversations hold.
  boost::asio::awaitable<std::pair<std::size_t, std::int64_t>> interactionFootprint();

 private:
  class ActiveProposal;

  boost::asio::awaitable<std::expected<ComputerVisualStepProviderResult, ComputerVisualStepFailure>> visualStep(
      foundation::Uuid proposal, ComputerVisualStepExecutionScope scope, ComputerVisionServiceSelection selection,
      std::string goal, std::optional<std::string> interactionID, std::vector<ComputerVisualStepExecutionResult> results,
      ComputerViewImageComputerUseTarget target, std::vector<ComputerViewImageReferenceImage> referenceImages);

  Configuration configuration_;
  std::unordered_map<foundation::Uuid, ComputerVisualStepExecutionScope> activeProposals_;  // strand only
  VisualStepInteractionRegistry interactionRegistry_;                                        // strand only
};

}  // namespace wayfern
