#include "browser_provider/targeting/turn_source_readers.hpp"

#include <gtest/gtest.h>

namespace browser_provider::targeting_testing {
namespace {

TEST(BrowserTurnSourceContextClient, AsksOnlyWithASocketPathAndAUuidNonce) {
  const std::string nonce = "0b7c1c2e-5f0a-4c39-9e1d-2a3b4c5d6e7f";
  struct Case {
    const char* name;
    std::optional<std::string> socketPath;
    std::optional<std::string> hostNonce;
    bool configured;
  };
  const Case cases[] = {
      {"both", "/tmp/t.sock", nonce, true},
      {"upper-case nonce", "/tmp/t.sock", "0B7C1C2E-5F0A-4C39-9E1D-2A3B4C5D6E7F", true},
      {"no socket", std::nullopt, nonce, false},
      {"empty socket", "", nonce, false},
      {"no nonce", "/tmp/t.sock", std::nullopt, false},
      {"empty nonce", "/tmp/t.sock", "", false},
      {"nonce not a UUID", "/tmp/t.sock", "not-a-uuid", false},
  };
  for (const auto& c : cases) {
    const BrowserTurnSourceContextClient client{c.socketPath, c.hostNonce};
    if (c.configured) {
      EXPECT_EQ(client.unavailableReason(), std::nullopt) << c.name;
    } else {
      EXPECT_EQ(client.unavailableReason(), "contextTransportNotConfigured") << c.name;
    }
  }
}

}  // namespace
}  // namespace browser_provider::targeting_testing
