#pragma once
// Reference preparation: turns each authorised reference file into a private, verified copy ready
// for upload. A copy is made only while the file provably stays the one authorised (device, file
// number, size, and no change of size, modification or status-change time during the copy); PNG,
// JPEG and WebP are recognised by their first bytes; a PNG larger than 8,388,608 bytes is shrunk
// losslessly when that makes it smaller; every upload is bounded. Blocking file work: run it off
// strands and the main thread. Cancellation is checked between steps and before every chunk.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "foundation/json/json.hpp"
#include "app/agent_tools/image_generation/image_generation_referenced_file_authorization.hpp"
#include "app/agent_tools/image_generation/png_stream/png_recompression_failure.hpp"

namespace wayfern {

inline constexpr std::int64_t kReferenceUnchangedUploadBytes = 8'388'608;  // inclusive
inline constexpr std::size_t kReferenceCopyChunkBytes = 262'144;

// An image generation failure naming the reference, a file-system error number (the executor reports
// it as `preparationFailed`), or the cancellation.
using ImageReferencePreparationFailure = PNGRecompressionFailure;

struct MacOSImageGenerationImageInfo {
  std::int64_t byteCount = 0;
  std::int64_t width = 0;   // pixels, at least 1
  std::int64_t height = 0;  // pixels, at least 1
  std::string mimeType;       // "image/png", "image/jpeg" or "image/webp"
  std::string extensionName;  // "png", "jpg" or "webp"

  // The format, pixel size and size of `file`; `invalidReferencedImage` with `path` when it is
  // neither PNG, JPEG nor WebP or states no pixel size of at least 1 by 1.
  static std::expected<MacOSImageGenerationImageInfo, ImageReferencePreparationFailure> read(
      const std::filesystem::path& file, const std::string& path, const std::stop_token& cancellation);

  friend bool operator==(const MacOSImageGenerationImageInfo&, const MacOSImageGenerationImageInfo&) = default;
};

struct MacOSImageGenerationPreparedReference {
  ImageGenerationReferencedFileAuthorization reference;
  std::filesystem::path file;  // to upload: the verified copy, or its losslessly shrunk PNG
  MacOSImageGenerationImageInfo originalInfo;  // the verified copy as it was made
  MacOSImageGenerationImageInfo info;          // the file to upload
  bool compressed = false;                     // `file` is the shrunk PNG
};

// Called after each chunk is written, with the bytes copied so far.
using ReferenceCopyProgress = std::function<void(std::int64_t copiedBytes)>;

// The verified copy "source-<index>" of the authorised file in `directory`, created exclusively.
// `referencedImageUnavailable` when the file cannot be opened without following a final link,
// `referencedImageIdentityChanged` when it is not, or stops being, the authorised file.
std::expected<std::filesystem::path, ImageReferencePreparationFailure> copyReferenceSource(
    const ImageGenerationReferencedFileAuthorization& authorization, std::size_t index,
    const std::filesystem::path& directory, const std::stop_token& cancellation,
    const ReferenceCopyProgress& afterEachChunk = {});

// The prepared references in the order of the authorisations, their files in `directory` (the
// request's private temporary directory), or the first failure.
std::expected<std::vector<MacOSImageGenerationPreparedReference>, ImageReferencePreparationFailure> prepareReferences(
    const std::vector<ImageGenerationReferencedFileAuthorization>& authorizations,
    const std::filesystem::path& directory, const std::stop_token& cancellation);

// The object reported to the model in "referenceProcessing" for one prepared reference.
foundation::Json referenceProcessingEntry(const MacOSImageGenerationPreparedReference& prepared);

}  // namespace wayfern
