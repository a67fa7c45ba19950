#pragma once
// ImageGenerationExecuting: carries out one image generation or edit for the "image_gen" tool, from the
// checked request and the identities of its referenced files to a saved image, a kept answer, a
// cancellation or the failure to report.
//
// `generate` never throws. Cancelling the awaiting coroutine stops the work at its next check and ends
// it as the `cancelled` outcome, saying whether the request may already have reached the service.
#include <expected>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "app/model_service_values/image_generation_failure.hpp"
#include "app/model_service_values/image_generation_outcome.hpp"
#include "app/model_service_values/image_generation_request.hpp"
#include "app/agent_tools/image_generation/image_generation_referenced_file_authorization.hpp"

namespace wayfern {

using ImageGenerationExecution = std::expected<ImageGenerationOutcome, ImageGenerationFailure>;

class ImageGenerationExecuting {
 public:
  virtual ~ImageGenerationExecuting() = default;

  // `authorizations` hold one identity per referenced path, in the request's order.
  virtual boost::asio::awaitable<ImageGenerationExecution> generate(
      ImageGenerationRequest request, std::vector<ImageGenerationReferencedFileAuthorization> authorizations) = 0;
};

}  // namespace wayfern
