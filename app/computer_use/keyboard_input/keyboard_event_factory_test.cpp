#include "app/computer_use/keyboard_input/keyboard_event_factory.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/keyboard_input/keyboard_key_resolver.hpp"

namespace wayfern {
namespace {

using Type = MacOSComputerKeyboardEvent::Type;
using Modifier = ComputerKeyboardModifier;

TEST(KeyboardKeyResolverTest, NamesResolveToTheirVirtualKeys) {
  struct Case {
    std::string key;
    std::optional<MacOSComputerResolvedKey> expected;
  };
  const std::vector<Case> cases = {
      {"Return", MacOSComputerResolvedKey{36, false}},   {"re_turn", MacOSComputerResolvedKey{36, false}},
      {"PageDown", MacOSComputerResolvedKey{121, false}}, {"page_down", MacOSComputerResolvedKey{121, false}},
      {"page down", std::nullopt},                       {"plus", MacOSComputerResolvedKey{24, true}},
      {"+", std::nullopt},                               {"at", MacOSComputerResolvedKey{19, true}},
      {"delete", MacOSComputerResolvedKey{117, false}},  {"backspace", MacOSComputerResolvedKey{51, false}},
      {"A", MacOSComputerResolvedKey{0, false}},         {"kp_9", MacOSComputerResolvedKey{92, false}},
      {"arrowup", MacOSComputerResolvedKey{126, false}}, {"f20", MacOSComputerResolvedKey{90, false}},
      {"", std::nullopt},                                {"f21", std::nullopt},
      {"meta", MacOSComputerResolvedKey{55, false}},     {"kpsubtract", MacOSComputerResolvedKey{78, false}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.key);
    EXPECT_EQ(MacOSComputerKeyboardKeyResolver::resolve(testCase.key), testCase.expected);
  }
}

TEST(KeyboardEventFactoryTest, AKeyStrokeIsFourEventsWithItsPauses) {
  struct Case {
    std::string name;
    std::string key;
    std::vector<Modifier> modifiers;
    std::int64_t count;
    std::uint16_t keyCode;
    std::uint64_t flags;
  };
  const std::vector<Case> cases = {
      {"a capital letter adds Shift", "A", {}, 1, 0, 0x20000},
      {"a lower-case letter has no flags", "a", {}, 1, 0, 0},
      {"a shifted symbol", "plus", {}, 1, 24, 0x20000},
      {"a shortcut", "s", {Modifier::command, Modifier::shift}, 1, 1, 0x120000},
      {"repeated modifiers are harmless", "v", {Modifier::command, Modifier::command}, 1, 9, 0x100000},
      {"a repeated key", "tab", {}, 3, 48, 0},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto events = MacOSComputerKeyboardEventFactory::keyPressEvents(testCase.key, testCase.modifiers, testCase.count);
    ASSERT_TRUE(events);
    ASSERT_EQ(events->size(), static_cast<std::size_t>(4 * testCase.count));
    for (std::int64_t repetition = 0; repetition < testCase.count; ++repetition) {
      const auto* stroke = &(*events)[static_cast<std::size_t>(4 * repetition)];
      EXPECT_EQ(stroke[0].type, Type::flagsChanged);
      EXPECT_EQ(stroke[0].delayBeforeMicroseconds, repetition == 0 ? 0u : 2000u);
      EXPECT_EQ(stroke[1].type, Type::keyDown);
      EXPECT_EQ(stroke[1].delayBeforeMicroseconds, 2000u);
      EXPECT_EQ(stroke[2].type, Type::flagsChanged);
      EXPECT_EQ(stroke[2].delayBeforeMicroseconds, 2000u);
      EXPECT_EQ(stroke[3].type, Type::keyUp);
      EXPECT_EQ(stroke[3].delayBeforeMicroseconds, 10000u);
      for (int index : {0, 1, 3}) {
        EXPECT_EQ(stroke[index].flags, testCase.flags);
        EXPECT_FALSE(stroke[index].restoresPhysicalModifiers);
      }
      EXPECT_EQ(stroke[2].flags, 0u);
      EXPECT_TRUE(stroke[2].restoresPhysicalModifiers);
      EXPECT_EQ(stroke[1].keyCode, testCase.keyCode);
      EXPECT_EQ(stroke[3].keyCode, testCase.keyCode);
    }
  }
  EXPECT_EQ(MacOSComputerKeyboardEventFactory::keyPressEvents("page down", {}, 1).error().kind,
            ComputerKeyboardRoutingFailure::Case::keyUnsupported);
  EXPECT_TRUE(MacOSComputerKeyboardEventFactory::keyPressEvents("a", {}, 0)->empty());
}

TEST(KeyboardEventFactoryTest, TextIsLayoutKeysAndUnicodeChunks) {
  const std::vector<MacOSComputerKeyboardTextUnit> units = {
      MacOSComputerKeyboardPhysicalUnit{0, 0, {u'a'}},
      MacOSComputerKeyboardPhysicalUnit{11, 0x20000, {u'B'}},
      MacOSComputerKeyboardUnicodeUnit{{0xD83D, 0xDE00}},
  };
  const auto events = MacOSComputerKeyboardEventFactory::textEvents(units, ComputerKeyboardDelivery::foreground);
  ASSERT_TRUE(events);
  ASSERT_EQ(events->size(), 10u);
  const std::vector<std::pair<Type, std::uint32_t>> expected = {
      {Type::flagsChanged, 0},    {Type::keyDown, 1250}, {Type::flagsChanged, 1250}, {Type::keyUp, 1250},
      {Type::flagsChanged, 1250}, {Type::keyDown, 1250}, {Type::flagsChanged, 1250}, {Type::keyUp, 1250},
      {Type::keyDown, 2000},      {Type::keyUp, 10000},
  };
  for (std::size_t index = 0; index < expected.size(); ++index) {
    SCOPED_TRACE(index);
    EXPECT_EQ((*events)[index].type, expected[index].first);
    EXPECT_EQ((*events)[index].delayBeforeMicroseconds, expected[index].second);
  }
  EXPECT_EQ((*events)[5].flags, 0x20000u);
  EXPECT_EQ((*events)[5].unicode, std::vector<char16_t>{u'B'});
  EXPECT_TRUE((*events)[6].restoresPhysicalModifiers);
  EXPECT_TRUE((*events)[8].unicodeChunk);
  EXPECT_EQ((*events)[8].unicode, (std::vector<char16_t>{0xD83D, 0xDE00}));

  const auto background = MacOSComputerKeyboardEventFactory::textEvents(units, ComputerKeyboardDelivery::background);
  ASSERT_FALSE(background);
  EXPECT_EQ(background.error().kind, ComputerKeyboardRoutingFailure::Case::unicodeTypingRequiresPaste);
  EXPECT_TRUE(MacOSComputerKeyboardEventFactory::textEvents({units[0]}, ComputerKeyboardDelivery::background));
}

// A US layout for the split: letters and the line feed, nothing else.
std::optional<MacOSComputerKeyboardPhysicalUnit> usLetters(char16_t unit) {
  if (unit == u'a') return MacOSComputerKeyboardPhysicalUnit{0, 0, {u'a'}};
  if (unit == u'B') return MacOSComputerKeyboardPhysicalUnit{11, 0x20000, {u'B'}};
  if (unit == u'\n') return MacOSComputerKeyboardPhysicalUnit{36, 0, {u'\r'}};
  return std::nullopt;
}

TEST(KeyboardTextSplitTest, UnitsKeepSurrogatePairsAndChunkLimits) {
  using Split = MacOSComputerKeyboardTextSplit;
  const auto split = [](const std::u16string& text) {
    return Split::splitUnits(std::vector<char16_t>(text.begin(), text.end()), usLetters);
  };
  EXPECT_TRUE(split(u"").empty());
  EXPECT_EQ(split(u"aB\n"), (std::vector<MacOSComputerKeyboardTextUnit>{
                                MacOSComputerKeyboardPhysicalUnit{0, 0, {u'a'}},
                                MacOSComputerKeyboardPhysicalUnit{11, 0x20000, {u'B'}},
                                MacOSComputerKeyboardPhysicalUnit{36, 0, {u'\r'}}}));
  const auto twentyFive = split(std::u16string(25, u'ж'));
  ASSERT_EQ(twentyFive.size(), 2u);
  EXPECT_EQ(std::get<MacOSComputerKeyboardUnicodeUnit>(twentyFive[0]).unicode.size(), 20u);
  EXPECT_EQ(std::get<MacOSComputerKeyboardUnicodeUnit>(twentyFive[1]).unicode.size(), 5u);
  const auto pair = split(std::u16string(19, u'ж') + u"\U0001F600");
  ASSERT_EQ(pair.size(), 2u);
  EXPECT_EQ(std::get<MacOSComputerKeyboardUnicodeUnit>(pair[0]).unicode.size(), 19u);
  EXPECT_EQ(std::get<MacOSComputerKeyboardUnicodeUnit>(pair[1]).unicode, (std::vector<char16_t>{0xD83D, 0xDE00}));
  const auto interrupted = split(u"жaж");
  ASSERT_EQ(interrupted.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<MacOSComputerKeyboardPhysicalUnit>(interrupted[1]));
  EXPECT_EQ(Split::utf16("a\xD0\xB6\xF0\x9F\x98\x80"), (std::vector<char16_t>{u'a', 0x0436, 0xD83D, 0xDE00}));
}

}  // namespace
}  // namespace wayfern
