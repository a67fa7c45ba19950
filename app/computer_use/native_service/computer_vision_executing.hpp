#pragma once
// The vision service as the native service calls it: describing images, and planning one visual step on
// a target image with reference images beside it. Both name the vision route of the tool call.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/computer_use/request_model/computer_view_image_request.hpp"
#include "app/computer_use/request_model/model_service/computer_visual_step_records.hpp"

namespace wayfern {

class ComputerImageDescriptionExecuting {
 public:
  virtual ~ComputerImageDescriptionExecuting() = default;
  // The images' bytes in the request's order.
  virtual boost::asio::awaitable<std::expected<ComputerDescribeExecutionResult, ComputerDescribeFailure>> describe(
      std::string visionService, std::string prompt, std::vector<std::vector<std::uint8_t>> images) = 0;
};

class ComputerViewImageComputerUseExecuting {
 public:
  virtual ~ComputerViewImageComputerUseExecuting() = default;
  // The step's description (`summary`), proposed actions, interaction id, usage and model.
  virtual boost::asio::awaitable<std::expected<ComputerVisualStepProviderResult, ComputerVisualStepFailure>> runVisualStep(
      ComputerVisualStepExecutionScope scope, std::string visionService, std::string prompt,
      std::optional<std::string> interactionID, std::vector<ComputerVisualStepExecutionResult> results,
      ComputerViewImageComputerUseTarget target, std::vector<ComputerViewImageReferenceImage> referenceImages) = 0;
  // The scope's running steps register nothing when they answer, and its open steps are dropped.
  virtual boost::asio::awaitable<void> releaseScope(ComputerVisualStepExecutionScope scope) = 0;
  // Every running and open step, when the service shuts down.
  virtual boost::asio::awaitable<void> shutDown() = 0;
};

}  // namespace wayfern
