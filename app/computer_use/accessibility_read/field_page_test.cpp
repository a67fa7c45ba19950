#include "app/computer_use/accessibility_read/field_page.hpp"

#include <gtest/gtest.h>

namespace wayfern {
namespace {

ComputerAccessibilityFieldRead pageRead(std::optional<std::int64_t> offset, std::int64_t maximum,
                                        std::optional<std::string> expected = std::nullopt) {
  ComputerAccessibilityFieldRead read{*ComputerAccessibilityElementID::parse("0/2"),
                                      ComputerAccessibilityTextField::value, offset, maximum, std::nullopt};
  if (expected) read.expectedRevision = ComputerAccessibilityContentRevision::digesting(*expected);
  return read;
}

TEST(FieldPage, PagesByCharactersWithRevision) {
  struct Row {
    std::string name;
    std::string text;
    ComputerAccessibilityFieldRead read;
    std::optional<ComputerAccessibilityReadItemFailure> failure;
    std::int64_t offset;
    std::string content;
    std::optional<std::int64_t> nextOffset;
    bool truncated;
  };
  using F = ComputerAccessibilityReadItemFailure;
  const std::string long250(250, 'a');
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // one cluster
  const Row rows[] = {
      {"end of a long value", long250, pageRead(std::nullopt, 100), std::nullopt, 150, std::string(100, 'a'),
       std::nullopt, true},
      {"first page of a long value", long250, pageRead(0, 100), std::nullopt, 0, std::string(100, 'a'), 100, true},
      {"short value whole", std::string(60, 'b'), pageRead(0, 100), std::nullopt, 0, std::string(60, 'b'), std::nullopt,
       false},
      {"end of a short value starts at 0", "abc", pageRead(std::nullopt, 100), std::nullopt, 0, "abc", std::nullopt,
       false},
      {"offset at the end is an empty page", "abc", pageRead(3, 10), std::nullopt, 3, "", std::nullopt, true},
      {"offset beyond the end", "abc", pageRead(4, 10), F::offsetOutOfRange, 0, "", std::nullopt, false},
      {"stale revision with a valid offset", "abc", pageRead(0, 10, "abd"), F::fieldChanged, 0, "", std::nullopt, false},
      {"current revision", "abc", pageRead(1, 1, "abc"), std::nullopt, 1, "b", 2, true},
      {"clusters count as one character", "x" + family + "yz", pageRead(1, 2), std::nullopt, 1, family + "y", 3, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto page = readFieldPage(row.text, row.read);
    EXPECT_EQ(page.id, "0/2");
    EXPECT_EQ(page.failure, row.failure);
    EXPECT_EQ(page.contentRevision, ComputerAccessibilityContentRevision::digesting(row.text));
    EXPECT_TRUE(page.totalCharacters.has_value());
    if (row.failure) continue;
    EXPECT_EQ(page.offset, row.offset);
    EXPECT_EQ(page.content, row.content);
    EXPECT_EQ(page.nextOffset, row.nextOffset);
    EXPECT_EQ(page.truncated, row.truncated);
  }
}

}  // namespace
}  // namespace wayfern
