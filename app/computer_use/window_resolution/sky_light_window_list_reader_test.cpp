// The windows on the managed display spaces: strict decoding of the space descriptions and of the
// window list, and every way the lists can be unavailable.
#include "app/computer_use/window_resolution/sky_light_window_list_reader.hpp"

#include <gtest/gtest.h>

#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {
namespace {

using platform::RecordValue;
using SkyListOperation = platform::SimulatedDesktopOperation;
using SkyListReader = MacOSComputerSkyLightWindowListReader;

ComputerListWindowsFailure unclassifiedWindows() {
  ComputerListWindowsFailure failure;
  failure.kind = ComputerListWindowsFailure::Case::windowClassificationUnavailable;
  return failure;
}

RecordValue spaceDescription(RecordValue id) { return RecordValue::dictionary({{"id64", std::move(id)}}); }
RecordValue displayDescription(std::vector<RecordValue> spaces) {
  return RecordValue::dictionary({{"Display Identifier", RecordValue::text("Main")},
                                  {"Current Space", spaces.empty() ? RecordValue::dictionary({}) : spaces.front()},
                                  {"Spaces", RecordValue::array(std::move(spaces))}});
}

TEST(SkyLightWindowListReaderTest, TakesEverySpaceNumberOnceInAscendingOrder) {
  struct Case {
    std::string name;
    RecordValue description;
    std::expected<std::vector<std::uint64_t>, ComputerListWindowsFailure> expected;
  };
  const std::vector<Case> cases = {
      {"spaces of two displays, one repeated",
       RecordValue::array({displayDescription({spaceDescription(RecordValue::integer(9)), spaceDescription(RecordValue::integer(4))}),
                           displayDescription({spaceDescription(RecordValue::integer(4)), spaceDescription(RecordValue::real(12.0))})}),
       std::vector<std::uint64_t>{4, 9, 12}},
      {"nested deep in arrays",
       RecordValue::array({RecordValue::array({RecordValue::array({spaceDescription(RecordValue::integer(2))})})}),
       std::vector<std::uint64_t>{2}},
      {"no spaceDescription at all", RecordValue::array({displayDescription({})}), std::unexpected(unclassifiedWindows())},
      {"spaceDescription 0", RecordValue::array({displayDescription({spaceDescription(RecordValue::integer(0))})}),
       std::unexpected(unclassifiedWindows())},
      {"a Boolean spaceDescription", RecordValue::array({displayDescription({spaceDescription(RecordValue::boolean(true))})}),
       std::unexpected(unclassifiedWindows())},
      {"a fractional spaceDescription", RecordValue::array({displayDescription({spaceDescription(RecordValue::real(1.5))})}),
       std::unexpected(unclassifiedWindows())},
      {"a negative spaceDescription", RecordValue::array({displayDescription({spaceDescription(RecordValue::integer(-3))})}),
       std::unexpected(unclassifiedWindows())},
      {"a text spaceDescription", RecordValue::array({displayDescription({spaceDescription(RecordValue::text("1"))})}),
       std::unexpected(unclassifiedWindows())},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    platform::SimulatedDesktop desktop;
    desktop.replaceNextManagedDisplaySpaces(testCase.description);
    desktop.replaceNextSpaceWindowList(RecordValue::array({}));
    const auto reader = SkyListReader::init(desktop);
    ASSERT_TRUE(reader);
    const auto windows = reader->windowNumbers();
    if (testCase.expected) {
      ASSERT_TRUE(windows);
      EXPECT_EQ(desktop.lastSpaceWindowListSpaces(), *testCase.expected);
    } else {
      EXPECT_EQ(windows, std::unexpected(testCase.expected.error()));
      EXPECT_EQ(desktop.callCount(SkyListOperation::copyWindowsWithOptionsAndTags), 0u);
    }
  }
}

TEST(SkyLightWindowListReaderTest, DecodesTheWindowListStrictly) {
  struct Case {
    std::string name;
    std::vector<RecordValue> values;
    std::expected<std::set<std::uint32_t>, ComputerListWindowsFailure> expected;
  };
  const std::vector<Case> cases = {
      {"empty", {}, std::set<std::uint32_t>{}},
      {"a repeat held once", {RecordValue::integer(7), RecordValue::integer(3), RecordValue::integer(7)},
       std::set<std::uint32_t>{3, 7}},
      {"the whole range", {RecordValue::integer(1), RecordValue::real(4294967295.0)},
       std::set<std::uint32_t>{1, 4294967295}},
      {"0", {RecordValue::integer(7), RecordValue::integer(0)}, std::unexpected(unclassifiedWindows())},
      {"negative", {RecordValue::integer(-7)}, std::unexpected(unclassifiedWindows())},
      {"beyond 32 bits", {RecordValue::integer(4294967296)}, std::unexpected(unclassifiedWindows())},
      {"a Boolean", {RecordValue::boolean(true)}, std::unexpected(unclassifiedWindows())},
      {"a fraction", {RecordValue::real(7.25)}, std::unexpected(unclassifiedWindows())},
      {"a text", {RecordValue::text("7")}, std::unexpected(unclassifiedWindows())},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(SkyListReader::decodeWindowNumbers(testCase.values), testCase.expected);
  }
}

TEST(SkyLightWindowListReaderTest, ListsTheWindowsOnTheManagedSpacesWithTheFixedOptions) {
  platform::SimulatedDesktop desktop;
  desktop.setSpace(1, {});
  desktop.setSpace(2, {});
  desktop.addWindow({.windowID = 10, .ownerProcessID = 40, .bounds = {0, 0, 100, 100}, .spaces = {1}});
  desktop.addWindow({.windowID = 11, .ownerProcessID = 41, .bounds = {0, 0, 100, 100}, .spaces = {2}});
  desktop.addWindow({.windowID = 12, .ownerProcessID = 41, .bounds = {0, 0, 100, 100}, .layer = 101});
  const auto reader = SkyListReader::init(desktop);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->windowNumbers(), (std::set<std::uint32_t>{10, 11}));
  EXPECT_EQ(desktop.lastSpaceWindowListSpaces(), (std::vector<std::uint64_t>{1, 2}));
}

