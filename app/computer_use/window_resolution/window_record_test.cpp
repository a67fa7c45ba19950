// The whole window list, entry by entry: what is a record, what is skipped and what fails the list
// with the entry's index.
#include "app/computer_use/window_resolution/window_record.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/json/json_text.hpp"
#include "platform/desktop/simulated/simulated_desktop.hpp"

namespace wayfern {
namespace {

using platform::RecordValue;
namespace key = platform::window_record_key;
using ListFailureCase = ComputerListWindowsFailure::Case;

constexpr std::int32_t kListedOwner = 4242;
constexpr std::int32_t kListedOther = 5151;

// A well-formed entry, one member replaced or removed (a null `value` removes it).
RecordValue listEntry(std::int64_t number, std::int32_t owner = kListedOwner,
                  std::vector<std::pair<std::string_view, std::optional<RecordValue>>> changes = {}) {
  std::vector<std::pair<std::string, RecordValue>> members{
      {std::string(key::layer), RecordValue::integer(0)},
      {std::string(key::ownerPID), RecordValue::integer(owner)},
      {std::string(key::bounds), platform::boundsRecord({10, 20, 300, 200})},
      {std::string(key::windowNumber), RecordValue::integer(number)},
      {std::string(key::name), RecordValue::text("Window " + std::to_string(number))},
      {std::string(key::isOnScreen), RecordValue::boolean(true)},
  };
  for (const auto& [name, value] : changes) {
    std::erase_if(members, [&](const auto& member) { return member.first == name; });
    if (value) members.emplace_back(std::string(name), *value);
  }
  return RecordValue::dictionary(std::move(members));
}

RecordValue entryList(std::vector<RecordValue> entries) { return RecordValue::array(std::move(entries)); }

ComputerListWindowsFailure invalidEntry(std::int64_t index) {
  ComputerListWindowsFailure failure;
  failure.kind = ListFailureCase::windowRecordInvalid;
  failure.index = index;
  return failure;
}

MacOSComputerWindowRecord expectedRecord(std::uint32_t number, std::optional<std::string> title,
                                 ComputerQuartzGlobalBounds bounds = {10, 20, 300, 200}, bool onScreen = true,
                                 std::int32_t owner = kListedOwner) {
  return {number, owner, std::move(title), bounds, onScreen, 0};
}

TEST(WindowRecordTest, DecodesEveryEntryOrFailsTheWholeListWithTheEntrysIndex) {
  using WindowRecords = std::vector<MacOSComputerWindowRecord>;
  struct Case {
    std::string name;
    std::optional<RecordValue> answer;
    std::optional<std::int32_t> processID;
    bool omitTitles;
    std::expected<WindowRecords, ComputerListWindowsFailure> expected;
  };
  const double nan = std::nan("");
  const auto unavailable = std::unexpected(ComputerListWindowsFailure{});
  const auto naming = listEntry(7, kListedOwner, {{key::applicationID, RecordValue::text("org.example.Editor")},
                                                  {key::windowClass, RecordValue::text("")}});
  auto named = expectedRecord(7, "Window 7");
  named.applicationID = "org.example.Editor";
  const std::vector<Case> cases = {
      {"two windows front to back", entryList({listEntry(7), listEntry(8)}), std::nullopt, false,
       WindowRecords{expectedRecord(7, "Window 7"), expectedRecord(8, "Window 8")}},
      {"titles left out", entryList({listEntry(7)}), std::nullopt, true, WindowRecords{expectedRecord(7, std::nullopt)}},
      {"the application the window names, an empty class none", entryList({naming}), std::nullopt, false, WindowRecords{named}},
      {"the application left out with the titles", entryList({naming}), std::nullopt, true,
       WindowRecords{expectedRecord(7, std::nullopt)}},
      {"an empty title is none", entryList({listEntry(7, kListedOwner, {{key::name, RecordValue::text("")}})}), std::nullopt, false,
       WindowRecords{expectedRecord(7, std::nullopt)}},
      {"no on-screen flag is off screen", entryList({listEntry(7, kListedOwner, {{key::isOnScreen, std::nullopt}})}), std::nullopt,
       false, WindowRecords{expectedRecord(7, "Window 7", {10, 20, 300, 200}, false)}},
      {"bounds standardised", entryList({listEntry(7, kListedOwner, {{key::bounds, platform::boundsRecord({10, 20, -300, -200})}})}),
       std::nullopt, false, WindowRecords{expectedRecord(7, "Window 7")}},
      {"a whole real is an integer", entryList({listEntry(7, kListedOwner, {{key::windowNumber, RecordValue::real(7.0)}})}),
       std::nullopt, false, WindowRecords{expectedRecord(7, "Window 7")}},
      {"the largest window number", entryList({listEntry(4294967295)}), std::nullopt, true,
       WindowRecords{expectedRecord(4294967295, std::nullopt)}},
      {"zero height is skipped", entryList({listEntry(7, kListedOwner, {{key::bounds, platform::boundsRecord({0, 0, 300, 0})}}),
                                       listEntry(8)}),
       std::nullopt, false, WindowRecords{expectedRecord(8, "Window 8")}},
      {"zero height with an unreadable layer fails",
       entryList({listEntry(7, kListedOwner, {{key::bounds, platform::boundsRecord({0, 0, 300, 0})},
                               {key::layer, RecordValue::text("0")}})}),
       std::nullopt, false, std::unexpected(invalidEntry(0))},
      {"only the process asked for", entryList({listEntry(7, kListedOther), listEntry(8)}), kListedOwner, false, WindowRecords{expectedRecord(8, "Window 8")}},
      {"another process's malformed number does not fail",
       entryList({listEntry(7, kListedOther, {{key::windowNumber, RecordValue::boolean(true)}}), listEntry(8)}), kListedOwner, false,
       WindowRecords{expectedRecord(8, "Window 8")}},
      {"another process's layer is still checked", entryList({listEntry(8), listEntry(7, kListedOther, {{key::layer, std::nullopt}})}),
       kListedOwner, false, std::unexpected(invalidEntry(1))},
      {"another process's owner is still checked",
       entryList({listEntry(8), listEntry(7, kListedOther, {{key::ownerPID, RecordValue::real(5151.5)}})}), kListedOwner, false,
       std::unexpected(invalidEntry(1))},
      {"a Boolean layer", entryList({listEntry(7, kListedOwner, {{key::layer, RecordValue::boolean(false)}})}), std::nullopt, false,
       std::unexpected(invalidEntry(0))},
      {"a Boolean owner", entryList({listEntry(7, kListedOwner, {{key::ownerPID, RecordValue::boolean(true)}})}), std::nullopt, false,
       std::unexpected(invalidEntry(0))},
      {"owner 0", entryList({listEntry(7, 0)}), std::nullopt, false, std::unexpected(invalidEntry(0))},
      {"an owner beyond 32 bits",
       entryList({listEntry(7, kListedOwner, {{key::ownerPID, RecordValue::integer(std::int64_t{1} << 31)}})}), std::nullopt, false,
       std::unexpected(invalidEntry(0))},
      {"a fractional window number", entryList({listEntry(8), listEntry(7, kListedOwner, {{key::windowNumber, RecordValue::real(7.5)}})}),
       std::nullopt, false, std::unexpected(invalidEntry(1))},
      {"window number 0", entryList({listEntry(0)}), std::nullopt, false, std::unexpected(invalidEntry(0))},
      {"a window number beyond 32 bits", entryList({listEntry(4294967296)}), std::nullopt, false, std::unexpected(invalidEntry(0))},
      {"no window number", entryList({listEntry(7, kListedOwner, {{key::windowNumber, std::nullopt}})}), std::nullopt, false,
       std::unexpected(invalidEntry(0))},
      {"bounds that are no rectangle", entryList({listEntry(7, kListedOwner, {{key::bounds, RecordValue::text("0 0 1 1")}})}),
       std::nullopt, false, std::unexpected(invalidEntry(0))},
      {"bounds not finite", entryList({listEntry(7, kListedOwner, {{key::bounds, platform::boundsRecord({nan, 0, 10, 10})}})}),
       std::nullopt, false, std::unexpected(invalidEntry(0))},
      {"no bounds", entryList({listEntry(7, kListedOwner, {{key::bounds, std::nullopt}})}), std::nullopt, false,
       std::unexpected(invalidEntry(0))},
      {"a title that is a number", entryList({listEntry(7, kListedOwner, {{key::name, RecordValue::integer(3)}})}), std::nullopt,
       false, std::unexpected(invalidEntry(0))},
      {"a title that is a number, titles left out", entryList({listEntry(7, kListedOwner, {{key::name, RecordValue::integer(3)}})}),
       std::nullopt, true, WindowRecords{expectedRecord(7, std::nullopt)}},
      {"an on-screen flag that is a number", entryList({listEntry(7, kListedOwner, {{key::isOnScreen, RecordValue::integer(1)}})}),
       std::nullopt, false, std::unexpected(invalidEntry(0))},
      {"an listEntry that is no dictionary", entryList({listEntry(7), RecordValue::integer(8)}), std::nullopt, false,
       std::unexpected(invalidEntry(1))},
      {"no answer", std::nullopt, std::nullopt, false, unavailable},
      {"an answer that is no array", listEntry(7), std::nullopt, false, unavailable},
      {"an empty entryList", entryList({}), std::nullopt, false, WindowRecords{}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    EXPECT_EQ(MacOSComputerWindowRecord::decodeWindowList(testCase.answer, testCase.processID, testCase.omitTitles),
              testCase.expected);
  }
}

TEST(WindowRecordTest, ADuplicateWindowNumberNamesBothEntries) {
  const auto decoded =
      MacOSComputerWindowRecord::decodeWindowList(entryList({listEntry(7), listEntry(8), listEntry(7, kListedOther)}), std::nullopt, false);
  ASSERT_FALSE(decoded);
  ComputerListWindowsFailure expected;
  expected.kind = ListFailureCase::duplicateWindowID;
  expected.windowID = 7;
  expected.index = 0;
  expected.duplicateIndex = 2;
  EXPECT_EQ(decoded.error(), expected);
  EXPECT_EQ(foundation::writeJson(decoded.error().jsonValue()).value_or(""),
            R"({"duplicateRecordIndex":2,"error":"duplicateWindowId","firstRecordIndex":0,"windowId":7})");
}

TEST(WindowRecordTest, ListsTheSimulatedDesktopsWindowsOnScreenOrNotWithoutDesktopElements) {
  platform::SimulatedDesktop desktop;
  desktop.addWindow({.windowID = 1, .ownerProcessID = kListedOther, .bounds = {0, 0, 1920, 1080}, .desktopElement = true});
  desktop.addWindow({.windowID = 2, .ownerProcessID = kListedOwner, .bounds = {0, 0, 400, 300}, .onScreen = false,
                     .title = std::string("Hidden")});
  desktop.addWindow({.windowID = 3, .ownerProcessID = kListedOwner, .bounds = {50, 60, 400, 300}, .layer = 3,
                     .title = std::string("Front")});
  const auto listed = MacOSComputerWindowRecord::listWindows(desktop, std::nullopt, false);
  ASSERT_TRUE(listed);
  EXPECT_EQ(*listed, (std::vector<MacOSComputerWindowRecord>{{3, kListedOwner, "Front", {50, 60, 400, 300}, true, 3},
                                                              {2, kListedOwner, "Hidden", {0, 0, 400, 300}, false, 0}}));
  const auto untitled = MacOSComputerWindowRecord::listWindows(desktop, kListedOwner, true);
  ASSERT_TRUE(untitled);
  ASSERT_EQ(untitled->size(), 2u);
  EXPECT_EQ(untitled->front().title, std::nullopt);

  desktop.failNextCalls(platform::SimulatedDesktopOperation::copyWindowListDescriptions, 1);
  EXPECT_EQ(MacOSComputerWindowRecord::listWindows(desktop, std::nullopt, false),
            std::unexpected(ComputerListWindowsFailure{}));
}

}  // namespace
}  // namespace wayfern
