#include "platform/image_codec/gif_decoding.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include <gif_lib.h>

namespace wayfern {
namespace {

struct GifMemorySource {
  std::span<const std::uint8_t> bytes;
  std::size_t offset = 0;
};

int readGifMemory(GifFileType* gif, GifByteType* data, int length) {
  auto* source = static_cast<GifMemorySource*>(gif->UserData);
  const auto count = std::min<std::size_t>(static_cast<std::size_t>(std::max(length, 0)), source->bytes.size() - source->offset);
  std::memcpy(data, source->bytes.data() + source->offset, count);
  source->offset += count;
  return static_cast<int>(count);
}

struct GifCloser {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
using OpenGif = std::unique_ptr<GifFileType, GifCloser>;

bool skipImageData(GifFileType* gif) {
  int codeSize = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return false;
  while (block != nullptr) {
    if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
  }
  return true;
}

// The transparent colour index a graphic control extension names, or NO_TRANSPARENT_COLOR.
bool readExtension(GifFileType* gif, int& transparentIndex) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
  if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
    GraphicsControlBlock control{};
    if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparentIndex = control.TransparentColor;
  }
  while (block != nullptr) {
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  }
  return true;
}

// Draws the frame just described onto `screen`; rows come in storage order, four passes when interlaced.
bool drawFrame(GifFileType* gif, int transparentIndex, CapturedImage& screen) {
  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  if (colours == nullptr || frame.Width <= 0 || frame.Height <= 0) return false;
  std::vector<GifPixelType> row(static_cast<std::size_t>(frame.Width));
  std::vector<int> order;
  if (frame.Interlace) {
    for (const auto& [first, step] : {std::pair{0, 8}, std::pair{4, 8}, std::pair{2, 4}, std::pair{1, 2}}) {
      for (int y = first; y < frame.Height; y += step) order.push_back(y);
    }
  } else {
    for (int y = 0; y < frame.Height; ++y) order.push_back(y);
  }
  for (const int y : order) {
    if (DGifGetLine(gif, row.data(), frame.Width) == GIF_ERROR) return false;
    const long screenY = static_cast<long>(frame.Top) + y;
    if (screenY < 0 || screenY >= static_cast<long>(screen.height)) continue;
    for (int x = 0; x < frame.Width; ++x) {
      const long screenX = static_cast<long>(frame.Left) + x;
      const int index = row[static_cast<std::size_t>(x)];
      if (screenX < 0 || screenX >= static_cast<long>(screen.width) || index == transparentIndex ||
          index >= colours->ColorCount) {
        continue;
      }
      const GifColorType& colour = colours->Colors[index];
      auto* pixel = screen.bytes.data() + static_cast<std::size_t>(screenY) * screen.bytesPerRow +
                    static_cast<std::size_t>(screenX) * 4;
      pixel[0] = colour.Red;
      pixel[1] = colour.Green;
      pixel[2] = colour.Blue;
      pixel[3] = 255;
    }
  }
  return true;
}

}  // namespace

bool isGifFile(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 6 && (std::memcmp(bytes.data(), "GIF87a", 6) == 0 || std::memcmp(bytes.data(), "GIF89a", 6) == 0);
}

std::expected<DecodedGif, ImageDecodingFailure> decodeGifWithin(std::span<const std::uint8_t> bytes,
                                                                std::uint64_t maximumPixels) {
  const auto undecodable = std::unexpected(ImageDecodingFailure::undecodable);
  if (!isGifFile(bytes)) return std::unexpected(ImageDecodingFailure::unrecognised);
  GifMemorySource source{bytes};
  const OpenGif gif(DGifOpen(&source, readGifMemory, nullptr));
  if (!gif || gif->SWidth <= 0 || gif->SHeight <= 0) return undecodable;
  DecodedGif decoded;
  decoded.screen = {static_cast<std::uint32_t>(gif->SWidth), static_cast<std::uint32_t>(gif->SHeight)};
  if (static_cast<std::uint64_t>(decoded.screen.width) * decoded.screen.height > maximumPixels) {
    return std::unexpected(ImageDecodingFailure::tooLarge);
  }
  auto screen = transparentImage(decoded.screen.width, decoded.screen.height);
  if (!screen) return undecodable;
  decoded.firstFrame = std::move(*screen);
  int transparentIndex = NO_TRANSPARENT_COLOR;
  for (GifRecordType record = UNDEFINED_RECORD_TYPE; record != TERMINATE_RECORD_TYPE;) {
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) break;  // a cut file keeps the frames read
    if (record == EXTENSION_RECORD_TYPE) {
      if (!readExtension(gif.get(), transparentIndex)) break;
    } else if (record == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif.get()) == GIF_ERROR) break;
      const bool drawn = decoded.frameCount == 0 ? drawFrame(gif.get(), transparentIndex, decoded.firstFrame)
                                                 : skipImageData(gif.get());
      if (!drawn && decoded.frameCount == 0) return undecodable;
      ++decoded.frameCount;
      transparentIndex = NO_TRANSPARENT_COLOR;
      if (!drawn) break;
    }
  }
  if (decoded.frameCount == 0) return undecodable;
  return decoded;
}

}  // namespace wayfern
