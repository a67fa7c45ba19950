// The pure parts of the AT-SPI client: its vocabulary, UTF-16 offsets and the frame-to-window match.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/accessibility/atspi/atspi_vocabulary.hpp"
#include "platform/accessibility/atspi/frame_window_match.hpp"
#include "platform/accessibility/atspi/utf16_offsets.hpp"

namespace platform {
namespace {

AtspiStates statesWith(std::initializer_list<int> states) {
  AtspiStates result;
  for (const int state : states) result.bits |= std::uint64_t{1} << state;
  return result;
}

TEST(AtspiVocabulary, RolesAndSubrolesReadAsTheClientsNames) {
  struct Case {
    std::uint32_t role;
    AtspiStates states;
    std::string_view expectedRole;
    std::optional<std::string_view> expectedSubrole;
    bool utilityWindow = false;
  };
  const Case cases[] = {
      {atspi_role::frame, {}, "AXWindow", "AXStandardWindow"},
      {atspi_role::frame, statesWith({atspi_state::modal}), "AXWindow", "AXDialog"},
      {atspi_role::frame, {}, "AXWindow", "AXFloatingWindow", true},
      {atspi_role::window, {}, "AXWindow", "AXFloatingWindow", true},
      {atspi_role::frame, statesWith({atspi_state::modal}), "AXWindow", "AXDialog", true},
      {atspi_role::dialog, {}, "AXWindow", "AXDialog"},
      {atspi_role::dialog, {}, "AXWindow", "AXDialog", true},
      {atspi_role::passwordText, {}, "AXTextField", "AXSecureTextField"},
      {atspi_role::text, statesWith({atspi_state::multiLine}), "AXTextArea", std::nullopt},
      {atspi_role::text, {}, "AXTextField", std::nullopt},
      {43, {}, "AXButton", std::nullopt},
      {62, {}, "AXCheckBox", "AXToggle"},
      {41, {}, "AXMenu", std::nullopt},
      {atspi_role::application, {}, "AXApplication", std::nullopt},
      {1000, {}, "AXUnknown", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(accessibilityRoleOf(c.role, c.states), c.expectedRole) << c.role;
    EXPECT_EQ(accessibilitySubroleOf(c.role, c.states, c.utilityWindow), c.expectedSubrole) << c.role;
  }
  // The second word of the state set counts from 32.
  EXPECT_TRUE(statesWith({atspi_state::checkable}).has(atspi_state::checkable));
  EXPECT_FALSE(statesWith({atspi_state::checkable}).has(atspi_state::checkable - 32));
}

TEST(AtspiVocabulary, ActionsThatPressReadAsAXPressAndOthersKeepTheirNames) {
  struct Case {
    std::uint32_t role;
    std::string_view atspi;
    std::string_view expected;
  };
  const Case cases[] = {
      {43, "Click", "AXPress"},         {43, "press", "AXPress"},
      {62, "toggle", "AXPress"},        {43, "Activate", "AXPress"},
      {atspi_role::text, "Activate", "AXConfirm"},
      {43, "showMenu", "AXShowMenu"},   {atspi_role::frame, "window.close", "window.close"},
  };
  for (const auto& c : cases) EXPECT_EQ(accessibilityActionName(c.role, c.atspi), c.expected) << c.atspi;
}

TEST(Utf16Offsets, CodePointsAndUtf16UnitsConvertBothWaysAroundSurrogatePairs) {
  const std::string_view text = "a😀b€";  // 😀 is two units, € one
  EXPECT_EQ(utf16Length(text), 5);
  struct Case {
    std::int64_t codePoint;
    std::int64_t units;
    std::size_t byte;
  };
  const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 3, 5}, {3, 4, 6}, {4, 5, 9}};
  for (const auto& c : cases) {
    EXPECT_EQ(utf16OffsetOfCodePoint(text, c.codePoint), c.units) << c.codePoint;
    EXPECT_EQ(codePointOfUtf16Offset(text, c.units), c.codePoint) << c.units;
    EXPECT_EQ(byteOffsetOfCodePoint(text, c.codePoint), c.byte) << c.codePoint;
  }
  EXPECT_EQ(codePointOfUtf16Offset(text, 2), std::nullopt) << "inside the pair";
  EXPECT_EQ(codePointOfUtf16Offset(text, 6), std::nullopt) << "past the end";
  EXPECT_EQ(codePointOfUtf16Offset(text, -1), std::nullopt);
  EXPECT_EQ(utf16OffsetOfCodePoint(text, 99), 5);
  EXPECT_EQ(byteOffsetOfCodePoint(text, 99), text.size());
}

TEST(FrameWindowMatch, TheTitleAndTheSizeWithOrWithoutFramesTellTheWindowAndAFailureSaysWhy) {
  // A window with its content size and, with the window manager's frame, its outer size.
  const auto window = [](std::uint32_t id, std::string title, double width, double height, double framedWidth = 0,
                         double framedHeight = 0) {
    X11ClientWindow client;
    client.window = id;
    client.title = std::move(title);
    client.contentFrame = {0, 0, width, height};
    client.outerFrame = {0, 0, framedWidth == 0 ? width : framedWidth, framedHeight == 0 ? height : framedHeight};
    return client;
  };
  struct Case {
    const char* name;
    std::vector<X11ClientWindow> windows;
    std::string title;
    std::optional<FrameWindowMatch> expected;
    // Of a failure: a part of its text.
    std::string reason = {};
  };
  const Case cases[] = {
      {"title and size", {window(1, "Main", 400, 300), window(2, "Other", 400, 300)}, "Main", FrameWindowMatch{1}},
      {"size alone when no title fits", {window(1, "Renamed", 400, 300), window(2, "Other", 200, 100)}, "Main",
       FrameWindowMatch{1}},
      {"a pixel of rounding", {window(1, "Main", 401, 299)}, "Main", FrameWindowMatch{1}},
      // GTK 3 measures its toplevel with the window manager's frame (_NET_FRAME_EXTENTS 1, 1, 20, 5).
      {"the size with the window manager's frame", {window(1, "Renamed", 398, 275, 400, 300)}, "Main",
       FrameWindowMatch{1, MeasuredFrame::withWindowManagerFrame}},
      {"the framed size, the title telling it from a window of the same content size",
       {window(1, "Other", 400, 300), window(2, "Main", 398, 275, 400, 300)}, "Main",
       FrameWindowMatch{2, MeasuredFrame::withWindowManagerFrame}},
      // GTK 4 drawing its own frame measures the content inside its margins (5 px on each side).
      {"the size inside margins of a frame the toolkit draws", {window(1, "Renamed", 410, 310)}, "Main",
       FrameWindowMatch{1, MeasuredFrame::insideToolkitMargins, 5, 5}},
      {"margins unlike across and down are no frame", {window(1, "Renamed", 420, 310)}, "Main", std::nullopt,
       "no window of the process has the title \"Main\" or the size 400x300: 1 \"Renamed\" 420x310"},
      {"margins wider than a toolkit's frame", {window(1, "Renamed", 600, 500)}, "Main", std::nullopt, "or the size"},
      {"a smaller window is no frame of it", {window(1, "Renamed", 390, 290)}, "Main", std::nullopt, "or the size"},
      {"the title alone, on a window of another size", {window(1, "Main", 800, 600), window(2, "Other", 200, 100)},
       "Main", FrameWindowMatch{1}},
      {"the title on two windows of other sizes", {window(1, "Main", 800, 600), window(2, "Main", 200, 100)}, "Main",
       std::nullopt, "2 windows have the title \"Main\", none the size 400x300"},
      {"two of that size, neither named so", {window(1, "A", 400, 300), window(2, "B", 400, 300)}, "Main",
       std::nullopt, "2 windows have the size 400x300, none the title \"Main\""},
      {"two identical windows", {window(1, "Main", 400, 300), window(2, "Main", 400, 300)}, "Main", std::nullopt,
       "2 windows have the title \"Main\" and the size 400x300"},
      {"an untitled element is told by its size alone", {window(1, "", 800, 600)}, "", std::nullopt, "or the size"},
      {"no windows", {}, "Main", std::nullopt, "no window the window manager lists"},
  };
  for (const auto& c : cases) {
    const auto matched = matchFrameWindow(c.windows, c.title, 400, 300);
    EXPECT_EQ(matched ? std::optional(*matched) : std::nullopt, c.expected) << c.name;
    if (!matched) {
      EXPECT_THAT(matched.error(), ::testing::HasSubstr(c.reason)) << c.name;
    }
  }
}

TEST(FrameWindowMatch, TheMeasuredFrameIsWhereTheElementsWindowCoordinatesStart) {
  X11ClientWindow client;
  client.contentFrame = {100, 50, 410, 310};
  client.outerFrame = {99, 30, 412, 335};
  EXPECT_EQ(measuredFrame(client, {1}), client.contentFrame);
  EXPECT_EQ(measuredFrame(client, {1, MeasuredFrame::withWindowManagerFrame}), client.outerFrame);
  EXPECT_EQ(measuredFrame(client, {1, MeasuredFrame::insideToolkitMargins, 5, 5}), (DesktopRect{105, 55, 400, 300}));
}

}  // namespace
}  // namespace platform
