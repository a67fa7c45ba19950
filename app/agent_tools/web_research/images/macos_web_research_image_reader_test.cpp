#include "app/agent_tools/web_research/images/macos_web_research_image_reader.hpp"

#include <gtest/gtest.h>

#include <zlib.h>

#include <array>
#include <span>
#include <string>
#include <vector>

#include "app/agent_tools/web_research/images/image_frame_count.hpp"
#include "platform/image_codec/image_file_encoding.hpp"
#include "platform/image_codec/testing/decoded_image.hpp"

namespace wayfern {
namespace {

std::string textOf(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::span<const std::uint8_t> jpegBytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// An `rgba` raster of one colour.
CapturedImage plainImage(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba) {
  CapturedImage image{width, height, static_cast<std::size_t>(width) * 4, CapturedImagePixelLayout::rgba, {}};
  image.bytes.resize(image.bytesPerRow * height);
  for (std::size_t at = 0; at < image.bytes.size(); at += 4) std::copy(rgba.begin(), rgba.end(), image.bytes.begin() + at);
  return image;
}

std::string jpegOf(const CapturedImage& image) { return textOf(*encodeJpegFile(image, 90)); }
std::string pngOf(const CapturedImage& image) { return textOf(*encodePngFile(image)); }

void putBigEndian32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int index = 0; index < 4; ++index) bytes[at + index] = static_cast<char>(value >> (24 - 8 * index));
}

std::uint32_t crcOf(std::string_view bytes) {
  return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// A PNG chunk: length, type, data, CRC of type and data.
std::string pngChunk(std::string_view type, std::string_view data) {
  std::string chunk(4, '\0');
  putBigEndian32(chunk, 0, static_cast<std::uint32_t>(data.size()));
  chunk += type;
  chunk += data;
  std::string crc(4, '\0');
  putBigEndian32(crc, 0, crcOf(chunk.substr(4)));
  return chunk + crc;
}

// `png` declaring another size in its header, its CRC made right: the pixel data stays as small as it was.
std::string withDeclaredSize(std::string png, std::uint32_t width, std::uint32_t height) {
  putBigEndian32(png, 16, width);
  putBigEndian32(png, 20, height);
  putBigEndian32(png, 29, crcOf(std::string_view(png).substr(12, 17)));
  return png;
}

// A JPEG turned by an EXIF orientation: an APP1 segment right after the start of image.
std::string withOrientation(const std::string& jpeg, std::uint16_t orientation) {
  std::string tiff("MM\0\x2A\0\0\0\x08", 8);
  tiff += std::string("\0\x01", 2);                                    // one entry
  tiff += std::string("\x01\x12\0\x03\0\0\0\x01", 8);                  // orientation, SHORT, count 1
  tiff += {static_cast<char>(orientation >> 8), static_cast<char>(orientation & 0xFF), 0, 0};
  tiff += std::string(4, '\0');                                        // no next directory
  const std::string payload = std::string("Exif\0\0", 6) + tiff;
  const auto length = static_cast<std::uint16_t>(payload.size() + 2);
  std::string segment = {static_cast<char>(0xFF), static_cast<char>(0xE1), static_cast<char>(length >> 8),
                         static_cast<char>(length & 0xFF)};
  return jpeg.substr(0, 2) + segment + payload + jpeg.substr(2);
}

MacOSWebResearchImageReader::Preview previewOrFail(const std::string& bytes) {
  auto preview = MacOSWebResearchImageReader::preview(bytes);
  EXPECT_TRUE(preview.has_value());
  return preview.value_or(MacOSWebResearchImageReader::Preview{});
}

testing::DecodedImage previewPixels(const MacOSWebResearchImageReader::Preview& preview) {
  auto decoded = testing::decodeJpeg(jpegBytesOf(preview.jpeg));
  EXPECT_TRUE(decoded.has_value());
  return decoded.value_or(testing::DecodedImage{});
}

TEST(MacOSWebResearchImageReaderTest, PreviewsALargePhotographAtTheBoundKeepingItsOwnSize) {
  const auto preview = previewOrFail(jpegOf(testing::patternedImage(4000, 3000, CapturedImagePixelLayout::rgba)));
  EXPECT_EQ(preview.width, 4000);
  EXPECT_EQ(preview.height, 3000);
  EXPECT_EQ(preview.frameCount, 1);
  const auto pixels = previewPixels(preview);
  EXPECT_EQ(pixels.width, 1600u);
  EXPECT_EQ(pixels.height, 1200u);
}

TEST(MacOSWebResearchImageReaderTest, KeepsSmallImagesAtTheirSize) {
  const auto pixels = previewPixels(previewOrFail(pngOf(testing::patternedImage(300, 200, CapturedImagePixelLayout::rgba))));
  EXPECT_EQ(pixels.width, 300u);
  EXPECT_EQ(pixels.height, 200u);
}

TEST(MacOSWebResearchImageReaderTest, PutsTransparentAreasOnWhite) {
  const auto pixels = previewPixels(previewOrFail(pngOf(plainImage(64, 48, {0, 0, 0, 0}))));
  ASSERT_EQ(pixels.rgba.size(), 64u * 48 * 4);
  for (std::size_t at = 0; at < pixels.rgba.size(); at += 4) {
    ASSERT_GE(pixels.rgba[at], 250);
    ASSERT_GE(pixels.rgba[at + 1], 250);
    ASSERT_GE(pixels.rgba[at + 2], 250);
  }
}

TEST(MacOSWebResearchImageReaderTest, TurnsThePreviewAsTheImageDisplays) {
  // Stored 2,000 × 1,000, displayed a quarter turned: the preview stands upright, the sizes stay stored.
  const auto preview = previewOrFail(withOrientation(jpegOf(plainImage(2000, 1000, {200, 30, 30, 255})), 6));
  EXPECT_EQ(preview.width, 2000);
  EXPECT_EQ(preview.height, 1000);
  const auto pixels = previewPixels(preview);
  EXPECT_EQ(pixels.width, 800u);
  EXPECT_EQ(pixels.height, 1600u);
}

TEST(MacOSWebResearchImageReaderTest, CountsTheFramesAnAnimatedPNGDeclares) {
  const auto still = pngOf(plainImage(8, 8, {1, 2, 3, 255}));
  // The animation control chunk goes right after the header chunk (8 signature + 25 header bytes).
  std::string control(8, '\0');
  putBigEndian32(control, 0, 12);
  const auto animated = still.substr(0, 33) + pngChunk("acTL", control) + still.substr(33);
  EXPECT_EQ(imageFrameCount(still), 1);
  EXPECT_EQ(imageFrameCount(animated), 12);
  EXPECT_EQ(previewOrFail(animated).frameCount, 12);
}

TEST(MacOSWebResearchImageReaderTest, FailsWithRenderingFailedForWhatItCannotShow) {
  const auto png = pngOf(plainImage(16, 16, {9, 9, 9, 255}));
  auto hugeJpeg = jpegOf(plainImage(16, 16, {9, 9, 9, 255}));
  const auto frame = hugeJpeg.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  hugeJpeg[frame + 5] = hugeJpeg[frame + 6] = hugeJpeg[frame + 7] = hugeJpeg[frame + 8] = '\xFF';  // 65,535 square
  struct UndecodableImage {
    const char* name;
    std::string bytes;
  };
  const std::vector<UndecodableImage> cases = {
      {"no image", "%PDF-1.4 not an image"},
      {"empty", ""},
      {"a cut PNG", png.substr(0, 40)},
      {"a PNG declaring 100,000 × 100,000 pixels", withDeclaredSize(png, 100'000, 100'000)},
      {"a PNG declaring no width", withDeclaredSize(png, 0, 16)},
      {"a JPEG declaring 65,535 × 65,535 pixels", hugeJpeg},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const auto preview = MacOSWebResearchImageReader::preview(each.bytes);
    ASSERT_FALSE(preview.has_value());
    EXPECT_EQ(preview.error(), WebResearchFailure::plain(WebResearchFailure::Case::renderingFailed));
  }
}

}  // namespace
}  // namespace wayfern
