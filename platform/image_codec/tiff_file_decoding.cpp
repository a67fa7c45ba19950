// TIFF files through libtiff, read from memory: the first directory's size checked from its tags, then
// its pixels through libtiff's RGBA interface (every photometric it knows: RGB, palette, grey, CMYK,
// YCbCr, 16-bit samples...) in the order the file stores its rows, turned by the Orientation tag after.
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <memory>

#include "platform/image_codec/image_file_decoders.hpp"

namespace wayfern::image_codec {
namespace {

struct MemoryFile {
  std::span<const std::uint8_t> bytes;
  toff_t offset = 0;
};

MemoryFile& fileOf(thandle_t handle) { return *static_cast<MemoryFile*>(handle); }

tmsize_t readMemory(thandle_t handle, void* buffer, tmsize_t size) {
  auto& file = fileOf(handle);
  if (size <= 0 || file.offset >= file.bytes.size()) return 0;
  const auto count = std::min<std::size_t>(static_cast<std::size_t>(size), file.bytes.size() - file.offset);
  std::memcpy(buffer, file.bytes.data() + file.offset, count);
  file.offset += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t refuseWrite(thandle_t, void*, tmsize_t) { return -1; }

toff_t seekMemory(thandle_t handle, toff_t offset, int whence) {
  auto& file = fileOf(handle);
  toff_t base = 0;
  if (whence == SEEK_CUR) base = file.offset;
  if (whence == SEEK_END) base = file.bytes.size();
  // Offsets are unsigned: a position past the end stays one (reads there give nothing).
  file.offset = base + offset;
  return file.offset;
}

int closeMemory(thandle_t) { return 0; }
toff_t sizeOfMemory(thandle_t handle) { return fileOf(handle).bytes.size(); }
int noMapping(thandle_t, void**, toff_t*) { return 0; }
void noUnmapping(thandle_t, void*, toff_t) {}

int ignoreMessage(TIFF*, void*, const char*, const char*, va_list) { return 1; }

using OpenTiff = std::unique_ptr<TIFF, decltype(&TIFFClose)>;

// Messages stay silent (libtiff would print them), and no single allocation of libtiff's own may pass
// what a raster of the bound takes at 16 bits a sample (its codecs' tables need a few megabytes at least).
OpenTiff openMemoryTiff(MemoryFile& file, const ImageDecodingBound& bound) {
  constexpr std::uint64_t kLeastAllocation = 16ull << 20;
  constexpr std::uint64_t kMostAllocation = 2ull << 30;
  const std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(TIFFOpenOptionsAlloc(),
                                                                                 TIFFOpenOptionsFree);
  if (!options) return {nullptr, TIFFClose};
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), ignoreMessage, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignoreMessage, nullptr);
  TIFFOpenOptionsSetMaxSingleMemAlloc(
      options.get(), static_cast<tmsize_t>(std::clamp(bound.maximumPixels * 8, kLeastAllocation, kMostAllocation)));
  // "m": read through the procedures above, never a memory map.
  return {TIFFClientOpenExt("image", "rm", &file, readMemory, refuseWrite, seekMemory, closeMemory, sizeOfMemory,
                            noMapping, noUnmapping, options.get()),
          TIFFClose};
}

// libtiff packs a pixel as A, B, G, R from the high byte down, premultiplied.
void unpackRaster(const std::vector<std::uint32_t>& raster, CapturedImage& image) {
  std::uint8_t* pixel = image.bytes.data();
  for (const std::uint32_t packed : raster) {
    pixel[0] = static_cast<std::uint8_t>(TIFFGetR(packed));
    pixel[1] = static_cast<std::uint8_t>(TIFFGetG(packed));
    pixel[2] = static_cast<std::uint8_t>(TIFFGetB(packed));
    pixel[3] = static_cast<std::uint8_t>(TIFFGetA(packed));
    pixel += 4;
  }
  unpremultiplyAlpha(image);
}

}  // namespace

DecodedFile decodeTiffFile(std::span<const std::uint8_t> bytes, const ImageDecodingBound& bound) {
  const auto undecodable = std::unexpected(ImageDecodingFailure::undecodable);
  MemoryFile file{bytes};
  const OpenTiff tiff = openMemoryTiff(file, bound);
  if (!tiff) return undecodable;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height) ||
      width == 0 || height == 0) {
    return undecodable;
  }
  if (exceedsBound(width, height, bound)) return std::unexpected(ImageDecodingFailure::tooLarge);
  char message[1024] = {};
  TIFFRGBAImage reader{};
  if (!TIFFRGBAImageOK(tiff.get(), message) || !TIFFRGBAImageBegin(&reader, tiff.get(), 1, message)) return undecodable;
  const int orientation = reader.orientation >= 1 && reader.orientation <= 8 ? reader.orientation : 1;
  // Asking for the file's own orientation makes libtiff flip nothing: rows come as stored.
  reader.req_orientation = reader.orientation;
  auto image = transparentImage(width, height);
  std::vector<std::uint32_t> raster;
  bool read = false;
  if (image) {
    try {
      raster.resize(static_cast<std::size_t>(width) * height);
      read = TIFFRGBAImageGet(&reader, raster.data(), width, height) != 0;
    } catch (const std::bad_alloc&) {
      read = false;
    }
  }
  TIFFRGBAImageEnd(&reader);
  if (!read) return undecodable;
  unpackRaster(raster, *image);
  const std::int64_t pages = TIFFNumberOfDirectories(tiff.get());
  return displayedImageFile(ImageFileFormat::tiff, {width, height}, std::max<std::int64_t>(pages, 1), orientation,
                            std::move(*image));
}

}  // namespace wayfern::image_codec
