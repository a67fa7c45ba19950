#include "native_host/protocol/fast_base64.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "foundation/text/base64.hpp"

namespace native_host {
namespace {

// The shared codec is the reference: the same text out, and in, exactly the texts it writes.
TEST(FastBase64, WritesAndTakesExactlyWhatTheSharedCodecDoes) {
  std::mt19937 random(7);
  std::string decoded;
  for (std::size_t length = 0; length < 300; ++length) {
    std::string bytes(length, '\0');
    for (auto& byte : bytes) byte = static_cast<char>(random());
    std::string written = "prefix";
    appendBase64(written, bytes);
    const std::string reference = foundation::base64Encode(bytes);
    ASSERT_EQ(written, "prefix" + reference) << length;
    ASSERT_TRUE(decodeCanonicalBase64(reference, decoded)) << length;
    ASSERT_EQ(decoded, bytes) << length;
  }
  const std::string refused[] = {"Y", "YW", "YWJ", "YQ=", "Y===", "====", "YQ==YQ==", "YR==", "YWK=", "YW\nJj",
                                 "YW-_", "YWJj ", "=YWJ", "Y=Jj"};
  for (const auto& text : refused) {
    const auto shared = foundation::base64Decode(text);
    ASSERT_FALSE(shared && foundation::base64Encode(*shared) == text) << text;
    EXPECT_FALSE(decodeCanonicalBase64(text, decoded)) << text;
    EXPECT_TRUE(decoded.empty()) << text;
  }
}

}  // namespace
}  // namespace native_host
