#include "relay/diagnostics/transport_error_redaction.hpp"

#include <gtest/gtest.h>

namespace relay {
namespace {

TEST(TransportErrorRedaction, RemovesCredentialsURLsAndSecrets) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"read tcp: token abc.def.ghi leaked", "read tcp: token [redacted] leaked"},
      {"Post \"https://user:pw@router.example:8443/llm/v1/responses?x=1\": EOF", "Post \"https://router.example:8443\": EOF"},
      {"header Basic dXNlcjpwdw== sent", "header [redacted authorization] sent"},
      {"got eyJhbGc.eyJzdWIi.c2ln here", "got [redacted] here"},
      {"password=hunter2, next", "password=[redacted], next"},
      {"\"api_key\": \"k-1\"", "\"api_key\": [redacted]"},
      {"nothing secret", "nothing secret"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(redactTransportError(input, {"Bearer abc.def.ghi", ""}), expected) << input;
  }
}

TEST(TransportErrorRedaction, CutsOnACharacterBoundary) {
  const std::string text = std::string(2047, 'a') + "\xC3\xA9";
  EXPECT_EQ(utf8Prefix(text, 2048).size(), 2047u);
  EXPECT_EQ(utf8Prefix("short", 2048), "short");
}

}  // namespace
}  // namespace relay
