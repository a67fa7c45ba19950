#include "platform/image_codec/image_file_decoding.hpp"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "platform/image_codec/testing/image_fixtures.hpp"

namespace wayfern {
namespace {

using testing::Rgba;

std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

constexpr ImageDecodingBound kPreviewBound{40'000'000, 1600};

std::expected<DecodedImageFile, ImageDecodingFailure> decoded(const std::string& bytes,
                                                              ImageDecodingBound bound = kPreviewBound) {
  return decodeImageFileWithin(bytesOf(bytes), bound);
}

void expectFailure(const std::expected<DecodedImageFile, ImageDecodingFailure>& result, ImageDecodingFailure failure) {
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), failure);
}

void putBigEndian32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int index = 0; index < 4; ++index) bytes[at + index] = static_cast<char>(value >> (24 - 8 * index));
}

void putLittleEndian(std::string& bytes, std::size_t at, std::uint32_t value, int length) {
  for (int index = 0; index < length; ++index) bytes[at + index] = static_cast<char>(value >> (8 * index));
}

std::uint32_t littleEndian(const std::string& bytes, std::size_t at, int length) {
  std::uint32_t value = 0;
  for (int index = length - 1; index >= 0; --index) value = (value << 8) | static_cast<unsigned char>(bytes[at + index]);
  return value;
}

// Each file below keeps its small pixel data and only states another size in its header.

std::string pngDeclaring(std::string png, std::uint32_t width, std::uint32_t height) {
  putBigEndian32(png, 16, width);
  putBigEndian32(png, 20, height);
  putBigEndian32(png, 29, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17)));
  return png;
}

std::string jpegDeclaring(std::string jpeg, std::uint16_t width, std::uint16_t height) {
  const auto frame = jpeg.find("\xFF\xC0");
  if (frame == std::string::npos) throw std::runtime_error("no baseline frame header");
  jpeg[frame + 5] = static_cast<char>(height >> 8), jpeg[frame + 6] = static_cast<char>(height);
  jpeg[frame + 7] = static_cast<char>(width >> 8), jpeg[frame + 8] = static_cast<char>(width);
  return jpeg;
}

// A simple lossy WebP: the key frame's header follows its 3-byte tag and 3-byte start code; 14 bits a side.
std::string webpDeclaring(std::string webp, std::uint16_t width, std::uint16_t height) {
  const auto chunk = webp.find("VP8 ");
  if (chunk == std::string::npos) throw std::runtime_error("no lossy frame chunk");
  putLittleEndian(webp, chunk + 8 + 6, width, 2);
  putLittleEndian(webp, chunk + 8 + 8, height, 2);
  return webp;
}

// A little-endian TIFF whose first directory's width and length entries become LONG values.
std::string tiffDeclaring(std::string tiff, std::uint32_t width, std::uint32_t height) {
  const std::uint32_t directory = littleEndian(tiff, 4, 4);
  const std::uint32_t entries = littleEndian(tiff, directory, 2);
  for (std::uint32_t entry = 0; entry < entries; ++entry) {
    const std::size_t at = directory + 2 + entry * 12;
    const std::uint32_t tag = littleEndian(tiff, at, 2);
    if (tag != 256 && tag != 257) continue;
    putLittleEndian(tiff, at + 2, 4, 2);  // LONG
    putLittleEndian(tiff, at + 4, 1, 4);  // one value
    putLittleEndian(tiff, at + 8, tag == 256 ? width : height, 4);
  }
  return tiff;
}

std::string bmpDeclaring(std::string bmp, std::uint32_t width, std::uint32_t height) {
  putLittleEndian(bmp, 18, width, 4);
  putLittleEndian(bmp, 22, height, 4);
  return bmp;
}

// Every image spatial extents property: box size, "ispe", version and flags, then width and height.
std::string heifDeclaring(std::string heif, std::uint32_t width, std::uint32_t height) {
  auto property = heif.find("ispe");
  if (property == std::string::npos) throw std::runtime_error("no ispe property");
  for (; property != std::string::npos; property = heif.find("ispe", property + 4)) {
    putBigEndian32(heif, property + 8, width);
    putBigEndian32(heif, property + 12, height);
  }
  return heif;
}

