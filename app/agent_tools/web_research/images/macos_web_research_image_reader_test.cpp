#include "app/agent_tools/web_research/images/macos_web_research_image_reader.hpp"

#include <gtest/gtest.h>

#include <gif_lib.h>
#include <zlib.h>

#include <array>
#include <span>
#include <string>
#include <vector>

#include "platform/image_codec/image_file_encoding.hpp"
#include "platform/image_codec/testing/decoded_image.hpp"
#include "platform/image_codec/testing/image_fixtures.hpp"

namespace wayfern {
namespace {

std::span<const std::uint8_t> jpegBytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string jpegOf(const CapturedImage& image) { return testing::jpegFile(image); }
std::string pngOf(const CapturedImage& image) { return testing::pngFile(image); }

void putBigEndian32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int index = 0; index < 4; ++index) bytes[at + index] = static_cast<char>(value >> (24 - 8 * index));
}

// `png` declaring another size in its header, its CRC made right: the pixel data stays as small as it was.
std::string withDeclaredSize(std::string png, std::uint32_t width, std::uint32_t height) {
  putBigEndian32(png, 16, width);
  putBigEndian32(png, 20, height);
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
  putBigEndian32(png, 29, static_cast<std::uint32_t>(crc));
  return png;
}

// A JPEG turned by an EXIF orientation.
std::string withOrientation(const std::string& jpeg, std::uint16_t orientation) {
  return testing::jpegWithExif(jpeg, testing::exifOrientationBlock(orientation));
}

int appendGifBytes(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length));
  return length;
}

// An animated GIF of `frames` frames of 40 × 30 on a 40 × 30 screen: the first red with a transparent
// left half, every later one blue. Colour 0 is transparent in the first frame.
std::string animatedGif(int frames) {
  std::string bytes;
  GifFileType* gif = EGifOpen(&bytes, appendGifBytes, nullptr);
  GifColorType colours[4] = {{0, 0, 0}, {220, 20, 20}, {20, 20, 220}, {0, 0, 0}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, 40, 30, 2, 0, map);
  for (int frame = 0; frame < frames; ++frame) {
    GraphicsControlBlock control{};
    control.TransparentColor = frame == 0 ? 0 : NO_TRANSPARENT_COLOR;
    control.DelayTime = 10;
    GifByteType extension[4];
    const auto length = EGifGCBToExtension(&control, extension);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
    EGifPutImageDesc(gif, 0, 0, 40, 30, false, nullptr);
    std::vector<GifPixelType> row(40);
    for (int x = 0; x < 40; ++x) row[static_cast<std::size_t>(x)] = frame == 0 ? (x < 20 ? 0 : 1) : 2;
    for (int y = 0; y < 30; ++y) EGifPutLine(gif, row.data(), 40);
  }
  EGifCloseFile(gif, nullptr);
  GifFreeMapObject(map);
  return bytes;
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
  const auto pixels = previewPixels(previewOrFail(pngOf(testing::plainImage(64, 48, {0, 0, 0, 0}))));
  ASSERT_EQ(pixels.rgba.size(), 64u * 48 * 4);
  for (std::size_t at = 0; at < pixels.rgba.size(); at += 4) {
    ASSERT_GE(pixels.rgba[at], 250);
    ASSERT_GE(pixels.rgba[at + 1], 250);
    ASSERT_GE(pixels.rgba[at + 2], 250);
  }
}

TEST(MacOSWebResearchImageReaderTest, TurnsThePreviewAsTheImageDisplays) {
  // Stored 2,000 × 1,000, displayed a quarter turned: the preview stands upright, the sizes stay stored.
  const auto preview = previewOrFail(withOrientation(jpegOf(testing::plainImage(2000, 1000, {200, 30, 30, 255})), 6));
  EXPECT_EQ(preview.width, 2000);
  EXPECT_EQ(preview.height, 1000);
  const auto pixels = previewPixels(preview);
  EXPECT_EQ(pixels.width, 800u);
  EXPECT_EQ(pixels.height, 1600u);
}

