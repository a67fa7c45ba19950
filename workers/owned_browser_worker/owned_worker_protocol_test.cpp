#include "workers/owned_browser_worker/owned_worker_protocol.hpp"

#include <gtest/gtest.h>

namespace workers {
namespace {

std::string repeated(std::string_view text, int times) {
  std::string all;
  for (int copy = 0; copy < times; ++copy) all += text;
  return all;
}

TEST(OwnedWorkerProtocol, IdentifiersAreShortTextsWithoutControlOrFormatCharacters) {
  const struct {
    const char* name;
    foundation::Json value;
    bool accepted;
  } cases[] = {
      {"one byte", "a", true},
      {"256 bytes", std::string(256, 'a'), true},
      {"128 two-byte characters", repeated("\u00e9", 128), true},
      {"129 two-byte characters", repeated("\u00e9", 129), false},
      {"257 bytes", std::string(257, 'a'), false},
      {"empty", "", false},
      {"a zero-width joiner (Cf)", "a\u200db", false},
      {"a line feed (Cc)", "a\nb", false},
      {"a number", 7, false},
  };
  for (const auto& identifier : cases) {
    SCOPED_TRACE(identifier.name);
    const foundation::JsonObject message{{"callId", identifier.value}};
    EXPECT_EQ(identifierIn(message, "callId") != nullptr, identifier.accepted);
  }
  EXPECT_EQ(identifierIn({}, "callId"), nullptr);
}

TEST(OwnedWorkerProtocol, KeySetsMatchExactly) {
  const foundation::JsonObject message{{"kind", "shutdown"}, {"extra", 1}};
  EXPECT_TRUE(hasExactKeys(message, {"kind", "extra"}));
  EXPECT_FALSE(hasExactKeys(message, {"kind"}));
  EXPECT_FALSE(hasExactKeys(message, {"kind", "extra", "more"}));
  EXPECT_FALSE(hasExactKeys(message, {"kind", "other"}));
}

}  // namespace
}  // namespace workers