// A grid image whose canvas, in its descriptor in the item data box, states another size than its
// 'ispe'. The descriptor: version, flags (0: 16-bit sizes), rows - 1, columns - 1, width, height.
std::string heifGridCanvasDeclaring(std::string heif, std::uint16_t width, std::uint16_t height) {
  const auto data = heif.find("idat");
  if (data == std::string::npos || heif.find("grid") == std::string::npos) throw std::runtime_error("no grid image");
  heif[data + 8] = static_cast<char>(width >> 8), heif[data + 9] = static_cast<char>(width);
  heif[data + 10] = static_cast<char>(height >> 8), heif[data + 11] = static_cast<char>(height);
  return heif;
}

void expectColourNear(Rgba actual, Rgba expected, int tolerance) {
  for (int channel = 0; channel < 4; ++channel) {
    EXPECT_NEAR(actual[channel], expected[channel], tolerance) << "channel " << channel;
  }
}

// The colours at the centres of the raster's four quadrants: top left, top right, bottom left, bottom right.
std::array<Rgba, 4> quadrantColours(const CapturedImage& image) {
  const std::uint32_t left = image.width / 4, right = image.width * 3 / 4;
  const std::uint32_t top = image.height / 4, bottom = image.height * 3 / 4;
  return {testing::pixelAt(image, left, top), testing::pixelAt(image, right, top), testing::pixelAt(image, left, bottom),
          testing::pixelAt(image, right, bottom)};
}

// Quadrants of 64 × 48 with a half-transparent orange pixel in the middle of the top-left one.
constexpr Rgba kHalfClearOrange{200, 100, 50, 128};
CapturedImage quadrantsWithHalfClearPixel() {
  auto image = testing::quadrantImage(64, 48);
  std::copy(kHalfClearOrange.begin(), kHalfClearOrange.end(), image.bytes.begin() + (12 * 64 + 16) * 4);
  return image;
}

using NamedFiles = std::vector<std::pair<const char*, std::string>>;

// The 64 × 48 quadrant image in every format and variant the decoder reads.
NamedFiles everyFormat() {
  const auto quadrants = testing::quadrantImage(64, 48);
  const std::vector<CapturedImage> frames = {quadrants, testing::plainImage(64, 48, testing::kTopLeftRed)};
  return {
      {"PNG", testing::pngFile(quadrants)},
      {"JPEG", testing::jpegFile(quadrants)},
      {"Adobe CMYK JPEG", testing::inkJpeg(64, 48, {10, 20, 30, 40}, testing::InkJpeg::adobeCmyk)},
      {"Adobe YCCK JPEG", testing::inkJpeg(64, 48, {10, 20, 30, 40}, testing::InkJpeg::adobeYcck)},
      {"lossy WebP", testing::webpFile(quadrants, testing::WebpCompression::lossy)},
      {"lossless WebP", testing::webpFile(quadrants, testing::WebpCompression::lossless)},
      {"animated WebP", testing::animatedWebp(frames)},
      {"TIFF", testing::rgbTiff(quadrants)},
      {"CMYK TIFF", testing::cmykTiff(64, 48, {10, 20, 30, 40})},
      {"BMP", testing::bmpFile(quadrants)},
      {"HEIC", testing::heifFile(quadrants, testing::HeifCodec::hevc)},
      {"AVIF", testing::heifFile(quadrants, testing::HeifCodec::av1)},
  };
}

