#include "browser_provider/page_actions/frame/pointer_modifiers.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "foundation/json/json_text.hpp"

namespace browser_provider {
namespace {

TEST(PointerModifiersTest, NamesGiveTheirBitsAndAnythingButAnArrayOfStringsIsRefused) {
  struct Case {
    const char *json;
    std::optional<std::int64_t> bits;  // none: refused
  };
  for (const Case &c :
       {Case{R"(["Shift", "Hyper"])", 8}, Case{R"(["shift"])", 0}, Case{"[]", 0},
        Case{R"(["Control", "ControlOrMeta"])", 6}, Case{R"(["Alt", "Alt", "Meta"])", 5},
        Case{R"("Shift")", std::nullopt}, Case{R"(["Shift", 1])", std::nullopt}, Case{"null", std::nullopt}}) {
    const auto value = foundation::readJson(c.json);
    ASSERT_TRUE(value) << c.json;
    const auto decoded = decodePointerModifiers(&*value);
    if (c.bits) {
      ASSERT_TRUE(decoded) << c.json;
      EXPECT_EQ(*decoded, *c.bits) << c.json;
    } else {
      ASSERT_FALSE(decoded) << c.json;
      EXPECT_EQ(decoded.error(), BrowserProgramFailure::workerProtocolViolation("browser.page.move modifiers invalid"))
          << c.json;
    }
  }
  EXPECT_EQ(decodePointerModifiers(nullptr), 0);
}

}  // namespace
}  // namespace browser_provider
