#pragma once
// What the model service's answer to an image request comes to: a refusal (any status outside 200-299,
// or an error the service reports inside a 2xx answer), a complete answer kept as evidence because it
// holds no usable image, or the image saved. CPU-bound and blocking (the answer is parsed, its image
// decoded and saved): run it off strands and the main thread.
#include <filesystem>
#include <variant>
#include <vector>

#include "app/account/model_service/corvane_meter_proxy_error_evidence.hpp"
#include "app/agent_tools/image_generation/tool/image_generation_executing.hpp"
#include "app/agent_tools/image_generation/transport/macos_image_generation_transport.hpp"

namespace wayfern {

// The largest captured answer parsed here; a larger one is kept as evidence unread.
inline constexpr std::int64_t kLargestParsedImageAnswerBytes = 16'777'216;

struct ImageAnswerRejection {
  CorvaneMeterProxyErrorEvidence evidence;
};

// The refusal as the model is told of it: the members the account shows of its evidence, and the result
// unknown where the image may have been made all the same (a failure of the service, or a refusal
// inside a successful answer).
ImageGenerationFailure imageRequestRejected(const CorvaneMeterProxyErrorEvidence& evidence);

// A refusal, whose credential report is the caller's, or the request's ending.
using ImageAnswerReading = std::variant<ImageGenerationExecution, ImageAnswerRejection>;

struct ImageAnswerPlaces {
  std::filesystem::path responseFile;       // the captured answer
  std::filesystem::path outputDirectory;    // where a usable image is saved
  std::filesystem::path evidenceDirectory;  // where an unusable complete answer is kept
};

// A usable answer says "output_format" "png", a non-empty "size" and exactly one "data" item whose
// "b64_json" is strict base64 of a PNG that decodes whole. The generated result lists
// `referenceProcessing` as given.
ImageAnswerReading readImageAnswer(const ImageGenerationTransportResponse& answer, const ImageAnswerPlaces& places,
                                   std::vector<foundation::Json> referenceProcessing);

}  // namespace wayfern
