#include "app/agent_tools/image_generation/tool/executor/image_answer_reading.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <span>
#include <strings.h>

#include "app/account/model_service_exchange/model_service_tool_exchange.hpp"
#include "app/agent_tools/image_generation/tool/executor/corvane_image_wire_records.hpp"
#include "app/agent_tools/image_generation/tool/executor/generated_image_file.hpp"
#include "app/agent_tools/image_generation/tool/executor/image_response_retention.hpp"
#include "platform/image_codec/png_decodability.hpp"
#include "foundation/text/base64.hpp"

namespace wayfern {
namespace {

std::optional<std::string> headerValue(const ImageGenerationTransportResponse& answer, std::string_view name) {
  for (const auto& [field, value] : answer.headers) {
    if (field.size() == name.size() && ::strncasecmp(field.data(), name.data(), name.size()) == 0) return value;
  }
  return std::nullopt;
}

// The image bytes of a usable answer.
std::optional<std::string> usableImage(const CorvaneImageResponse& response) {
  if (response.outputFormat != "png" || response.size.empty() || response.data.size() != 1) return std::nullopt;
  auto bytes = foundation::base64Decode(response.data.front().base64JSON);
  if (!bytes) return std::nullopt;
  if (!isDecodablePng(std::span(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()))) return std::nullopt;
  return bytes;
}

}  // namespace

ImageGenerationFailure imageRequestRejected(const CorvaneMeterProxyErrorEvidence& evidence) {
  foundation::JsonObject shown;
  addModelFacingEvidence(shown, evidence);
  return ImageGenerationFailure::rejected(std::move(shown),
                                          evidence.statusCode >= 500 || isRefusalInSuccessfulAnswer(evidence.meaning));
}

ImageAnswerReading readImageAnswer(const ImageGenerationTransportResponse& answer, const ImageAnswerPlaces& places,
                                   std::vector<foundation::Json> referenceProcessing) {
  if (answer.status < 100) return std::unexpected(ImageGenerationFailure::plain(ImageGenerationFailure::Case::responseNotHTTP));
  struct stat captured {};
  if (::stat(places.responseFile.c_str(), &captured) != 0) {
    return std::unexpected(ImageGenerationFailure::transport(errno, {}));
  }
  if (answer.status < 200 || answer.status > 299) {
    return ImageAnswerRejection{CorvaneMeterProxyErrorEvidence::init(answer.status, answer.body)};
  }
  const ImageAnswerHead head{answer.status, headerValue(answer, "Content-Type"), headerValue(answer, "X-Request-ID")};
  if (captured.st_size > kLargestParsedImageAnswerBytes) {
    return retainImageResponse(places.responseFile, head, kAnswerExceedsLocalParsingBudget, places.evidenceDirectory);
  }
  auto evidence = CorvaneMeterProxyErrorEvidence::init(answer.status, answer.body);
  if (isRefusalInSuccessfulAnswer(evidence.meaning)) return ImageAnswerRejection{std::move(evidence)};
  const auto response = CorvaneImageResponse::decode(answer.body);
  if (!response) return retainImageResponse(places.responseFile, head, kAnswerSchemaMismatch, places.evidenceDirectory);
  const auto image = usableImage(*response);
  if (!image) return retainImageResponse(places.responseFile, head, kAnswerPNGNotDecoded, places.evidenceDirectory);
  auto saved = writeGeneratedImage(places.outputDirectory,
                                   std::span(reinterpret_cast<const std::uint8_t*>(image->data()), image->size()));
  if (!saved) return std::unexpected(ImageGenerationFailure::landingFailed(saved.error().message()));
  return ImageGenerationOutcome{ImageGenerationResult{.model = std::string(kCorvaneImageModel),
                                                      .mimeType = "image/png",
                                                      .fileURL = saved->string(),
                                                      .usage = std::nullopt,
                                                      .referenceProcessing = std::move(referenceProcessing)}};
}

}  // namespace wayfern
