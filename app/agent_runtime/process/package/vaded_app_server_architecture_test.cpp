#include "app/agent_runtime/process/package/vaded_app_server_architecture.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

TEST(VadedAppServerArchitecture, RawValuesReadBackAndAreItsJSON) {
  for (const auto architecture : kAllVadedAppServerArchitectures) {
    EXPECT_EQ(vadedAppServerArchitecture(rawValue(architecture)), architecture);
    EXPECT_EQ(foundation::decodeJSON<VadedAppServerArchitecture>(toJSON(architecture)).value(), architecture);
  }
  EXPECT_EQ(foundation::writeJson(toJSON(VadedAppServerArchitecture::arm64)).value(), "\"arm64\"");
  EXPECT_EQ(foundation::writeJson(toJSON(VadedAppServerArchitecture::x86_64)).value(), "\"x86_64\"");
  EXPECT_EQ(kAllVadedAppServerArchitectures[0], VadedAppServerArchitecture::arm64);
}

TEST(VadedAppServerArchitecture, OnlyTheExactRawValuesDecode) {
  for (const char* text : {"ARM64", "aarch64", "x86-64", "amd64", "arm64 ", ""}) {
    EXPECT_FALSE(vadedAppServerArchitecture(text).has_value()) << text;
    EXPECT_FALSE(foundation::decodeJSON<VadedAppServerArchitecture>(foundation::Json(text)).has_value()) << text;
  }
  EXPECT_FALSE(foundation::decodeJSON<VadedAppServerArchitecture>(foundation::Json(64)).has_value());
}

}  // namespace
}  // namespace wayfern
