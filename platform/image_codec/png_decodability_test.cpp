#include "platform/image_codec/png_decodability.hpp"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "platform/image_codec/image_file_encoding.hpp"
#include "platform/image_codec/testing/decoded_image.hpp"

namespace wayfern {
namespace {

std::vector<std::uint8_t> patternedPng(std::uint32_t width, std::uint32_t height) {
  return encodePngFile(testing::patternedImage(width, height, CapturedImagePixelLayout::rgba)).value();
}

void putBigEndianWord(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
  for (int shift = 24, index = 0; shift >= 0; shift -= 8, ++index) bytes[offset + index] = static_cast<std::uint8_t>(value >> shift);
}

// The header chunk made to state another size, its checksum made right again: a small file that
// claims a huge image.
std::vector<std::uint8_t> pngClaimingSize(std::vector<std::uint8_t> bytes, std::uint32_t width, std::uint32_t height) {
  putBigEndianWord(bytes, 16, width);
  putBigEndianWord(bytes, 20, height);
  putBigEndianWord(bytes, 29, static_cast<std::uint32_t>(crc32(0, bytes.data() + 12, 17)));
  return bytes;
}

TEST(PngDecodability, OnlyAWholeImageWithinThePixelLimitDecodes) {
  const auto small = patternedPng(10, 10);
  auto truncated = small;
  truncated.resize(truncated.size() - 16);
  auto damaged = small;
  damaged[damaged.size() - 20] ^= 0xFF;  // inside the image data: its checksum no longer matches
  const auto jpeg = encodeJpegFile(testing::patternedImage(10, 10, CapturedImagePixelLayout::rgba)).value();
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::uint64_t limit;
    bool decodable;
  };
  const std::vector<Case> cases = {
      {"whole", small, kDecodablePngPixelLimit, true},
      {"at the limit", small, 100, true},
      {"above the limit", small, 99, false},
      {"truncated", truncated, kDecodablePngPixelLimit, false},
      {"damaged", damaged, kDecodablePngPixelLimit, false},
      {"jpeg", jpeg, kDecodablePngPixelLimit, false},
      {"signature only", {137, 80, 78, 71, 13, 10, 26, 10}, kDecodablePngPixelLimit, false},
      {"claims 100000 x 100000", pngClaimingSize(small, 100'000, 100'000), kDecodablePngPixelLimit, false},
      {"claims another size", pngClaimingSize(small, 10, 11), kDecodablePngPixelLimit, false},
  };
  for (const auto& c : cases) EXPECT_EQ(isDecodablePng(c.bytes, c.limit), c.decodable) << c.name;
}

}  // namespace
}  // namespace wayfern