TEST(MacOSWebResearchImageReaderTest, CountsTheFramesAnAnimatedPNGDeclares) {
  const auto still = pngOf(testing::plainImage(8, 8, {1, 2, 3, 255}));
  std::string control(8, '\0');
  putBigEndian32(control, 0, 12);
  const auto animated = testing::pngWithChunk(still, "acTL", control);
  EXPECT_EQ(previewOrFail(still).frameCount, 1);
  EXPECT_EQ(previewOrFail(animated).frameCount, 12);
}

TEST(MacOSWebResearchImageReaderTest, PreviewsTheFirstFrameOfAnAnimatedGIFAndCountsItsFrames) {
  const auto preview = previewOrFail(animatedGif(12));
  EXPECT_EQ(preview.width, 40);
  EXPECT_EQ(preview.height, 30);
  EXPECT_EQ(preview.frameCount, 12);
  const auto pixels = previewPixels(preview);
  ASSERT_EQ(pixels.width, 40u);
  ASSERT_EQ(pixels.height, 30u);
  const auto at = [&](std::size_t x, std::size_t y) { return pixels.rgba.data() + (y * 40 + x) * 4; };
  EXPECT_GE(at(5, 15)[0], 240);  // transparent in the first frame: white
  EXPECT_GE(at(5, 15)[2], 240);
  EXPECT_GE(at(35, 15)[0], 180);  // red, not the blue of the later frames
  EXPECT_LE(at(35, 15)[2], 80);
}