TEST(ImageFileDecodingTest, TellsTheFormatByItsFirstBytes) {
  const auto quadrants = testing::quadrantImage(16, 16);
  std::string heifByCompatibleBrand = testing::heifFile(quadrants, testing::HeifCodec::hevc);
  heifByCompatibleBrand.replace(8, 4, "zzzz");  // the major brand unknown, "mif1" still among the compatible
  struct Case {
    const char* name;
    std::string bytes;
    std::optional<ImageFileFormat> format;
  };
  const std::vector<Case> cases = {
      {"PNG", testing::pngFile(quadrants), ImageFileFormat::png},
      {"JPEG", testing::jpegFile(quadrants), ImageFileFormat::jpeg},
      {"GIF", std::string("GIF89a") + std::string(20, '\0'), ImageFileFormat::gif},
      {"WebP", testing::webpFile(quadrants, testing::WebpCompression::lossless), ImageFileFormat::webp},
      {"TIFF", testing::rgbTiff(quadrants), ImageFileFormat::tiff},
      {"big-endian BigTIFF", std::string("MM\0+", 4) + std::string(12, '\0'), ImageFileFormat::tiff},
      {"BMP", testing::bmpFile(quadrants), ImageFileFormat::bmp},
      {"HEIC", testing::heifFile(quadrants, testing::HeifCodec::hevc), ImageFileFormat::heif},
      {"HEIF by a compatible brand", heifByCompatibleBrand, ImageFileFormat::heif},
      {"AVIF", testing::heifFile(quadrants, testing::HeifCodec::av1), ImageFileFormat::heif},
      {"an MP4 video", std::string("\0\0\0\x18" "ftypisom\0\0\0\0isomiso2", 24), std::nullopt},
      {"a RIFF file of audio", std::string("RIFF\x10\0\0\0WAVEfmt ", 16), std::nullopt},
      {"two letters BM and nothing more", "BM", std::nullopt},
      {"text", "an image, says its name", std::nullopt},
      {"nothing", "", std::nullopt},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    EXPECT_EQ(sniffImageFileFormat(bytesOf(each.bytes)), each.format);
    if (!each.format) expectFailure(decoded(each.bytes), ImageDecodingFailure::unrecognised);
  }
}

TEST(ImageFileDecodingTest, DecodesLosslessFormatsToTheirExactPixels) {
  const auto withAlpha = quadrantsWithHalfClearPixel();
  const auto opaque = testing::quadrantImage(64, 48);
  struct Case {
    const char* name;
    std::string bytes;
    ImageFileFormat format;
    Rgba middleOfTopLeft;  // at (16, 12)
    int tolerance;         // 8-bit rounding of alpha undone from premultiplied samples
  };
  const std::vector<Case> cases = {
      {"PNG", testing::pngFile(withAlpha), ImageFileFormat::png, kHalfClearOrange, 0},
      {"lossless WebP", testing::webpFile(withAlpha, testing::WebpCompression::lossless), ImageFileFormat::webp,
       kHalfClearOrange, 0},
      {"RGBA TIFF, unassociated alpha", testing::rgbTiff(withAlpha, {.alpha = true}), ImageFileFormat::tiff,
       kHalfClearOrange, 2},
      {"RGB TIFF", testing::rgbTiff(opaque), ImageFileFormat::tiff, testing::kTopLeftRed, 0},
      {"BMP", testing::bmpFile(opaque), ImageFileFormat::bmp, testing::kTopLeftRed, 0},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const auto file = decoded(each.bytes);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->format, each.format);
    EXPECT_EQ(file->size, (ImagePixelSize{64, 48}));
    EXPECT_EQ(file->displayedSize, (ImagePixelSize{64, 48}));
    EXPECT_EQ(file->frameCount, 1);
    ASSERT_EQ(file->firstImage.width, 64u);
    ASSERT_EQ(file->firstImage.height, 48u);
    EXPECT_EQ(file->firstImage.layout, CapturedImagePixelLayout::rgba);
    expectColourNear(testing::pixelAt(file->firstImage, 16, 12), each.middleOfTopLeft, each.tolerance);
    const auto corners = quadrantColours(file->firstImage);
    expectColourNear(corners[1], testing::kTopRightGreen, 0);
    expectColourNear(corners[2], testing::kBottomLeftBlue, 0);
    expectColourNear(corners[3], testing::kBottomRightYellow, 0);
  }
  // 0 % cyan, 50 % magenta, 100 % yellow, 20 % black.
  const auto cmyk = decoded(testing::cmykTiff(8, 8, {0, 128, 255, 51}));
  ASSERT_TRUE(cmyk.has_value());
  expectColourNear(testing::pixelAt(cmyk->firstImage, 3, 3), {204, 102, 0, 255}, 1);
}

