// The capture answer's checks, in their order: the answer's shape, the base64 shape and alphabet, the
// budget before any decoding, canonical decoding, and the PNG signature and IHDR header.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_provider/page_operations/screenshot/screenshot_capture_decoding.hpp"
#include "foundation/text/base64.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonObject;

// The signature and an IHDR chunk of `length` with `type`, `width` and `height`; no CRC check is made.
std::vector<std::uint8_t> pngHeader(std::uint32_t width, std::uint32_t height, std::uint32_t length = 13,
                                    std::string_view type = "IHDR") {
  std::vector<std::uint8_t> bytes{137, 80, 78, 71, 13, 10, 26, 10};
  const auto push32 = [&](std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<std::uint8_t>(value >> shift));
  };
  push32(length);
  bytes.insert(bytes.end(), type.begin(), type.end());
  push32(width);
  push32(height);
  bytes.insert(bytes.end(), {8, 6, 0, 0, 0});
  push32(0);  // CRC
  return bytes;
}

std::string encoded(const std::vector<std::uint8_t>& bytes) { return foundation::base64Encode(bytes); }

Json answer(std::string data) { return JsonObject{{"data", std::move(data)}}; }

// The evidence of a refusal, or the limit case's observed bytes, or "ok".
std::string captureOutcome(const Json& response) {
  auto decoded = decodeScreenshotCapture(response);
  if (decoded) return "ok " + std::to_string(decoded->width) + "x" + std::to_string(decoded->height);
  if (decoded.error().kind() == BrowserProgramFailure::Case::screenshotLimitExceeded) {
    const auto& limit = decoded.error().payloadAs<ByteCountLimitPayload>();
    return "limit " + std::to_string(limit.observedBytes) + "/" + std::to_string(limit.maximumBytes);
  }
  EXPECT_EQ(decoded.error().kind(), BrowserProgramFailure::Case::pageScreenshotInvalid);
  return decoded.error().payloadAs<std::string>();
}

TEST(ScreenshotCaptureDecoding, RefusesEveryAnswerThatIsNotOneCanonicalPNG) {
  auto header = pngHeader(1, 1);
  auto withExtra = header;
  withExtra.insert(withExtra.end(), {1, 2, 3, 4, 5});
  const struct {
    const char* name;
    Json response;
    std::string expected;
  } cases[] = {
      {"a 33-byte PNG of 1 x 1", answer(encoded(header)), "ok 1x1"},
      {"a header followed by more bytes", answer(encoded(withExtra)), "ok 1x1"},
      {"a wide image", answer(encoded(pngHeader(4'000'000'000u, 7))), "ok 4000000000x7"},
      {"not an object", Json("data"), "capture-result-invalid"},
      {"another key beside data", JsonObject{{"data", encoded(header)}, {"extra", 1}}, "capture-result-invalid"},
      {"data not a string", JsonObject{{"data", 12}}, "capture-result-invalid"},
      {"no data", JsonObject{}, "capture-result-invalid"},
      {"empty text", answer(""), "capture-data-base64-shape-invalid"},
      {"length not a multiple of four", answer("QUJDRA"), "capture-data-base64-shape-invalid"},
      {"a character outside the alphabet", answer("QU*D"), "capture-data-base64-alphabet-invalid"},
      {"url-safe characters", answer("QU-_"), "capture-data-base64-alphabet-invalid"},
      {"an = before the padding", answer("Q=JD"), "capture-data-base64-alphabet-invalid"},
      {"three = of padding", answer("Q==="), "capture-data-base64-alphabet-invalid"},
      {"a line break", answer("QUJD\nQUJ"), "capture-data-base64-alphabet-invalid"},
      {"four symbols give three bytes, no PNG", answer("QUJD"), "capture-data-png-header-invalid"},
      {"one = gives two bytes, no PNG", answer("QUI="), "capture-data-png-header-invalid"},
      {"unused bits set in the last symbol", answer("QUJ="), "capture-data-not-canonical-base64"},
      {"unused bits set before ==", answer("QR=="), "capture-data-not-canonical-base64"},
      {"32 bytes", answer(encoded(std::vector<std::uint8_t>(header.begin(), header.end() - 1))),
       "capture-data-png-header-invalid"},
      {"a wrong signature", answer(encoded([&] { auto b = header; b[1] = 'Q'; return b; }())),
       "capture-data-png-header-invalid"},
      {"a first chunk of 12 bytes", answer(encoded(pngHeader(1, 1, 12))), "capture-data-png-header-invalid"},
      {"a first chunk that is not IHDR", answer(encoded(pngHeader(1, 1, 13, "IDAT"))),
       "capture-data-png-header-invalid"},
      {"width 0", answer(encoded(pngHeader(0, 1))), "capture-data-png-header-invalid"},
      {"height 0", answer(encoded(pngHeader(1, 0))), "capture-data-png-header-invalid"},
  };
  for (const auto& each : cases) EXPECT_EQ(captureOutcome(each.response), each.expected) << each.name;
}

TEST(ScreenshotCaptureDecoding, ChecksTheBudgetOnTheLengthTheTextPromises) {
  // 22,369,624 characters with "==": 16,777,216 bytes, allowed (zeros, so no PNG); with one "=", one more.
  std::string atLimit(22'369'622, 'A');
  atLimit += "==";
  EXPECT_EQ(captureOutcome(answer(atLimit)), "capture-data-png-header-invalid");
  std::string overLimit(22'369'623, 'A');
  overLimit += "=";
  EXPECT_EQ(captureOutcome(answer(overLimit)), "limit 16777217/16777216");
  // The alphabet is checked before the budget.
  overLimit[5] = '!';
  EXPECT_EQ(captureOutcome(answer(overLimit)), "capture-data-base64-alphabet-invalid");
}

TEST(ScreenshotCaptureDecoding, ReadsBigEndianNumbersOnlyInsideTheBuffer) {
  const std::vector<std::uint8_t> bytes{0x01, 0x02, 0x03, 0x04, 0xFF};
  EXPECT_EQ(readBigEndianUInt32(bytes, 0), 0x01020304u);
  EXPECT_EQ(readBigEndianUInt32(bytes, 1), 0x020304FFu);
  EXPECT_EQ(readBigEndianUInt32(bytes, 2), std::nullopt);
  EXPECT_EQ(readBigEndianUInt32(bytes, -1), std::nullopt);
  EXPECT_EQ(readBigEndianUInt32(bytes, 1'000), std::nullopt);
}

}  // namespace
}  // namespace browser_provider
