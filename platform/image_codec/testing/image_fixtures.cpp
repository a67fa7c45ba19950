#include "platform/image_codec/testing/image_fixtures.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <jpeglib.h>
#include <libheif/heif.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <webp/mux.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include "foundation/testing/temporary_directory.hpp"
#include "platform/image_codec/image_file_encoding.hpp"

namespace wayfern::testing {
namespace {

[[noreturn]] void refused(const std::string& what) { throw std::runtime_error("fixture not made: " + what); }

std::string textOf(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

void putBigEndian32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int index = 0; index < 4; ++index) bytes[at + index] = static_cast<char>(value >> (24 - 8 * index));
}

std::uint32_t crcOf(std::string_view bytes) {
  return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

std::uint8_t quarterOf(std::uint32_t at, std::uint32_t side) { return at * 2 < side ? 0 : 1; }

void writeTiffDirectory(TIFF* tiff, const CapturedImage& image, const TiffOptions& options) {
  const std::uint16_t samples = options.alpha ? 4 : 3;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, image.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, image.height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 16);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, options.orientation);
  if (options.alpha) {
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(image.width) * samples);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const auto* pixel = image.bytes.data() + y * image.bytesPerRow + static_cast<std::size_t>(x) * 4;
      std::copy(pixel, pixel + samples, row.begin() + static_cast<std::ptrdiff_t>(x) * samples);
    }
    if (TIFFWriteScanline(tiff, row.data(), y, 0) < 0) refused("a TIFF row");
  }
  if (!TIFFWriteDirectory(tiff)) refused("a TIFF directory");
}

// A TIFF written by `write` to a file in a fresh temporary directory, read back whole.
template <typename Write>
std::string tiffFileOf(Write write) {
  foundation::testing::TemporaryDirectory directory;
  const auto path = directory.path() / "image.tiff";
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (tiff == nullptr) refused("a TIFF file");
  write(tiff);
  TIFFClose(tiff);
  return foundation::testing::readTestFile(path);
}

void checkHeif(heif_error error, const char* what) {
  if (error.code != heif_error_Ok) refused(std::string(what) + ": " + error.message);
}

heif_error appendHeifBytes(heif_context*, const void* data, size_t size, void* userdata) {
  static_cast<std::string*>(userdata)->append(static_cast<const char*>(data), size);
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t index = 0; index < 4; ++index) value = (value << 8) | static_cast<unsigned char>(bytes[at + index]);
  return value;
}

// libheif 1.15's writer states a quarter-turned image's size after the turn in its 'ispe' properties;
// HEIF states it before (the rotation applies to the image so described). Each property is: box size,
// "ispe", version and flags, width, height; same length either way, so nothing else moves.
void recordSizeBeforeTurning(std::string& heif, std::uint32_t width, std::uint32_t height) {
  for (auto at = heif.find("ispe"); at != std::string::npos && at + 16 <= heif.size(); at = heif.find("ispe", at + 4)) {
    if (bigEndian32(heif, at + 8) == height && bigEndian32(heif, at + 12) == width) {
      putBigEndian32(heif, at + 8, width);
      putBigEndian32(heif, at + 12, height);
    }
  }
}

}  // namespace

CapturedImage plainImage(std::uint32_t width, std::uint32_t height, Rgba colour) {
  CapturedImage image{width, height, static_cast<std::size_t>(width) * 4, CapturedImagePixelLayout::rgba, {}};
  image.bytes.resize(image.bytesPerRow * height);
  for (std::size_t at = 0; at < image.bytes.size(); at += 4) std::copy(colour.begin(), colour.end(), image.bytes.begin() + at);
  return image;
}

CapturedImage quadrantImage(std::uint32_t width, std::uint32_t height) {
  constexpr Rgba kQuadrants[2][2] = {{kTopLeftRed, kTopRightGreen}, {kBottomLeftBlue, kBottomRightYellow}};
  auto image = plainImage(width, height, {});
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const auto& colour = kQuadrants[quarterOf(y, height)][quarterOf(x, width)];
      std::copy(colour.begin(), colour.end(), image.bytes.begin() + static_cast<std::ptrdiff_t>(y * image.bytesPerRow + x * 4));
    }
  }
  return image;
}

std::string pngFile(const CapturedImage& image) {
  auto png = encodePngFile(image);
  if (!png) refused("a PNG");
  return textOf(*png);
}

std::string jpegFile(const CapturedImage& image, int quality) {
  auto jpeg = encodeJpegFile(image, quality);
  if (!jpeg) refused("a JPEG");
  return textOf(*jpeg);
}

std::string exifOrientationBlock(std::uint16_t orientation) {
  std::string tiff("MM\0\x2A\0\0\0\x08", 8);
  tiff += std::string("\0\x01", 2);                    // one entry
  tiff += std::string("\x01\x12\0\x03\0\0\0\x01", 8);  // orientation, SHORT, count 1
  tiff += {static_cast<char>(orientation >> 8), static_cast<char>(orientation & 0xFF), 0, 0};
  tiff += std::string(4, '\0');  // no next directory
  return tiff;
}

