#include "foundation/json/json_repeated_members.hpp"

#include <gtest/gtest.h>

namespace foundation {
namespace {

using Path = std::vector<std::optional<std::string>>;

TEST(JsonRepeatedMembers, NamesEachRepeatWithThePathToItsObject) {
  struct Case {
    const char* text;
    std::vector<std::pair<Path, std::string>> repeats;
  };
  const Case cases[] = {
      {R"({"a":1,"b":2})", {}},
      {R"([1,"a","a",{"a":1}])", {}},
      {R"({"a":1,"a":2,"a":3})", {{{}, "a"}, {{}, "a"}}},
      {R"({"a":1,"\u0061":2})", {{{}, "a"}}},
      {R"({"a\"b":1, "a\"b" : 2})", {{{}, "a\"b"}}},
      {R"({"x":{"a":[],"a":{}},"y":[{"k":"}","k":"]"},[{"z":1,"z":2}]]})",
       {{{"x"}, "a"}, {{"y", std::nullopt}, "k"}, {{"y", std::nullopt, std::nullopt}, "z"}}},
      {" {\"a\":\n true , \"b\" : null ,\"a\":-1.5e3 } ", {{{}, "a"}}},
  };
  for (const Case& c : cases) {
    const auto repeats = repeatedMembers(c.text);
    ASSERT_EQ(repeats.size(), c.repeats.size()) << c.text;
    for (std::size_t index = 0; index < repeats.size(); ++index) {
      EXPECT_EQ(repeats[index].path, c.repeats[index].first) << c.text;
      EXPECT_EQ(repeats[index].name, c.repeats[index].second) << c.text;
    }
  }
}

}  // namespace
}  // namespace foundation
