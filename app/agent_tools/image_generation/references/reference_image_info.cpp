// MacOSImageGenerationImageInfo::read: the format from the first 12 bytes, the pixel size from the
// image's header, read through a read-only mapping so that no file is loaded whole. The files read
// are the preparation's own copies in a private directory: nobody shrinks them under the mapping.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <webp/decode.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "app/agent_tools/image_generation/references/image_generation_reference_preparation.hpp"
#include "platform/image_codec/image_pixel_size.hpp"
#include "foundation/files/unique_descriptor.hpp"

namespace wayfern {
namespace {

constexpr std::size_t kFormatProbeBytes = 12;

struct RecognisedFormat {
  std::string_view mimeType;
  std::string_view extensionName;
};

std::optional<RecognisedFormat> recognisedFormat(std::span<const std::uint8_t> head) {
  constexpr std::uint8_t kPngSignature[] = {137, 80, 78, 71, 13, 10, 26, 10};
  constexpr std::uint8_t kJpegStart[] = {255, 216, 255};
  if (head.size() >= sizeof kPngSignature && std::equal(std::begin(kPngSignature), std::end(kPngSignature), head.begin())) {
    return RecognisedFormat{"image/png", "png"};
  }
  if (head.size() >= sizeof kJpegStart && std::equal(std::begin(kJpegStart), std::end(kJpegStart), head.begin())) {
    return RecognisedFormat{"image/jpeg", "jpg"};
  }
  if (head.size() >= 12 && std::memcmp(head.data(), "RIFF", 4) == 0 && std::memcmp(head.data() + 8, "WEBP", 4) == 0) {
    return RecognisedFormat{"image/webp", "webp"};
  }
  return std::nullopt;
}

// The file's bytes mapped read-only for the length of one look at its header.
class ReadOnlyMapping {
 public:
  ReadOnlyMapping(int descriptor, std::size_t length) : length_(length) {
    void* mapped = ::mmap(nullptr, length, PROT_READ, MAP_PRIVATE, descriptor, 0);
    if (mapped != MAP_FAILED) data_ = static_cast<const std::uint8_t*>(mapped);
  }
  ~ReadOnlyMapping() {
    if (data_ != nullptr) ::munmap(const_cast<std::uint8_t*>(data_), length_);
  }
  ReadOnlyMapping(const ReadOnlyMapping&) = delete;
  ReadOnlyMapping& operator=(const ReadOnlyMapping&) = delete;

  std::optional<std::span<const std::uint8_t>> bytes() const {
    if (data_ == nullptr) return std::nullopt;
    return std::span<const std::uint8_t>(data_, length_);
  }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t length_;
};

std::optional<ImagePixelSize> statedPixelSize(std::span<const std::uint8_t> bytes, std::string_view mimeType) {
  if (mimeType != "image/webp") return readImagePixelSize(bytes);
  int width = 0;
  int height = 0;
  if (WebPGetInfo(bytes.data(), bytes.size(), &width, &height) == 0 || width < 1 || height < 1) return std::nullopt;
  return ImagePixelSize{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

ImageReferencePreparationFailure invalidImage(const std::string& path) {
  return ImageGenerationFailure::referencedImage(ImageGenerationFailure::Case::invalidReferencedImage, path);
}

}  // namespace

std::expected<MacOSImageGenerationImageInfo, ImageReferencePreparationFailure> MacOSImageGenerationImageInfo::read(
    const std::filesystem::path& file, const std::string& path, const std::stop_token& cancellation) {
  if (cancellation.stop_requested()) return std::unexpected(PNGRecompressionCancelled{});
  foundation::UniqueDescriptor descriptor(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!descriptor.isOpen()) return std::unexpected(PNGRecompressionFileError{errno});
  std::array<std::uint8_t, kFormatProbeBytes> head{};
  ssize_t headLength = -1;
  do {
    headLength = ::pread(descriptor.get(), head.data(), head.size(), 0);
  } while (headLength < 0 && errno == EINTR);
  if (headLength < 0) return std::unexpected(PNGRecompressionFileError{errno});
  const auto format = recognisedFormat(std::span(head.data(), static_cast<std::size_t>(headLength)));
  if (!format) return std::unexpected(invalidImage(path));
  const off_t end = ::lseek(descriptor.get(), 0, SEEK_END);
  if (end < 0) return std::unexpected(invalidImage(path));
  const ReadOnlyMapping mapping(descriptor.get(), static_cast<std::size_t>(end));
  const auto bytes = mapping.bytes();
  if (!bytes) return std::unexpected(PNGRecompressionFileError{errno});
  const auto size = statedPixelSize(*bytes, format->mimeType);
  if (!size || size->width < 1 || size->height < 1) return std::unexpected(invalidImage(path));
  return MacOSImageGenerationImageInfo{static_cast<std::int64_t>(end), size->width, size->height,
                                       std::string(format->mimeType), std::string(format->extensionName)};
}

}  // namespace wayfern