TEST(SkyLightWindowListReaderTest, AnyFailureOfTheListsIsClassificationUnavailable) {
  struct Case {
    std::string name;
    std::function<void(platform::SimulatedDesktop&)> script;
    bool initFails;
  };
  const std::vector<Case> cases = {
      {"no window server",
       [](auto& desktop) {
         desktop.setWindowServerAvailability(std::unexpected(platform::WindowServerOpenFailure::frameworkUnavailable));
       },
       true},
      {"connection 0", [](auto& desktop) { desktop.failNextCalls(SkyListOperation::spaceListConnectionID, 0); }, true},
      {"the spaces call refused",
       [](auto& desktop) {
         desktop.failNextCalls(SkyListOperation::copyManagedDisplaySpaces,
                               platform::statusWord(platform::GuardedCallStatus::refused));
       },
       false},
      {"the spaces call made without an answer",
       [](auto& desktop) { desktop.failNextCalls(SkyListOperation::copyManagedDisplaySpaces, 0); }, false},
      {"the spaces call throws", [](auto& desktop) { desktop.throwOnNextCall(SkyListOperation::copyManagedDisplaySpaces); },
       false},
      {"the window call throws",
       [](auto& desktop) { desktop.throwOnNextCall(SkyListOperation::copyWindowsWithOptionsAndTags); }, false},
      {"a window list that is no array",
       [](auto& desktop) { desktop.replaceNextSpaceWindowList(RecordValue::integer(10)); }, false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    platform::SimulatedDesktop desktop;
    desktop.addWindow({.windowID = 10, .ownerProcessID = 40, .bounds = {0, 0, 100, 100}, .spaces = {1}});
    testCase.script(desktop);
    const auto reader = SkyListReader::init(desktop);
    if (testCase.initFails) {
      EXPECT_EQ(reader.error(), unclassifiedWindows());
      continue;
    }
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->windowNumbers(), std::unexpected(unclassifiedWindows()));
  }
}

}  // namespace
}  // namespace wayfern
