#include "platform/system_log.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/captured_system_log.hpp"

namespace platform {
namespace {

using platform::testing::CapturedSystemLog;

TEST(SystemLog, EscapesControlCharactersSoOneCallWritesOneLine) {
  struct Case {
    std::string_view text;
    std::string_view escaped;
  };
  const Case cases[] = {
      {"plain field_name", "plain field_name"},
      {"a\nforged line", "a\\nforged line"},
      {"a\r\tb", "a\\r\\tb"},
      {std::string_view("nul\0bell\a", 9), "nul\\u{0000}bell\\u{0007}"},
      {"del\x7F", "del\\u{007F}"},
      {"c1\xC2\x85next", "c1\\u{0085}next"},
      {"separator\xE2\x80\xA8", "separator\\u{2028}"},
      {"bad\xFF", "bad\xEF\xBF\xBD"},
      {"Größe 💡", "Größe 💡"},
  };
  CapturedSystemLog log;
  for (const auto& c : cases) {
    log.write(c.text);
    EXPECT_EQ(log.lines().back(), c.escaped);
  }
}

}  // namespace
}  // namespace platform
