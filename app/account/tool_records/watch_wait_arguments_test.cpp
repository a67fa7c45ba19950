#include "app/account/tool_records/watch_wait_arguments.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

using WaitFailure = WatchWaitArgumentFailure;
using WaitFailureCase = WaitFailure::Case;

TEST(WatchWaitArguments, Decoding) {
  const std::string long16000(16'000, 'a');
  const std::pair<std::string, std::expected<WatchWaitArguments, WaitFailure>> rows[] = {
      {R"({"instruction": " go ", "sleepSeconds": 1})", WatchWaitArguments{" go ", 1}},
      {R"({"instruction": "go", "sleepSeconds": 86400})", WatchWaitArguments{"go", 86400}},
      {"{\"instruction\": \"" + long16000 + "\", \"sleepSeconds\": 5}", WatchWaitArguments{long16000, 5}},
      {"{\"instruction\": \"" + long16000 + "a\", \"sleepSeconds\": 5}", std::unexpected(WaitFailure::plain(WaitFailureCase::invalidInstruction))},
      {"7", std::unexpected(WaitFailure::plain(WaitFailureCase::expectedObject))},
      {"{}", std::unexpected(WaitFailure::plain(WaitFailureCase::invalidInstructionType))},
      {R"({"instruction": "go", "seconds": 5})", std::unexpected(WaitFailure::unknownFields({"seconds"}))},
      {R"({"instruction": " \n\t\u200b", "sleepSeconds": 5})", std::unexpected(WaitFailure::plain(WaitFailureCase::invalidInstruction))},
      {R"({"instruction": "go"})", std::unexpected(WaitFailure::plain(WaitFailureCase::invalidSleepSecondsType))},
      {R"({"instruction": "go", "sleepSeconds": 1.5})", std::unexpected(WaitFailure::plain(WaitFailureCase::invalidSleepSecondsType))},
      {R"({"instruction": "go", "sleepSeconds": "5"})", std::unexpected(WaitFailure::plain(WaitFailureCase::invalidSleepSecondsType))},
      {R"({"instruction": "go", "sleepSeconds": 0})", std::unexpected(WaitFailure::plain(WaitFailureCase::invalidSleepSeconds))},
      {R"({"instruction": "go", "sleepSeconds": -3})", std::unexpected(WaitFailure::plain(WaitFailureCase::invalidSleepSeconds))},
      {R"({"instruction": "go", "sleepSeconds": 86401})", std::unexpected(WaitFailure::plain(WaitFailureCase::invalidSleepSeconds))},
  };
  for (const auto& [arguments, expected] : rows) {
    EXPECT_EQ(decodeWatchWaitArguments(*foundation::readJson(arguments)), expected) << arguments;
  }
}

TEST(WatchWaitArguments, Rendering) {
  EXPECT_EQ(*foundation::writeJson(renderWatchWaitArgumentFailure(WaitFailure::plain(WaitFailureCase::invalidSleepSeconds))),
            R"({"error":"invalidSleepSeconds"})");
  EXPECT_EQ(*foundation::writeJson(renderWatchWaitArgumentFailure(WaitFailure::unknownFields({"a", "b"}))),
            R"({"error":"unknownFields","fields":["a","b"]})");
}

TEST(WatchWaitArguments, VisibleCharacters) {
  EXPECT_FALSE(containsVisibleCharacter(""));
  EXPECT_FALSE(containsVisibleCharacter("\xCC\x81\xE2\x80\xA8\xEE\x80\x80"));  // mark, line separator, private use
  EXPECT_TRUE(containsVisibleCharacter(" x "));
}

}  // namespace
}  // namespace wayfern
