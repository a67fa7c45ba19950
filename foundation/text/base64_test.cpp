#include "foundation/text/base64.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace foundation {
namespace {

struct EncodingCase {
  std::string_view bytes;
  std::string_view standard;
  std::string_view url;
};

// RFC 4648 section 10, plus bytes whose encodings differ between the two alphabets.
constexpr std::array kEncodingCases = {
    EncodingCase{"", "", ""},
    EncodingCase{"f", "Zg==", "Zg"},
    EncodingCase{"fo", "Zm8=", "Zm8"},
    EncodingCase{"foo", "Zm9v", "Zm9v"},
    EncodingCase{"foob", "Zm9vYg==", "Zm9vYg"},
    EncodingCase{"fooba", "Zm9vYmE=", "Zm9vYmE"},
    EncodingCase{"foobar", "Zm9vYmFy", "Zm9vYmFy"},
    EncodingCase{"\xFB\xFF\xBF", "+/+/", "-_-_"},
    EncodingCase{std::string_view("\x00\x00\xFE", 3), "AAD+", "AAD-"},
};

TEST(Base64, EncodesAndDecodesKnownVectorsInBothAlphabets) {
  for (const auto& entry : kEncodingCases) {
    SCOPED_TRACE(entry.standard);
    EXPECT_EQ(base64Encode(entry.bytes), entry.standard);
    EXPECT_EQ(base64Decode(entry.standard), std::string(entry.bytes));
    EXPECT_EQ(base64URLEncode(entry.bytes), entry.url);
    EXPECT_EQ(base64URLDecode(entry.url), std::string(entry.bytes));
    // The padded form is accepted by the URL decoder as well.
    std::string paddedURL(entry.url);
    paddedURL.append((4 - paddedURL.size() % 4) % 4, '=');
    EXPECT_EQ(base64URLDecode(paddedURL), std::string(entry.bytes));
  }
}

TEST(Base64, ByteSpanOverloadEncodesLikeTheTextOverload) {
  const std::array<std::uint8_t, 4> bytes = {0x00, 0x10, 0x83, 0xFF};
  EXPECT_EQ(base64Encode(std::span<const std::uint8_t>(bytes)), "ABCD/w==");
}

TEST(Base64, EveryByteValueRoundTrips) {
  std::string allBytes;
  for (int value = 0; value < 256; ++value) allBytes += static_cast<char>(value);
  // Each length modulo 3 ends the encoding differently.
  for (std::size_t length : {254u, 255u, 256u}) {
    const std::string bytes = allBytes.substr(0, length);
    EXPECT_EQ(base64Decode(base64Encode(bytes)), bytes);
    EXPECT_EQ(base64URLDecode(base64URLEncode(bytes)), bytes);
  }
}

struct RejectedCase {
  std::string_view text;
  std::string_view why;
};

TEST(Base64, StandardDecoderRejectsEverythingButCanonicalPaddedText) {
  constexpr std::array kRejected = {
      RejectedCase{"Zg", "missing padding"},
      RejectedCase{"Zm8", "missing padding"},
      RejectedCase{"Zg=", "incomplete padding"},
      RejectedCase{"Zg===", "too much padding"},
      RejectedCase{"Z===", "a lone character cannot hold a byte"},
      RejectedCase{"====", "padding alone"},
      RejectedCase{"Zm9v====", "a padding-only group"},
      RejectedCase{"Zg==Zm8=", "padding before the end"},
      RejectedCase{"Z=g=", "padding inside a group"},
      RejectedCase{"Zm9vY", "impossible length"},
      RejectedCase{"Zm9v\n", "white space"},
      RejectedCase{" Zm9v", "white space"},
      RejectedCase{"Zm 9v", "white space"},
      RejectedCase{"Zm9-", "URL alphabet"},
      RejectedCase{"Zm9_", "URL alphabet"},
      RejectedCase{"Zm9*", "outside every alphabet"},
      RejectedCase{"Zh==", "non-zero trailing bits"},
      RejectedCase{"Zm9=", "non-zero trailing bits"},
      RejectedCase{std::string_view("Zm\0v", 4), "NUL character"},
      RejectedCase{"Zm\xC3\xA9", "non-ASCII character"},
  };
  for (const auto& entry : kRejected) {
    SCOPED_TRACE(entry.why);
    EXPECT_EQ(base64Decode(entry.text), std::nullopt) << entry.text;
  }
}

TEST(Base64, URLDecoderRejectsEverythingButTheURLAlphabetWithOptionalPadding) {
  constexpr std::array kRejected = {
      RejectedCase{"Zg=", "incomplete padding"},
      RejectedCase{"Zg===", "too much padding"},
      RejectedCase{"Z", "impossible length"},
      RejectedCase{"Zm9vY", "impossible length"},
      RejectedCase{"Z===", "a lone character cannot hold a byte"},
      RejectedCase{"Zm9v====", "a padding-only group"},
      RejectedCase{"Zg==Zm8", "padding before the end"},
      RejectedCase{"Zm9+", "standard alphabet"},
      RejectedCase{"Zm9/", "standard alphabet"},
      RejectedCase{"Zm9v ", "white space"},
      RejectedCase{"Zh", "non-zero trailing bits"},
      RejectedCase{"Zm9", "non-zero trailing bits"},
  };
  for (const auto& entry : kRejected) {
    SCOPED_TRACE(entry.why);
    EXPECT_EQ(base64URLDecode(entry.text), std::nullopt) << entry.text;
  }
}

}  // namespace
}  // namespace foundation
