#include "app/computer_use/native_service/computer_program_ax_difference.hpp"

#include <gtest/gtest.h>

#include "app/computer_use/request_model/testing/json_text.hpp"

namespace wayfern {
namespace {

using wayfern::testing::json;

// A stand-in for the program tool's tree text: indentation, index and the element's "role".
std::vector<std::string> lineOf(const foundation::Json& element, std::int64_t depth, std::int64_t index) {
  const auto* role = element.findString("role");
  return {std::string(static_cast<std::size_t>(2 * depth), ' ') + "[" + std::to_string(index) + "] " + (role ? *role : "?")};
}

std::optional<std::string> differenceOf(const std::string& previous, const std::string& current) {
  return ComputerProgramAXDifference::summary(json(previous), json(current), 42, lineOf);
}

const std::string kTree =
    R"({"elements":[{"id":"a","elementIndex":0,"role":"window","children":[{"id":"b","elementIndex":1,"role":"group","children":[{"id":"c","elementIndex":2,"role":"button"}]}]},{"id":"d","elementIndex":7,"role":"text"}]})";

TEST(ComputerProgramAXDifference, Summaries) {
  const std::string header = "Window 42 \xC2\xB7 AX changes (~ updated / + added; numbers are current element indexes).";
  const std::string truncatedTree = kTree.substr(0, kTree.size() - 1) + R"(,"truncated":true})";
  const std::string withGrandchild =
      R"({"elements":[{"id":"a","elementIndex":0,"role":"window","children":[{"id":"b","elementIndex":1,"role":"group","children":[{"id":"c","elementIndex":2,"role":"button"},{"id":"n","elementIndex":3,"role":"link"}]}]},{"id":"d","elementIndex":7,"role":"text"}]})";
  const std::string withoutD =
      R"({"elements":[{"id":"a","elementIndex":0,"role":"window","children":[{"id":"b","elementIndex":1,"role":"group","children":[{"id":"c","elementIndex":2,"role":"button"}]}]}]})";
  const std::string reindexed =
      R"({"elements":[{"id":"a","elementIndex":0,"role":"window","children":[{"id":"b","elementIndex":1,"role":"group","children":[{"id":"c","elementIndex":5,"role":"button"}]}]},{"id":"d","elementIndex":7,"role":"text"}]})";
  const std::pair<std::pair<std::string, std::string>, std::optional<std::string>> cases[] = {
      {{kTree, kTree}, "Window 42 \xC2\xB7 AX unchanged from last emitted state."},
      {{truncatedTree, truncatedTree},
       "Window 42 \xC2\xB7 AX observed coverage unchanged; unobserved content remains unknown."},
      {{kTree, withGrandchild}, header + "\n [0] window\n   [1] group\n+    [3] link"},
      {{kTree, reindexed}, header + "\n [0] window\n   [1] group\n~    [5] button"},
      {{kTree, withoutD}, header + "\nRemoved previous element indexes: 7"},
      {{kTree, R"({"elements":[{"id":"a","elementIndex":0,"role":"window","childrenTruncated":true}]})"}, std::nullopt},
      {{kTree, R"({"elements":[{"id":"a"},{"id":"a"}]})"}, std::nullopt},
      {{kTree, R"({"elements":[{"role":"x"}]})"}, std::nullopt},
      {{kTree, R"({"elements":[{"id":"a","children":{}}]})"}, std::nullopt},
      {{kTree, truncatedTree}, std::nullopt},  // top-level members other than "elements" differ
      {{kTree, R"({"windowId":1})"}, std::nullopt},
      {{kTree, "[]"}, std::nullopt},
  };
  for (const auto& [observations, expected] : cases) {
    EXPECT_EQ(differenceOf(observations.first, observations.second), expected) << observations.second;
  }
}

TEST(ComputerProgramAXDifference, DeepNestingGivesNoSummary) {
  const auto nested = [](int depth) {
    std::string text = R"({"id":"n0"})";
    for (int level = 1; level <= depth; ++level) text = R"({"id":"n)" + std::to_string(level) + R"(","children":[)" + text + "]}";
    return R"({"elements":[)" + text + "]}";
  };
  const auto deep = [&](int depth) {
    foundation::JsonReadOptions options;
    options.maximumDepth = 1000;
    return *foundation::readJson(nested(depth), options);
  };
  EXPECT_TRUE(ComputerProgramAXDifference::summary(deep(128), deep(128), 1, lineOf).has_value());
  EXPECT_FALSE(ComputerProgramAXDifference::summary(deep(129), deep(129), 1, lineOf).has_value());
  // Without an "elementIndex" the position in the flattened list stands in.
  EXPECT_EQ(differenceOf(R"({"elements":[{"id":"x","role":"a"}]})", R"({"elements":[{"id":"x","role":"a"},{"id":"y","role":"b"}]})"),
            "Window 42 \xC2\xB7 AX changes (~ updated / + added; numbers are current element indexes).\n+[1] b");
}

}  // namespace
}  // namespace wayfern