testing::Rgba colourAt(const testing::DecodedImage& pixels, std::uint32_t x, std::uint32_t y) {
  const auto* pixel = pixels.rgba.data() + (static_cast<std::size_t>(y) * pixels.width + x) * 4;
  return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

void expectColourNear(testing::Rgba actual, testing::Rgba expected, int tolerance) {
  for (int channel = 0; channel < 3; ++channel) {
    EXPECT_NEAR(actual[channel], expected[channel], tolerance) << "channel " << channel;
  }
}

// The quadrant image with its top-left quadrant transparent: white in every preview.
CapturedImage quadrantsWithClearCorner(std::uint32_t width, std::uint32_t height) {
  auto image = testing::quadrantImage(width, height);
  for (std::uint32_t y = 0; y < height / 2; ++y) {
    for (std::uint32_t x = 0; x < width / 2; ++x) image.bytes[y * image.bytesPerRow + x * 4 + 3] = 0;
  }
  return image;
}

constexpr testing::Rgba kWhite{255, 255, 255, 255};
// 0 % cyan, 50 % magenta, 100 % yellow, 20 % black: (255 × 0.8, 127 × 0.8, 0) in RGB.
constexpr std::array<std::uint8_t, 4> kOrangeInk{0, 128, 255, 51};
constexpr testing::Rgba kOrange{204, 102, 0, 255};

struct FormatCase {
  const char* name;
  std::string bytes;
  std::int64_t width;
  std::int64_t height;
  std::int64_t frameCount;
  std::array<testing::Rgba, 4> quadrants;  // top left, top right, bottom left, bottom right of the preview
};

std::array<testing::Rgba, 4> stillQuadrants(testing::Rgba topLeft = testing::kTopLeftRed) {
  return {topLeft, testing::kTopRightGreen, testing::kBottomLeftBlue, testing::kBottomRightYellow};
}

std::array<testing::Rgba, 4> oneColour(testing::Rgba colour) { return {colour, colour, colour, colour}; }

TEST(MacOSWebResearchImageReaderTest, PreviewsEveryFormatAtItsSizeInItsColours) {
  const auto quadrants = testing::quadrantImage(64, 48);
  const auto clearCorner = quadrantsWithClearCorner(64, 48);
  // Each frame differs from the one before: the encoder merges equal neighbours.
  const std::vector<CapturedImage> frames = {quadrants, testing::plainImage(64, 48, testing::kBottomLeftBlue),
                                             testing::plainImage(64, 48, testing::kBottomRightYellow)};
  const std::vector<FormatCase> cases = {
      {"lossy WebP", testing::webpFile(quadrants, testing::WebpCompression::lossy), 64, 48, 1, stillQuadrants()},
      {"lossless WebP with a transparent corner", testing::webpFile(clearCorner, testing::WebpCompression::lossless), 64,
       48, 1, stillQuadrants(kWhite)},
      {"animated WebP of three frames", testing::animatedWebp(frames), 64, 48, 3, stillQuadrants()},
      {"RGB TIFF", testing::rgbTiff(quadrants), 64, 48, 1, stillQuadrants()},
      {"RGBA TIFF with a transparent corner", testing::rgbTiff(clearCorner, {.alpha = true}), 64, 48, 1,
       stillQuadrants(kWhite)},
      {"TIFF of three pages", testing::rgbTiff(quadrants, {.pages = 3}), 64, 48, 3, stillQuadrants()},
      {"CMYK TIFF", testing::cmykTiff(40, 30, kOrangeInk), 40, 30, 1, oneColour(kOrange)},
      {"BMP", testing::bmpFile(quadrants), 64, 48, 1, stillQuadrants()},
      {"HEIC", testing::heifFile(quadrants, testing::HeifCodec::hevc), 64, 48, 1, stillQuadrants()},
      {"AVIF", testing::heifFile(quadrants, testing::HeifCodec::av1), 64, 48, 1, stillQuadrants()},
      {"Adobe CMYK JPEG", testing::inkJpeg(40, 30, kOrangeInk, testing::InkJpeg::adobeCmyk), 40, 30, 1,
       oneColour(kOrange)},
      {"Adobe YCCK JPEG", testing::inkJpeg(40, 30, kOrangeInk, testing::InkJpeg::adobeYcck), 40, 30, 1,
       oneColour(kOrange)},
      {"CMYK JPEG without the Adobe marker", testing::inkJpeg(40, 30, kOrangeInk, testing::InkJpeg::plainCmyk), 40, 30,
       1, oneColour(kOrange)},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const auto preview = MacOSWebResearchImageReader::preview(each.bytes);
    EXPECT_TRUE(preview.has_value());
    if (!preview) continue;
    EXPECT_EQ(preview->width, each.width);
    EXPECT_EQ(preview->height, each.height);
    EXPECT_EQ(preview->frameCount, each.frameCount);
    const auto pixels = previewPixels(*preview);
    EXPECT_EQ(pixels.width, static_cast<std::uint32_t>(each.width));
    EXPECT_EQ(pixels.height, static_cast<std::uint32_t>(each.height));
    if (pixels.width != each.width || pixels.height != each.height) continue;
    const std::uint32_t left = pixels.width / 4, right = pixels.width * 3 / 4;
    const std::uint32_t top = pixels.height / 4, bottom = pixels.height * 3 / 4;
    expectColourNear(colourAt(pixels, left, top), each.quadrants[0], 24);
    expectColourNear(colourAt(pixels, right, top), each.quadrants[1], 24);
    expectColourNear(colourAt(pixels, left, bottom), each.quadrants[2], 24);
    expectColourNear(colourAt(pixels, right, bottom), each.quadrants[3], 24);
  }
}

TEST(MacOSWebResearchImageReaderTest, FailsWithRenderingFailedForWhatItCannotShow) {
  const auto png = pngOf(testing::plainImage(16, 16, {9, 9, 9, 255}));
  auto hugeJpeg = jpegOf(testing::plainImage(16, 16, {9, 9, 9, 255}));
  const auto frame = hugeJpeg.find("\xFF\xC0");
  ASSERT_NE(frame, std::string::npos);
  hugeJpeg[frame + 5] = hugeJpeg[frame + 6] = hugeJpeg[frame + 7] = hugeJpeg[frame + 8] = '\xFF';  // 65,535 square
  auto hugeGif = animatedGif(1);
  hugeGif[6] = hugeGif[7] = hugeGif[8] = hugeGif[9] = '\xFF';  // the logical screen's width and height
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
      {"a GIF declaring a 65,535 × 65,535 screen", hugeGif},
      {"a GIF without frames", animatedGif(0)},
      {"a GIF cut in its first frame", animatedGif(1).substr(0, 40)},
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