TEST(ImageFileDecodingTest, KeepsTheAlphaOfHeifImagesStraight) {
  // The top-left quadrant half transparent: large enough for the lossy codecs to keep its colour.
  auto image = testing::quadrantImage(64, 48);
  for (std::uint32_t y = 0; y < 24; ++y) {
    for (std::uint32_t x = 0; x < 32; ++x) std::copy(kHalfClearOrange.begin(), kHalfClearOrange.end(), image.bytes.begin() + (y * 64 + x) * 4);
  }
  for (const bool premultiplied : {false, true}) {
    for (const auto codec : {testing::HeifCodec::hevc, testing::HeifCodec::av1}) {
      SCOPED_TRACE(::testing::Message() << (codec == testing::HeifCodec::hevc ? "HEIC" : "AVIF")
                                        << (premultiplied ? ", premultiplied" : ", straight"));
      const auto file = decoded(testing::heifFile(image, codec, {.premultipliedAlpha = premultiplied}));
      ASSERT_TRUE(file.has_value());
      const auto corners = quadrantColours(file->firstImage);
      expectColourNear(corners[0], kHalfClearOrange, 12);
      expectColourNear(corners[3], testing::kBottomRightYellow, 12);
    }
  }
}

TEST(ImageFileDecodingTest, TurnsTheFirstImageAsItDisplays) {
  const auto stored = testing::quadrantImage(64, 32);
  const auto exif = [](std::uint16_t orientation) { return testing::exifOrientationBlock(orientation); };
  using testing::kBottomLeftBlue, testing::kBottomRightYellow, testing::kTopLeftRed, testing::kTopRightGreen;
  // Quarter turns swap the sides; what each displayed corner shows follows the EXIF definitions.
  const std::array<Rgba, 4> turnedRight = {kBottomLeftBlue, kTopLeftRed, kBottomRightYellow, kTopRightGreen};  // 6
  const std::array<Rgba, 4> turnedLeft = {kTopRightGreen, kBottomRightYellow, kTopLeftRed, kBottomLeftBlue};   // 8
  const std::array<Rgba, 4> halfTurned = {kBottomRightYellow, kBottomLeftBlue, kTopRightGreen, kTopLeftRed};   // 3
  const std::array<Rgba, 4> mirrored = {kTopRightGreen, kTopLeftRed, kBottomRightYellow, kBottomLeftBlue};     // 2
  struct Case {
    const char* name;
    std::string bytes;
    ImagePixelSize displayedSize;
    std::array<Rgba, 4> corners;
    int tolerance;
  };
  const std::vector<Case> cases = {
      {"JPEG, EXIF 6", testing::jpegWithExif(testing::jpegFile(stored, 95), exif(6)), {32, 64}, turnedRight, 16},
      {"PNG, eXIf chunk 8", testing::pngWithChunk(testing::pngFile(stored), "eXIf", exif(8)), {32, 64}, turnedLeft, 0},
      {"WebP, EXIF chunk 6", testing::webpWithExif(testing::webpFile(stored, testing::WebpCompression::lossless), exif(6)),
       {32, 64}, turnedRight, 0},
      {"WebP, EXIF chunk with the JPEG prefix",
       testing::webpWithExif(testing::webpFile(stored, testing::WebpCompression::lossless),
                             std::string("Exif\0\0", 6) + exif(8)),
       {32, 64}, turnedLeft, 0},
      {"TIFF, Orientation 6", testing::rgbTiff(stored, {.orientation = 6}), {32, 64}, turnedRight, 0},
      {"TIFF, Orientation 3", testing::rgbTiff(stored, {.orientation = 3}), {64, 32}, halfTurned, 0},
      {"TIFF, Orientation 2", testing::rgbTiff(stored, {.orientation = 2}), {64, 32}, mirrored, 0},
      {"HEIC, rotation for 6", testing::heifFile(stored, testing::HeifCodec::hevc, {.orientation = 6}), {32, 64}, turnedRight, 24},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const auto file = decoded(each.bytes);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->size, (ImagePixelSize{64, 32}));
    EXPECT_EQ(file->displayedSize, each.displayedSize);
    ASSERT_EQ(file->firstImage.width, each.displayedSize.width);
    ASSERT_EQ(file->firstImage.height, each.displayedSize.height);
    const auto corners = quadrantColours(file->firstImage);
    for (std::size_t corner = 0; corner < 4; ++corner) {
      SCOPED_TRACE(corner);
      expectColourNear(corners[corner], each.corners[corner], each.tolerance);
    }
  }
}

