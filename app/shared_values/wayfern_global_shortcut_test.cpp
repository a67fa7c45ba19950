#include "app/shared_values/wayfern_global_shortcut.hpp"

#include <gtest/gtest.h>

#include "foundation/json/json_text.hpp"

namespace wayfern {
namespace {

TEST(WayfernGlobalShortcut, EveryChoiceRoundTripsThroughItsStoredText) {
  const std::pair<WayfernGlobalShortcut, const char*> cases[] = {
      {WayfernGlobalShortcut::doubleOption, "\"doubleOption\""},
      {WayfernGlobalShortcut::doubleCommand, "\"doubleCommand\""},
      {WayfernGlobalShortcut::doubleShift, "\"doubleShift\""},
  };
  for (const auto& [shortcut, text] : cases) {
    EXPECT_EQ(foundation::writeJson(toJSON(shortcut)).value(), text);
    EXPECT_EQ(foundation::decodeJSON<WayfernGlobalShortcut>(foundation::readJson(text).value()), shortcut) << text;
  }
}

TEST(WayfernGlobalShortcut, ChoicesAreOfferedOptionFirst) {
  EXPECT_EQ(kAllWayfernGlobalShortcuts.front(), WayfernGlobalShortcut::doubleOption);
  EXPECT_EQ(kAllWayfernGlobalShortcuts.back(), WayfernGlobalShortcut::doubleShift);
}

TEST(WayfernGlobalShortcut, UnlistedTextsFailDecoding) {
  for (const char* text : {"\"doubleControl\"", "\"DoubleOption\"", "\"\"", "0", "null"}) {
    auto decoded = foundation::decodeJSON<WayfernGlobalShortcut>(foundation::readJson(text).value());
    EXPECT_FALSE(decoded.has_value()) << text;
  }
  auto decoded = foundation::decodeJSON<WayfernGlobalShortcut>(foundation::Json("doubleControl"));
  ASSERT_FALSE(decoded.has_value());
  EXPECT_EQ(decoded.error().kind, foundation::DecodingFailure::Kind::dataCorrupted);
  EXPECT_EQ(decoded.error().description,
            "Cannot initialize WayfernGlobalShortcut from invalid String value doubleControl");
}

}  // namespace
}  // namespace wayfern
