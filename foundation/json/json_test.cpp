#include "foundation/json/json.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace foundation {
namespace {

TEST(Json, FindStringGivesTheTextOfAStringMemberOnly) {
  const Json object = JsonObject{{"name", "text"}, {"empty", ""}, {"number", 1}, {"null", nullptr},
                                 {"nested", JsonObject{{"name", "inner"}}}};
  struct Case {
    Json value;
    std::string member;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {object, "name", "text"},
      {object, "empty", ""},
      {object, "number", std::nullopt},
      {object, "null", std::nullopt},
      {object, "nested", std::nullopt},  // members of members are not searched
      {object, "missing", std::nullopt},
      {object, "Name", std::nullopt},    // names compare exactly
      {JsonArray{"name"}, "name", std::nullopt},
      {Json("name"), "name", std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string* text = c.value.findString(c.member);
    EXPECT_EQ(text ? std::optional<std::string>(*text) : std::nullopt, c.expected) << c.member;
    // The object's own look-up answers alike.
    if (const JsonObject* members = c.value.ifObject()) {
      const std::string* own = findString(*members, c.member);
      EXPECT_EQ(own ? std::optional<std::string>(*own) : std::nullopt, c.expected) << c.member;
    }
  }
}

}  // namespace
}  // namespace foundation
