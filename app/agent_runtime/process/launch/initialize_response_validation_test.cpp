#include "app/agent_runtime/process/launch/initialize_response_validation.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace wayfern {
namespace {

const std::filesystem::path configuredHome = "/home/user/.vaded";

VadedInitializeResponse validResponse() { return {"vaded-app-server/0.156.0", "/home/user/.vaded", "unix", "macos"}; }

TEST(ValidateInitializeResponse, AcceptsAnAnswerForTheConfiguredHomeThroughAnySpellingOfIt) {
  for (const char* home :
       {"/home/user/.vaded", "/home/user/./.vaded", "/home/user/.vaded/", "/home/x/../user/.vaded"}) {
    VadedInitializeResponse response = validResponse();
    response.vadedHome = home;
    EXPECT_TRUE(validateInitializeResponse(response, configuredHome)) << home;
  }
  EXPECT_TRUE(validateInitializeResponse(validResponse(), "/home/user/./.vaded/"));
}

TEST(ValidateInitializeResponse, NamesTheFirstInvalidFieldInTheFixedOrder) {
  struct Case {
    const char* name;
    void (*change)(VadedInitializeResponse&);
    VadedAppServerFailure expected;
  };
  const Case cases[] = {
      {"empty user agent", [](VadedInitializeResponse& r) { r.userAgent = ""; },
       VadedAppServerFailure::initializeResponseInvalid("userAgent", "")},
      {"empty user agent before every other field",
       [](VadedInitializeResponse& r) {
         r = {"", "/elsewhere", "windows", "macOS"};
       },
       VadedAppServerFailure::initializeResponseInvalid("userAgent", "")},
      {"other platform family", [](VadedInitializeResponse& r) { r.platformFamily = "Unix"; },
       VadedAppServerFailure::initializeResponseInvalid("platformFamily", "Unix")},
      {"family before operating system",
       [](VadedInitializeResponse& r) {
         r.platformFamily = "windows";
         r.platformOS = "windows";
       },
       VadedAppServerFailure::initializeResponseInvalid("platformFamily", "windows")},
      {"operating system in another case", [](VadedInitializeResponse& r) { r.platformOS = "macOS"; },
       VadedAppServerFailure::initializeResponseInvalid("platformOs", "macOS")},
      {"operating system with a space", [](VadedInitializeResponse& r) { r.platformOS = "macos "; },
       VadedAppServerFailure::initializeResponseInvalid("platformOs", "macos ")},
      {"operating system before home",
       [](VadedInitializeResponse& r) {
         r.platformOS = "linux";
         r.vadedHome = "/x";
       },
       VadedAppServerFailure::initializeResponseInvalid("platformOs", "linux")},
      {"another home, reported standardised",
       [](VadedInitializeResponse& r) { r.vadedHome = "/home/user/./other/../.vaded-2/"; },
       VadedAppServerFailure::initializeResponseInvalid("vadedHome", "/home/user/.vaded-2")},
      {"home that escapes through a parent segment",
       [](VadedInitializeResponse& r) { r.vadedHome = "/home/user/.vaded/.."; },
       VadedAppServerFailure::initializeResponseInvalid("vadedHome", "/home/user")},
      {"relative home", [](VadedInitializeResponse& r) { r.vadedHome = "home/user/.vaded"; },
       VadedAppServerFailure::initializeResponseInvalid("vadedHome", "home/user/.vaded")},
      {"empty home", [](VadedInitializeResponse& r) { r.vadedHome = ""; },
       VadedAppServerFailure::initializeResponseInvalid("vadedHome", "")},
  };
  for (const Case& example : cases) {
    VadedInitializeResponse response = validResponse();
    example.change(response);
    const auto validated = validateInitializeResponse(response, configuredHome);
    ASSERT_FALSE(validated) << example.name;
    EXPECT_EQ(validated.error(), example.expected) << example.name << ": " << validated.error().plainText();
  }
}

}  // namespace
}  // namespace wayfern