std::string jpegWithExif(const std::string& jpeg, std::string_view exifBlock) {
  const std::string payload = std::string("Exif\0\0", 6) + std::string(exifBlock);
  const auto length = static_cast<std::uint16_t>(payload.size() + 2);
  const std::string segment = {static_cast<char>(0xFF), static_cast<char>(0xE1), static_cast<char>(length >> 8),
                               static_cast<char>(length & 0xFF)};
  return jpeg.substr(0, 2) + segment + payload + jpeg.substr(2);
}

std::string pngWithChunk(const std::string& png, std::string_view type, std::string_view data) {
  std::string chunk(4, '\0');
  putBigEndian32(chunk, 0, static_cast<std::uint32_t>(data.size()));
  chunk += type;
  chunk += data;
  std::string crc(4, '\0');
  putBigEndian32(crc, 0, crcOf(std::string_view(chunk).substr(4)));
  constexpr std::size_t kAfterHeaderChunk = 8 + 25;  // signature, then IHDR's length, type, 13 bytes, CRC
  return png.substr(0, kAfterHeaderChunk) + chunk + crc + png.substr(kAfterHeaderChunk);
}

std::string inkJpeg(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> cmyk, InkJpeg kind) {
  // libjpeg's own error handling: a fixture it refuses ends the test program with its message.
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* encoded = nullptr;
  unsigned long encodedSize = 0;
  jpeg_mem_dest(&info, &encoded, &encodedSize);
  info.image_width = width;
  info.image_height = height;
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, kind == InkJpeg::adobeYcck ? JCS_YCCK : JCS_CMYK);
  info.write_Adobe_marker = kind != InkJpeg::plainCmyk;
  jpeg_set_quality(&info, 95, TRUE);
  std::array<std::uint8_t, 4> stored = cmyk;
  if (kind != InkJpeg::plainCmyk) {
    for (auto& amount : stored) amount = static_cast<std::uint8_t>(255 - amount);
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
  for (std::size_t at = 0; at < row.size(); at += 4) std::copy(stored.begin(), stored.end(), row.begin() + static_cast<std::ptrdiff_t>(at));
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW pointer = row.data();
    jpeg_write_scanlines(&info, &pointer, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(encoded), encodedSize);
  std::free(encoded);
  return bytes;
}

std::string webpFile(const CapturedImage& image, WebpCompression compression) {
  std::uint8_t* output = nullptr;
  const auto width = static_cast<int>(image.width);
  const auto height = static_cast<int>(image.height);
  const auto stride = static_cast<int>(image.bytesPerRow);
  const std::size_t size = compression == WebpCompression::lossless
                               ? WebPEncodeLosslessRGBA(image.bytes.data(), width, height, stride, &output)
                               : WebPEncodeRGBA(image.bytes.data(), width, height, stride, 95, &output);
  if (size == 0) refused("a WebP");
  std::string bytes(reinterpret_cast<const char*>(output), size);
  WebPFree(output);
  return bytes;
}

std::string animatedWebp(std::span<const CapturedImage> frames) {
  if (frames.empty()) refused("an animated WebP without frames");
  WebPAnimEncoderOptions options;
  WebPAnimEncoderOptionsInit(&options);
  options.allow_mixed = 0;
  const auto width = static_cast<int>(frames.front().width);
  const auto height = static_cast<int>(frames.front().height);
  WebPAnimEncoder* encoder = WebPAnimEncoderNew(width, height, &options);
  if (encoder == nullptr) refused("a WebP animation encoder");
  WebPConfig config;
  WebPConfigInit(&config);
  config.lossless = 1;
  int timestamp = 0;
  bool added = true;
  for (const auto& frame : frames) {
    WebPPicture picture;
    WebPPictureInit(&picture);
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    added = added && WebPPictureImportRGBA(&picture, frame.bytes.data(), static_cast<int>(frame.bytesPerRow)) &&
            WebPAnimEncoderAdd(encoder, &picture, timestamp, &config);
    WebPPictureFree(&picture);
    timestamp += 100;
  }
  WebPData assembled;
  WebPDataInit(&assembled);
  added = added && WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr) && WebPAnimEncoderAssemble(encoder, &assembled);
  WebPAnimEncoderDelete(encoder);
  if (!added) refused("an animated WebP");
  std::string bytes(reinterpret_cast<const char*>(assembled.bytes), assembled.size);
  WebPDataClear(&assembled);
  return bytes;
}