TEST(ImageFileDecodingTest, RefusesAnImageOverTheBoundFromItsHeader) {
  const auto quadrants = testing::quadrantImage(64, 48);
  constexpr std::uint64_t kPixels = 64 * 48;
  for (const auto& [name, bytes] : everyFormat()) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(decoded(bytes, {kPixels, 0}).has_value());
    expectFailure(decoded(bytes, {kPixels - 1, 0}), ImageDecodingFailure::tooLarge);
  }
  // Small files stating sizes whose rasters would take gigabytes: refused as too large, not failed while
  // allocating or decoding.
  const NamedFiles huge = {
      {"PNG of 100,000 × 100,000", pngDeclaring(testing::pngFile(quadrants), 100'000, 100'000)},
      {"JPEG of 65,000 × 65,000", jpegDeclaring(testing::jpegFile(quadrants), 65'000, 65'000)},
      {"WebP of 16,383 × 16,383", webpDeclaring(testing::webpFile(quadrants, testing::WebpCompression::lossy), 16'383, 16'383)},
      {"TIFF of 100,000 × 100,000", tiffDeclaring(testing::rgbTiff(quadrants), 100'000, 100'000)},
      {"BMP of 100,000 × 100,000", bmpDeclaring(testing::bmpFile(quadrants), 100'000, 100'000)},
      {"HEIC of 20,000 × 20,000", heifDeclaring(testing::heifFile(quadrants, testing::HeifCodec::hevc), 20'000, 20'000)},
      // Within the bound, but so long that a file lying inside could reach a square of that side.
      {"HEIC of 30,000 × 100", heifDeclaring(testing::heifFile(quadrants, testing::HeifCodec::hevc), 30'000, 100)},
      // HEIF files whose decoder would go by other sizes than the stated ones (within the bound here, so
      // only the check before decoding refuses them).
      {"HEIC grid of 64 × 32 whose canvas is 2,000 × 2,000",
       heifGridCanvasDeclaring(testing::heifFile(testing::quadrantImage(64, 32), testing::HeifCodec::hevc, {.orientation = 6}), 2'000, 2'000)},
      {"HEIC of 64 × 64 coded at 1,024 × 1,024",
       heifDeclaring(testing::heifFile(testing::quadrantImage(1024, 1024), testing::HeifCodec::hevc), 64, 64)},
      {"AVIF of 64 × 64 coded at 1,024 × 1,024",
       heifDeclaring(testing::heifFile(testing::quadrantImage(1024, 1024), testing::HeifCodec::av1), 64, 64)},
  };
  for (const auto& [name, bytes] : huge) {
    SCOPED_TRACE(name);
    expectFailure(decoded(bytes), ImageDecodingFailure::tooLarge);
  }
}

TEST(ImageFileDecodingTest, FailsCleanlyOnCutAndDamagedFiles) {
  for (const auto& [name, bytes] : everyFormat()) {
    SCOPED_TRACE(name);
    // Cut short at several points, and everything past the signature overwritten with noise.
    for (const std::size_t length : {bytes.size() / 4, bytes.size() / 2, bytes.size() * 3 / 4}) {
      SCOPED_TRACE(length);
      expectFailure(decoded(bytes.substr(0, length)), ImageDecodingFailure::undecodable);
    }
    std::string damaged = bytes;
    for (std::size_t at = 16; at < damaged.size(); ++at) damaged[at] = static_cast<char>((at * 131) ^ 0x5A);
    expectFailure(decoded(damaged), ImageDecodingFailure::undecodable);
  }
}

}  // namespace
}  // namespace wayfern
