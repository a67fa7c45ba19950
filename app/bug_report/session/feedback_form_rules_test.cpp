#include "app/bug_report/session/feedback_form_rules.hpp"

#include <gtest/gtest.h>

#include <string>

namespace wayfern {
namespace {

TEST(FeedbackFormRules, CharactersAreCountedAsAPersonSeesThem) {
  const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";  // one flag of two regional indicators
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";  // joined
  const struct {
    std::string text;
    std::size_t maximum;
    bool accepted;
  } rows[] = {
      {"", 0, true},
      {"abc", 3, true},
      {"abcd", 3, false},
      {"e\xCC\x81", 1, true},  // e and a combining accent
      {"\xC3\xA9\xC3\xA9", 2, true},
      {flag + flag, 2, true},
      {flag + flag + "x", 2, false},
      {family, 1, true},
      {"\r\n", 1, true},  // one cluster
      {std::string(8000, 'a'), 8000, true},
      {std::string(8001, 'a'), 8000, false},
  };
  for (const auto& row : rows) EXPECT_EQ(hasAtMostCharacters(row.text, row.maximum), row.accepted) << row.text;
}

TEST(FeedbackFormRules, ContactAddressesNeedOneAtAndADottedDomain) {
  const std::string local(242, 'a');  // with "@example.com", 254 characters
  const struct {
    std::string address;
    bool accepted;
  } rows[] = {
      {"person@example.com", true},
      {"p@x.y", true},
      {"p@a..b", true},
      {"p\xC3\xA9rson@\xC3\xA9xample.org", true},
      {local + "@example.com", true},
      {local + "a@example.com", false},  // 255 characters
      {"", false},
      {"@example.com", false},
      {"person@", false},
      {"person@example", false},
      {"person@example.", false},
      {"person@.com", false},  // no text before the dot
      {"person@..com", true},
      {"per son@example.com", false},
      {"person@exa\xC2\xA0mple.com", false},  // a no-break space is white space
      {"<person@example.com>", false},
      {"person@@example.com", false},
      {"person@a@example.com", false},
      {"person@example.com\n", false},
  };
  for (const auto& row : rows) EXPECT_EQ(isAcceptableFeedbackEmail(row.address), row.accepted) << row.address;
}

}  // namespace
}  // namespace wayfern