std::string webpWithExif(const std::string& webp, std::string_view exifBlock) {
  const WebPData image{reinterpret_cast<const std::uint8_t*>(webp.data()), webp.size()};
  WebPMux* mux = WebPMuxCreate(&image, 1);
  if (mux == nullptr) refused("a WebP mux");
  const WebPData exif{reinterpret_cast<const std::uint8_t*>(exifBlock.data()), exifBlock.size()};
  WebPData assembled;
  WebPDataInit(&assembled);
  const bool made = WebPMuxSetChunk(mux, "EXIF", &exif, 1) == WEBP_MUX_OK && WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK;
  WebPMuxDelete(mux);
  if (!made) refused("a WebP with EXIF");
  std::string bytes(reinterpret_cast<const char*>(assembled.bytes), assembled.size);
  WebPDataClear(&assembled);
  return bytes;
}

std::string rgbTiff(const CapturedImage& image, TiffOptions options) {
  return tiffFileOf([&](TIFF* tiff) {
    for (int page = 0; page < options.pages; ++page) writeTiffDirectory(tiff, image, options);
  });
}

std::string cmykTiff(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> cmyk) {
  return tiffFileOf([&](TIFF* tiff) {
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 4);
    for (std::size_t at = 0; at < row.size(); at += 4) std::copy(cmyk.begin(), cmyk.end(), row.begin() + static_cast<std::ptrdiff_t>(at));
    for (std::uint32_t y = 0; y < height; ++y) {
      if (TIFFWriteScanline(tiff, row.data(), y, 0) < 0) refused("a CMYK TIFF row");
    }
  });
}

std::string bmpFile(const CapturedImage& image) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width), static_cast<int>(image.height));
  if (pixbuf == nullptr) refused("a pixbuf");
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf));
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    std::copy_n(image.bytes.data() + y * image.bytesPerRow, static_cast<std::size_t>(image.width) * 4, pixels + y * stride);
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  const gboolean saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "bmp", nullptr, nullptr);
  g_object_unref(pixbuf);
  if (!saved) refused("a BMP");
  std::string bytes(buffer, size);
  g_free(buffer);
  return bytes;
}

std::string heifFile(const CapturedImage& image, HeifCodec codec, HeifOptions options) {
  const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
  heif_encoder* encoder = nullptr;
  checkHeif(heif_context_get_encoder_for_format(
                context.get(), codec == HeifCodec::hevc ? heif_compression_HEVC : heif_compression_AV1, &encoder),
            "a HEIF encoder");
  const std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> ownedEncoder(encoder, heif_encoder_release);
  checkHeif(heif_encoder_set_lossy_quality(encoder, 90), "the HEIF quality");
  heif_image* picture = nullptr;
  const auto width = static_cast<int>(image.width);
  const auto height = static_cast<int>(image.height);
  // An alpha plane only where some pixel is not opaque, as cameras write their files.
  bool opaque = true;
  for (std::size_t at = 3; at < image.bytes.size(); at += 4) opaque = opaque && image.bytes[at] == 255;
  const std::size_t channels = opaque ? 3 : 4;
  checkHeif(heif_image_create(width, height, heif_colorspace_RGB,
                              opaque ? heif_chroma_interleaved_RGB : heif_chroma_interleaved_RGBA, &picture),
            "a HEIF image");
  const std::unique_ptr<heif_image, decltype(&heif_image_release)> ownedPicture(picture, heif_image_release);
  checkHeif(heif_image_add_plane(picture, heif_channel_interleaved, width, height, 8), "a HEIF plane");
  int stride = 0;
  std::uint8_t* plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::uint8_t* pixel = image.bytes.data() + y * image.bytesPerRow + x * 4;
      std::uint8_t* sample = plane + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) + x * channels;
      std::copy_n(pixel, channels, sample);
      if (options.premultipliedAlpha) {
        for (int channel = 0; channel < 3; ++channel) sample[channel] = static_cast<std::uint8_t>((pixel[channel] * pixel[3] + 127) / 255);
      }
    }
  }
  heif_image_set_premultiplied_alpha(picture, options.premultipliedAlpha ? 1 : 0);
  const std::unique_ptr<heif_encoding_options, decltype(&heif_encoding_options_free)> encoding(
      heif_encoding_options_alloc(), heif_encoding_options_free);
  encoding->image_orientation = static_cast<heif_orientation>(options.orientation);
  checkHeif(heif_context_encode_image(context.get(), picture, encoder, encoding.get(), nullptr), "a HEIF encoding");
  std::string bytes;
  heif_writer writer{1, appendHeifBytes};
  checkHeif(heif_context_write(context.get(), &writer, &bytes), "a HEIF file");
  if (options.orientation >= 5) recordSizeBeforeTurning(bytes, image.width, image.height);
  return bytes;
}

Rgba pixelAt(const CapturedImage& image, std::uint32_t x, std::uint32_t y) {
  const auto* pixel = image.bytes.data() + y * image.bytesPerRow + static_cast<std::size_t>(x) * 4;
  return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

}  // namespace wayfern::testing
