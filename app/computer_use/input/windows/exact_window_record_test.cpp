#include "app/computer_use/input/windows/exact_window_record.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace wayfern {
namespace {

using platform::RecordValue;
using RecordFailure = MacOSComputerExactWindowRecordFailure;
namespace key = platform::window_record_key;

constexpr std::uint32_t kRecordedWindow = 77;

RecordValue::Dictionary goodFields() {
  return {{std::string(key::windowNumber), RecordValue::integer(kRecordedWindow)},
          {std::string(key::ownerPID), RecordValue::integer(4321)},
          {std::string(key::layer), RecordValue::integer(0)},
          {std::string(key::isOnScreen), RecordValue::boolean(true)},
          {std::string(key::bounds), platform::boundsRecord({10, 20, 300, 200})}};
}

// The good description with one field replaced (or removed, for nullopt).
RecordValue describedWith(std::string_view field, std::optional<RecordValue> value) {
  auto fields = goodFields();
  std::erase_if(fields, [&](const auto& entry) { return entry.first == field; });
  if (value) fields.emplace_back(std::string(field), *value);
  return RecordValue::dictionary(std::move(fields));
}

TEST(ExactWindowRecord, DecodesAGoodDescription) {
  const auto record = decodeExactWindowRecord(platform::WindowRecordList{RecordValue::dictionary(goodFields())}, kRecordedWindow,
                                              std::nullopt);
  ASSERT_TRUE(record);
  EXPECT_EQ(*record, (MacOSComputerExactWindowRecord{kRecordedWindow, 4321, {10, 20, 300, 200}, true, 0}));
}

TEST(ExactWindowRecord, ReportsTheFirstBadFieldOrSkipsForeignDescriptions) {
  struct Case {
    std::string name;
    std::optional<platform::WindowRecordList> descriptions;
    std::expected<std::int64_t, RecordFailure> expected;  // the layer read, or the failure
  };
  const auto good = RecordValue::dictionary(goodFields());
  const std::vector<Case> cases{
      {"no answer", std::nullopt, std::unexpected(RecordFailure::queryUnavailable)},
      {"no description", platform::WindowRecordList{}, std::unexpected(RecordFailure::windowUnavailable)},
      {"another window only", platform::WindowRecordList{describedWith(key::windowNumber, RecordValue::integer(78))},
       std::unexpected(RecordFailure::windowUnavailable)},
      {"number as a Boolean", platform::WindowRecordList{describedWith(key::windowNumber, RecordValue::boolean(true))},
       std::unexpected(RecordFailure::windowUnavailable)},
      {"fractional number", platform::WindowRecordList{describedWith(key::windowNumber, RecordValue::real(77.5))},
       std::unexpected(RecordFailure::windowUnavailable)},
      {"not a dictionary", platform::WindowRecordList{RecordValue::integer(kRecordedWindow), good}, 0},
      {"two descriptions", platform::WindowRecordList{good, good}, std::unexpected(RecordFailure::recordInvalid)},
      {"fractional layer", platform::WindowRecordList{describedWith(key::layer, RecordValue::real(3.5))},
       std::unexpected(RecordFailure::recordInvalid)},
      {"negative layer", platform::WindowRecordList{describedWith(key::layer, RecordValue::real(-20))}, -20},
      {"missing layer", platform::WindowRecordList{describedWith(key::layer, std::nullopt)},
       std::unexpected(RecordFailure::recordInvalid)},
      {"owner zero", platform::WindowRecordList{describedWith(key::ownerPID, RecordValue::integer(0))},
       std::unexpected(RecordFailure::windowOwnerInvalid)},
      {"owner beyond 32 bits", platform::WindowRecordList{describedWith(key::ownerPID, RecordValue::integer(1LL << 31))},
       std::unexpected(RecordFailure::windowOwnerInvalid)},
      {"owner as text", platform::WindowRecordList{describedWith(key::ownerPID, RecordValue::text("4321"))},
       std::unexpected(RecordFailure::windowOwnerInvalid)},
      {"zero width", platform::WindowRecordList{describedWith(key::bounds, platform::boundsRecord({0, 0, 0, 10}))},
       std::unexpected(RecordFailure::windowBoundsInvalid)},
      {"infinite origin",
       platform::WindowRecordList{describedWith(key::bounds, platform::boundsRecord({INFINITY, 0, 10, 10}))},
       std::unexpected(RecordFailure::windowBoundsInvalid)},
      {"missing bounds", platform::WindowRecordList{describedWith(key::bounds, std::nullopt)},
       std::unexpected(RecordFailure::windowBoundsInvalid)},
      {"on-screen flag as a number", platform::WindowRecordList{describedWith(key::isOnScreen, RecordValue::integer(1))},
       std::unexpected(RecordFailure::recordInvalid)},
      {"layer checked before owner",
       platform::WindowRecordList{RecordValue::dictionary({{std::string(key::windowNumber), RecordValue::integer(kRecordedWindow)}})},
       std::unexpected(RecordFailure::recordInvalid)},
  };
  for (const auto& test : cases) {
    const auto record = decodeExactWindowRecord(test.descriptions, kRecordedWindow, std::nullopt);
    if (test.expected) {
      ASSERT_TRUE(record) << test.name;
      EXPECT_EQ(record->layer, *test.expected) << test.name;
    } else {
      ASSERT_FALSE(record) << test.name;
      EXPECT_EQ(record.error(), test.expected.error()) << test.name;
    }
  }
}

TEST(ExactWindowRecord, AnAbsentOnScreenFlagMeansOffScreen) {
  const auto record =
      decodeExactWindowRecord(platform::WindowRecordList{describedWith(key::isOnScreen, std::nullopt)}, kRecordedWindow, std::nullopt);
  ASSERT_TRUE(record);
  EXPECT_FALSE(record->isOnScreen);
}

TEST(ExactWindowRecord, TheBoundWindowMustKeepItsProcessInstance) {
  const auto self = platform::readProcessInstanceIdentity(getpid());
  ASSERT_TRUE(self);
  auto reused = *self;
  reused.startMicroseconds += 1;  // the same id, another start: a process that reused it
  const auto owned = [&](std::int32_t owner) {
    return platform::WindowRecordList{describedWith(key::ownerPID, RecordValue::integer(owner))};
  };
  struct Case {
    std::string name;
    MacOSComputerProgramWindowBinding binding;
    std::int32_t owner;
    bool accepted;
  };
  for (const auto& test : std::vector<Case>{{"bound here, same instance", {kRecordedWindow, *self}, getpid(), true},
                                            {"bound here, reused id", {kRecordedWindow, reused}, getpid(), false},
                                            {"bound here, other owner", {kRecordedWindow, *self}, 4321, false},
                                            {"bound to another window", {kRecordedWindow + 1, *self}, 4321, true}}) {
    const auto record = decodeExactWindowRecord(owned(test.owner), kRecordedWindow, test.binding);
    EXPECT_EQ(record.has_value(), test.accepted) << test.name;
    if (!test.accepted && !record) {
      EXPECT_EQ(record.error(), RecordFailure::windowOwnerInvalid) << test.name;
    }
  }
}

}  // namespace
}  // namespace wayfern
