#include "app/computer_use/image_encoding/captured_image_encoding.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "platform/image_codec/image_pixel_size.hpp"
#include "platform/image_codec/testing/decoded_image.hpp"

namespace wayfern {
namespace {

using testing::patternedImage;

// The chunk types of a PNG file in order, or nothing when the bytes are not chunked as PNG.
std::vector<std::string> pngChunkTypes(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::string> types;
  std::size_t offset = 8;
  while (offset + 12 <= bytes.size()) {
    const std::size_t length = (std::size_t{bytes[offset]} << 24) | (std::size_t{bytes[offset + 1]} << 16) |
                               (std::size_t{bytes[offset + 2]} << 8) | bytes[offset + 3];
    types.emplace_back(reinterpret_cast<const char*>(bytes.data() + offset + 4), 4);
    offset += 12 + length;
  }
  EXPECT_EQ(offset, bytes.size());
  return types;
}

TEST(CapturedImageEncoding, PngIsRepeatableByteForByteAndDecodesToTheSamePixels) {
  for (const auto layout : {CapturedImagePixelLayout::bgrx, CapturedImagePixelLayout::rgba}) {
    SCOPED_TRACE(std::string(foundation::caseName(layout)));
    const auto image = patternedImage(97, 61, layout, /*rowPadding=*/12);
    const auto first = encodeCapturedImage(image, 7, ComputerCaptureImageFormat::png);
    ASSERT_TRUE(first.has_value());
    const auto second = encodeCapturedImage(patternedImage(97, 61, layout, 12), 7, ComputerCaptureImageFormat::png);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*first, *second);

    const auto decoded = testing::decodePng(*first);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, 97u);
    EXPECT_EQ(decoded->height, 61u);
    EXPECT_EQ(decoded->rgba, testing::rgbaPixels(image));

    const auto chunks = pngChunkTypes(*first);
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front(), "IHDR");
    EXPECT_EQ(chunks.back(), "IEND");
    for (std::size_t index = 1; index + 1 < chunks.size(); ++index) EXPECT_EQ(chunks[index], "IDAT");
  }
}

TEST(CapturedImageEncoding, JpegHoldsTheWholeImageAtItsSize) {
  for (const auto layout : {CapturedImagePixelLayout::bgrx, CapturedImagePixelLayout::rgba}) {
    SCOPED_TRACE(std::string(foundation::caseName(layout)));
    const auto image = patternedImage(120, 45, layout, 4);
    const auto bytes = encodeCapturedImage(image, 9, ComputerCaptureImageFormat::jpeg);
    ASSERT_TRUE(bytes.has_value());
    ASSERT_GE(bytes->size(), 4u);
    EXPECT_EQ((*bytes)[0], 0xFF);
    EXPECT_EQ((*bytes)[1], 0xD8);
    EXPECT_EQ((*bytes)[bytes->size() - 2], 0xFF);
    EXPECT_EQ((*bytes)[bytes->size() - 1], 0xD9);
    const auto decoded = testing::decodeJpeg(*bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->width, 120u);
    EXPECT_EQ(decoded->height, 45u);
    // Lossy, but the colours stay where they were: compare the mean error over the colour channels.
    const auto expected = testing::rgbaPixels(image);
    double error = 0;
    for (std::size_t index = 0; index < expected.size(); ++index) {
      if (index % 4 != 3) error += std::abs(int{expected[index]} - int{decoded->rgba[index]});
    }
    EXPECT_LT(error / (120.0 * 45 * 3), 12.0);
  }
}

TEST(CapturedImageEncoding, RefusedImagesFailWithTheCallersWindowNumberAndNoBytes) {
  auto shortRows = patternedImage(10, 10, CapturedImagePixelLayout::bgrx);
  shortRows.bytesPerRow = 39;
  auto missingRows = patternedImage(10, 10, CapturedImagePixelLayout::rgba);
  missingRows.bytes.resize(missingRows.bytes.size() - 1);
  auto noWidth = patternedImage(1, 1, CapturedImagePixelLayout::bgrx);
  noWidth.width = 0;
  auto noHeight = patternedImage(1, 1, CapturedImagePixelLayout::bgrx);
  noHeight.height = 0;
  // Wider than a JPEG can be (65,500 pixels): the encoder itself refuses it.
  const auto tooWideForJpeg = patternedImage(70'000, 1, CapturedImagePixelLayout::bgrx);
  const struct {
    const char* name;
    const CapturedImage& image;
    ComputerCaptureImageFormat format;
    std::uint32_t windowID;
  } cases[] = {
      {"rows shorter than the width", shortRows, ComputerCaptureImageFormat::png, 0},
      {"bytes missing for the last row", missingRows, ComputerCaptureImageFormat::jpeg, 1},
      {"no width", noWidth, ComputerCaptureImageFormat::png, 4711},
      {"no height", noHeight, ComputerCaptureImageFormat::jpeg, 4294967295u},
      {"too wide for the JPEG encoder", tooWideForJpeg, ComputerCaptureImageFormat::jpeg, 12},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const auto bytes = encodeCapturedImage(test.image, test.windowID, test.format);
    ASSERT_FALSE(bytes.has_value());
    EXPECT_EQ(bytes.error(), ComputerCaptureFailure::of(ComputerCaptureFailure::Case::imageEncodingFailed, test.windowID));
  }
  // The same wide row is a valid PNG.
  EXPECT_TRUE(encodeCapturedImage(tooWideForJpeg, 12, ComputerCaptureImageFormat::png).has_value());
}

TEST(ImagePixelSize, ReadsTheHeaderOfPngAndJpegFilesOnly) {
  const auto png = *encodeCapturedImage(patternedImage(33, 17, CapturedImagePixelLayout::rgba), 1,
                                        ComputerCaptureImageFormat::png);
  const auto jpeg = *encodeCapturedImage(patternedImage(40, 3, CapturedImagePixelLayout::bgrx), 1,
                                         ComputerCaptureImageFormat::jpeg);
  EXPECT_EQ(readImagePixelSize(png), (ImagePixelSize{33, 17}));
  EXPECT_EQ(readImagePixelSize(jpeg), (ImagePixelSize{40, 3}));

  auto damagedHeader = png;
  damagedHeader[20] ^= 0x40;  // inside IHDR: its checksum no longer matches
  const std::vector<std::uint8_t> truncatedPng(png.begin(), png.begin() + 20);
  const std::vector<std::uint8_t> truncatedJpeg(jpeg.begin(), jpeg.begin() + 10);
  const std::vector<std::uint8_t> text{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
  for (const std::vector<std::uint8_t>* bytes : {&std::as_const(damagedHeader), &truncatedPng, &truncatedJpeg, &text}) {
    EXPECT_EQ(readImagePixelSize(*bytes), std::nullopt);
  }
  EXPECT_EQ(readImagePixelSize({}), std::nullopt);
}

}  // namespace
}  // namespace wayfern
