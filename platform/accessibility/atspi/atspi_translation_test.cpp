// The pure parts of the AT-SPI client: its vocabulary, UTF-16 offsets and the frame-to-window match.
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
  };
  const Case cases[] = {
      {atspi_role::frame, {}, "AXWindow", "AXStandardWindow"},
      {atspi_role::frame, statesWith({atspi_state::modal}), "AXWindow", "AXDialog"},
      {atspi_role::dialog, {}, "AXWindow", "AXDialog"},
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
    EXPECT_EQ(accessibilitySubroleOf(c.role, c.states), c.expectedSubrole) << c.role;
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

TEST(FrameWindowMatch, TitleAndSizeTellTheWindowAndAmbiguityTellsNone) {
  const auto window = [](std::uint32_t id, std::string title, double width, double height) {
    X11ClientWindow client;
    client.window = id;
    client.title = std::move(title);
    client.contentFrame = {0, 0, width, height};
    return client;
  };
  struct Case {
    const char* name;
    std::vector<X11ClientWindow> windows;
    std::optional<std::uint32_t> expected;
  };
  const Case cases[] = {
      {"title and size", {window(1, "Main", 400, 300), window(2, "Other", 400, 300)}, 1},
      {"size alone when no title fits", {window(1, "Renamed", 400, 300), window(2, "Other", 200, 100)}, 1},
      {"a pixel of rounding", {window(1, "Main", 401, 299)}, 1},
      {"two of that size, neither named so", {window(1, "A", 400, 300), window(2, "B", 400, 300)}, std::nullopt},
      {"two identical windows", {window(1, "Main", 400, 300), window(2, "Main", 400, 300)}, std::nullopt},
      {"the title on a window of another size", {window(1, "Main", 800, 600)}, std::nullopt},
      {"no windows", {}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(matchFrameWindow(c.windows, "Main", 400, 300), c.expected) << c.name;
}

}  // namespace
}  // namespace platform
