// prepareReferences and the model's account of each prepared reference.
#include "app/agent_tools/image_generation/png_stream/recompress_png.hpp"
#include "app/agent_tools/image_generation/references/image_generation_reference_preparation.hpp"
#include "app/agent_tools/image_generation/references/reference_upload_size.hpp"

namespace wayfern {
namespace {

std::expected<MacOSImageGenerationPreparedReference, ImageReferencePreparationFailure> prepareReference(
    const ImageGenerationReferencedFileAuthorization& authorization, std::size_t index,
    const std::filesystem::path& directory, const std::stop_token& cancellation) {
  if (cancellation.stop_requested()) return std::unexpected(PNGRecompressionCancelled{});
  auto copy = copyReferenceSource(authorization, index, directory, cancellation);
  if (!copy) return std::unexpected(copy.error());
  auto originalInfo = MacOSImageGenerationImageInfo::read(*copy, authorization.path, cancellation);
  if (!originalInfo) return std::unexpected(originalInfo.error());
  std::filesystem::path upload = *copy;
  bool compressed = false;
  if (authorization.byteCount > kReferenceUnchangedUploadBytes) {
    const auto shrunk = directory / ("compressed-" + std::to_string(index));
    auto smaller = recompressPNG(*copy, shrunk, authorization.path, cancellation);
    if (!smaller) return std::unexpected(smaller.error());
    if (*smaller) {
      upload = shrunk;
      compressed = true;
    }
  }
  if (cancellation.stop_requested()) return std::unexpected(PNGRecompressionCancelled{});
  auto info = compressed ? MacOSImageGenerationImageInfo::read(upload, authorization.path, cancellation) : originalInfo;
  if (!info) return std::unexpected(info.error());
  if (auto bounded = checkUploadSize(info->byteCount, authorization.path); !bounded) {
    return std::unexpected(bounded.error());
  }
  return MacOSImageGenerationPreparedReference{authorization, std::move(upload), std::move(*originalInfo),
                                               std::move(*info), compressed};
}

}  // namespace

std::expected<std::vector<MacOSImageGenerationPreparedReference>, ImageReferencePreparationFailure> prepareReferences(
    const std::vector<ImageGenerationReferencedFileAuthorization>& authorizations,
    const std::filesystem::path& directory, const std::stop_token& cancellation) {
  std::vector<MacOSImageGenerationPreparedReference> prepared;
  prepared.reserve(authorizations.size());
  for (std::size_t index = 0; index < authorizations.size(); ++index) {
    auto reference = prepareReference(authorizations[index], index, directory, cancellation);
    if (!reference) return std::unexpected(reference.error());
    prepared.push_back(std::move(*reference));
  }
  return prepared;
}

foundation::Json referenceProcessingEntry(const MacOSImageGenerationPreparedReference& prepared) {
  return foundation::JsonObject{
      {"path", foundation::Json(prepared.reference.path)},
      {"originalBytes", foundation::Json(prepared.reference.byteCount)},
      {"originalWidth", foundation::Json(prepared.originalInfo.width)},
      {"originalHeight", foundation::Json(prepared.originalInfo.height)},
      {"uploadedBytes", foundation::Json(prepared.info.byteCount)},
      {"uploadedWidth", foundation::Json(prepared.info.width)},
      {"uploadedHeight", foundation::Json(prepared.info.height)},
      {"uploadedMimeType", foundation::Json(prepared.info.mimeType)},
      {"compressed", foundation::Json(prepared.compressed)},
      {"qualityPreserved", foundation::Json(true)},
      {"processing", foundation::Json(prepared.compressed ? "losslessOptimized" : "originalUnchanged")},
  };
}

}  // namespace wayfern
