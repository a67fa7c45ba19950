#pragma once
// ImageGenerationDynamicToolDispatcher: answers the runtime's "image_gen" calls (no namespace). It checks
// the arguments, takes the identities of the referenced files from the reference authoriser for the
// calling turn, hands the request to the executor and answers every ending as one JSON object. The model
// gets the saved image's path, never its pixels.
//
// It keeps no state: any number of calls may run at once.
#include <memory>
#include <vector>

#include "app/agent_runtime/infrastructure/dispatching/agent_runtime_dynamic_tool_dispatching.hpp"
#include "app/agent_tools/image_generation/tool/image_generation_referenced_file_authorizing.hpp"
#include "app/agent_tools/image_generation/tool/image_generation_executing.hpp"

namespace wayfern {

// {"requestSent": true, "model", "mimeType", "path", "referenceProcessing"} and "usage" when counted.
VadedJSONValue generatedImageResponse(const ImageGenerationResult& result);

class ImageGenerationDynamicToolDispatcher final : public AgentRuntimeDynamicToolDispatching {
 public:
  ImageGenerationDynamicToolDispatcher(std::shared_ptr<ImageGenerationExecuting> executor,
                                       std::shared_ptr<const ImageGenerationReferencedFileAuthorizing> referenceAuthorizer);

  // The function "image_gen" offered to the runtime: one element.
  static std::vector<VadedJSONValue> toolSpecification();

  boost::asio::awaitable<AgentRuntimeDynamicToolOutcome> handle(AgentRuntimeDynamicToolCall call) override;

 private:
  std::shared_ptr<ImageGenerationExecuting> executor_;
  std::shared_ptr<const ImageGenerationReferencedFileAuthorizing> referenceAuthorizer_;
};

}  // namespace wayfern
