// WebP files through libwebp: the container parsed whole first (canvas size, frame count, EXIF chunk),
// then a still image decoded straight into the raster, or an animation's first frame composed on its
// canvas by the animation decoder.
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>
#include <memory>

#include "platform/image_codec/image_file_decoders.hpp"
#include "platform/image_codec/jpeg_orientation.hpp"

namespace wayfern::image_codec {
namespace {

struct Container {
  ImagePixelSize canvas;
  std::int64_t frameCount = 0;
  bool animated = false;
  int orientation = 1;
};

// The EXIF chunk holds the TIFF structure; some writers put the "Exif" prefix of JPEG's segment first.
int orientationOfExifChunk(std::span<const std::uint8_t> chunk) {
  constexpr std::size_t kPrefixLength = 6;
  if (chunk.size() >= kPrefixLength && std::memcmp(chunk.data(), "Exif\0\0", kPrefixLength) == 0) {
    chunk = chunk.subspan(kPrefixLength);
  }
  return exifOrientation(chunk);
}

// Nothing for a cut or damaged container (the demuxer refuses files it cannot parse whole).
std::optional<Container> readContainer(const WebPData& data) {
  const std::unique_ptr<WebPDemuxer, decltype(&WebPDemuxDelete)> demuxer(WebPDemux(&data), WebPDemuxDelete);
  if (!demuxer) return std::nullopt;
  Container container{{WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_WIDTH), WebPDemuxGetI(demuxer.get(), WEBP_FF_CANVAS_HEIGHT)},
                      WebPDemuxGetI(demuxer.get(), WEBP_FF_FRAME_COUNT)};
  const std::uint32_t flags = WebPDemuxGetI(demuxer.get(), WEBP_FF_FORMAT_FLAGS);
  container.animated = (flags & ANIMATION_FLAG) != 0;
  if ((flags & EXIF_FLAG) != 0) {
    WebPChunkIterator chunk;
    if (WebPDemuxGetChunk(demuxer.get(), "EXIF", 1, &chunk)) {
      container.orientation = orientationOfExifChunk({chunk.chunk.bytes, chunk.chunk.size});
      WebPDemuxReleaseChunkIterator(&chunk);
    }
  }
  return container;
}

// The first frame of an animation as it shows on the canvas, into `image` (the canvas's size).
bool composeFirstFrame(const WebPData& data, CapturedImage& image) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return false;
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  const std::unique_ptr<WebPAnimDecoder, decltype(&WebPAnimDecoderDelete)> decoder(WebPAnimDecoderNew(&data, &options),
                                                                                    WebPAnimDecoderDelete);
  std::uint8_t* canvas = nullptr;
  int timestamp = 0;
  if (!decoder || !WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp)) return false;
  std::memcpy(image.bytes.data(), canvas, image.bytes.size());
  return true;
}

}  // namespace

DecodedFile decodeWebpFile(std::span<const std::uint8_t> bytes, const ImageDecodingBound& bound) {
  const WebPData data{bytes.data(), bytes.size()};
  const auto container = readContainer(data);
  if (!container || container->canvas.width == 0 || container->canvas.height == 0 || container->frameCount < 1) {
    return std::unexpected(ImageDecodingFailure::undecodable);
  }
  const auto [width, height] = container->canvas;
  if (exceedsBound(width, height, bound)) return std::unexpected(ImageDecodingFailure::tooLarge);
  auto image = transparentImage(width, height);
  if (!image) return std::unexpected(ImageDecodingFailure::undecodable);
  const bool decoded = container->animated ? composeFirstFrame(data, *image)
                                           : WebPDecodeRGBAInto(bytes.data(), bytes.size(), image->bytes.data(),
                                                                image->bytes.size(), static_cast<int>(image->bytesPerRow)) != nullptr;
  if (!decoded) return std::unexpected(ImageDecodingFailure::undecodable);
  return displayedImageFile(ImageFileFormat::webp, container->canvas, container->frameCount, container->orientation,
                            std::move(*image));
}

}  // namespace wayfern::image_codec
