#include "platform/image_codec/image_file_decoding.hpp"

#include <algorithm>

#include "platform/image_codec/captured_image_decoding.hpp"
#include "platform/image_codec/gif_decoding.hpp"
#include "platform/image_codec/image_file_decoders.hpp"
#include "platform/image_codec/jpeg_orientation.hpp"
#include "platform/image_codec/png_metadata.hpp"

namespace wayfern {
namespace {

using image_codec::DecodedFile;

DecodedFile decodePngOrJpegFile(ImageFileFormat format, std::span<const std::uint8_t> bytes,
                                const ImageDecodingBound& bound) {
  const auto size = readImagePixelSize(bytes);
  if (!size) return std::unexpected(ImageDecodingFailure::undecodable);
  auto image = decodeCapturedImageWithin(bytes, bound);
  if (!image) return std::unexpected(image.error());
  if (format == ImageFileFormat::jpeg) {
    return image_codec::displayedImageFile(format, *size, 1, jpegOrientation(bytes), std::move(*image));
  }
  const auto metadata = readPngMetadata(bytes);
  return image_codec::displayedImageFile(format, *size, metadata.frameCount, metadata.orientation, std::move(*image));
}

DecodedFile decodeGifFile(std::span<const std::uint8_t> bytes, const ImageDecodingBound& bound) {
  auto gif = decodeGifWithin(bytes, bound.maximumPixels);
  if (!gif) return std::unexpected(gif.error());
  return image_codec::displayedImageFile(ImageFileFormat::gif, gif->screen, gif->frameCount, 1, std::move(gif->firstFrame));
}

}  // namespace

namespace image_codec {

DecodedImageFile displayedImageFile(ImageFileFormat format, ImagePixelSize size, std::int64_t frameCount,
                                    int orientation, CapturedImage storedImage) {
  const bool turned = orientation >= 5 && orientation <= 8;
  return DecodedImageFile{format, size, turned ? ImagePixelSize{size.height, size.width} : size, frameCount,
                          orientedAsDisplayed(std::move(storedImage), orientation)};
}

bool exceedsBound(std::uint64_t width, std::uint64_t height, const ImageDecodingBound& bound) {
  return width * height > bound.maximumPixels;
}

void unpremultiplyAlpha(CapturedImage& image) {
  for (std::uint32_t y = 0; y < image.height; ++y) {
    std::uint8_t* pixel = image.bytes.data() + y * image.bytesPerRow;
    for (std::uint32_t x = 0; x < image.width; ++x, pixel += 4) {
      const unsigned int alpha = pixel[3];
      if (alpha == 0 || alpha == 255) continue;
      for (int channel = 0; channel < 3; ++channel) {
        pixel[channel] = static_cast<std::uint8_t>(std::min(255u, (pixel[channel] * 255u + alpha / 2) / alpha));
      }
    }
  }
}

}  // namespace image_codec

std::expected<DecodedImageFile, ImageDecodingFailure> decodeImageFileWithin(std::span<const std::uint8_t> bytes,
                                                                            ImageDecodingBound bound) {
  const auto format = sniffImageFileFormat(bytes);
  if (!format) return std::unexpected(ImageDecodingFailure::unrecognised);
  switch (*format) {
    case ImageFileFormat::png:
    case ImageFileFormat::jpeg: return decodePngOrJpegFile(*format, bytes, bound);
    case ImageFileFormat::gif: return decodeGifFile(bytes, bound);
    case ImageFileFormat::webp: return image_codec::decodeWebpFile(bytes, bound);
    case ImageFileFormat::tiff: return image_codec::decodeTiffFile(bytes, bound);
    case ImageFileFormat::bmp: return image_codec::decodeBmpFile(bytes, bound);
    case ImageFileFormat::heif: return image_codec::decodeHeifFile(bytes, bound);
  }
  return std::unexpected(ImageDecodingFailure::unrecognised);
}

}  // namespace wayfern
