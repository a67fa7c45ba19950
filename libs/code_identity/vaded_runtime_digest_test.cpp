#include "libs/code_identity/vaded_runtime_digest.hpp"

#include <gtest/gtest.h>

#include <string>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

const std::string kValid = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(VadedRuntimeDigest, AcceptsExactly64LowercaseHexDigits) {
  ASSERT_TRUE(VadedRuntimeDigest::make(kValid).has_value());
  EXPECT_EQ(VadedRuntimeDigest::make(kValid)->rawValue(), kValid);
  EXPECT_EQ(foundation::writeJson(toJSON(*VadedRuntimeDigest::make(kValid))).value(), "\"" + kValid + "\"");
  EXPECT_EQ(foundation::decodeJSON<VadedRuntimeDigest>(foundation::Json(kValid)).value(), *VadedRuntimeDigest::make(kValid));
}

TEST(VadedRuntimeDigest, RefusesEveryOtherText) {
  std::string upperCase = kValid;
  upperCase[1] = 'A';
  std::string nonHex = kValid;
  nonHex[63] = 'g';
  const std::string cases[] = {upperCase, kValid.substr(0, 63), kValid + "0", nonHex, "", std::string(64, ' ')};
  for (const auto& text : cases) {
    EXPECT_FALSE(VadedRuntimeDigest::make(text).has_value()) << text;
    EXPECT_FALSE(foundation::decodeJSON<VadedRuntimeDigest>(foundation::Json(text)).has_value()) << text;
  }
  EXPECT_FALSE(foundation::decodeJSON<VadedRuntimeDigest>(foundation::Json(1)).has_value());
}

}  // namespace
}  // namespace wayfern
