#include "app/feedback_telemetry/telemetry/telemetry_error_identifier.hpp"

#include <gtest/gtest.h>

#include <string>


namespace wayfern {
namespace {

ReportableError describedAs(std::string description) {
  ReportableError error;
  error.description = std::move(description);
  return error;
}

TEST(TelemetryErrorIdentifier, KeepsTheCaseNameOfTheDescriptionInSafeCharacters) {
  struct Case {
    std::string description;
    std::string expected;
  };
  const Case cases[] = {
      {"packageFileMissing(relativePath: \"bin/vaded-app-server\")", "packageFileMissing"},
      {"handshakeTimedOut", "handshakeTimedOut"},
      {"snake_case_name.more", "snake_case_name"},
      {" leadingBlank", ""},
      {"(bracket)", ""},
      {std::string(100, 'a') + "(x)", std::string(80, 'a')},
      {"caf\xC3\xA9"
       "Failed(x)",
       "caf_Failed"},
      {"\xE4\xB8\xAD\xE6\x96\x87", "__"},
      {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(telemetryErrorIdentifier(describedAs(c.description)), c.expected) << c.description;
}

}  // namespace
}  // namespace wayfern
