#include "browser_provider/page_actions/native_select/select_arguments.hpp"

#include <gtest/gtest.h>

#include <string>

#include "browser_provider/values/json/browser_program_json_testing.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

const Json kSelectTarget = JsonObject{{"browserInstanceId", "instance"}, {"connectionId", "connection"}, {"tabId", 7}};

Json selectArguments(Json options, Json snapshotID = "snapshot-1", Json elementReference = "e1") {
  return JsonObject{{"target", kSelectTarget},
                    {"snapshotId", std::move(snapshotID)},
                    {"elementRef", std::move(elementReference)},
                    {"options", std::move(options)}};
}

Json valueOption(std::string value) { return JsonObject{{"kind", "value"}, {"value", std::move(value)}}; }

JsonArray repeated(const Json& option, std::size_t count) { return JsonArray(count, option); }

TEST(SelectArguments, DecodesOptionsInTheProgramsOrder) {
  const auto request = decodeSelectArguments(selectArguments(JsonArray{
      valueOption("a"), JsonObject{{"kind", "label"}, {"label", ""}}, JsonObject{{"kind", "index"}, {"index", 4095}}}));
  ASSERT_TRUE(request) << request.error().code();
  EXPECT_EQ(request->target, (BrowserPageTarget{"instance", "connection", 7}));
  EXPECT_EQ(request->snapshotID, "snapshot-1");
  EXPECT_EQ(request->elementReference, "e1");
  const std::vector<BrowserPageSelectOptionRequest> expected{
      BrowserPageSelectOptionByValue{"a"}, BrowserPageSelectOptionByLabel{""}, BrowserPageSelectOptionByIndex{4095}};
  EXPECT_EQ(request->options, expected);
  EXPECT_TRUE(decodeSelectArguments(selectArguments(repeated(valueOption(std::string(256, 'x')), 64))))
      << "64 options of 256 units each keep within the budget";
}

TEST(SelectArguments, RefusesEachMalformedPartWithItsOwnMessage) {
  struct Case {
    const char* name;
    Json arguments;
    const char* message;
  };
  const char* invalid = "browser.page.select arguments invalid";
  auto extraKey = selectArguments(JsonArray{valueOption("a")});
  extraKey.ifObject()->emplace("force", true);
  const Case cases[] = {
      {"not an object", Json(JsonArray{}), invalid},
      {"an extra key", extraKey, invalid},
      {"no options", selectArguments(JsonArray{}), invalid},
      {"65 options", selectArguments(repeated(valueOption("a"), 65)), invalid},
      {"options not an array", selectArguments(valueOption("a")), invalid},
      {"an empty snapshot id", selectArguments(JsonArray{valueOption("a")}, ""), invalid},
      {"a reference of 1,025 characters", selectArguments(JsonArray{valueOption("a")}, std::string(1025, 's')),
       invalid},
      {"a reference with a tab", selectArguments(JsonArray{valueOption("a")}, "snapshot-1", "e\t1"), invalid},
      {"a reference that is a number", selectArguments(JsonArray{valueOption("a")}, "snapshot-1", 1), invalid},
      {"an option that is a string", selectArguments(JsonArray{"a"}), "browser.page.select option invalid"},
      {"an option without a string kind", selectArguments(JsonArray{JsonObject{{"kind", 1}}}),
       "browser.page.select option invalid"},
      {"an unknown kind", selectArguments(JsonArray{JsonObject{{"kind", "text"}, {"text", "a"}}}),
       "browser.page.select option kind invalid"},
      {"a value option with a label too",
       selectArguments(JsonArray{JsonObject{{"kind", "value"}, {"value", "a"}, {"label", "b"}}}),
       "browser.page.select value option invalid"},
      {"a label that is not a string", selectArguments(JsonArray{JsonObject{{"kind", "label"}, {"label", 3}}}),
       "browser.page.select label option invalid"},
      {"index 4096", selectArguments(JsonArray{JsonObject{{"kind", "index"}, {"index", 4096}}}),
       "browser.page.select index option invalid"},
      {"index -1", selectArguments(JsonArray{JsonObject{{"kind", "index"}, {"index", -1}}}),
       "browser.page.select index option invalid"},
      {"index 2.5", selectArguments(JsonArray{JsonObject{{"kind", "index"}, {"index", 2.5}}}),
       "browser.page.select index option invalid"},
      {"a value with NUL", selectArguments(JsonArray{valueOption(std::string("a\0b", 3))}),
       "browser.page.select option string invalid"},
      {"a value of 4,097 units", selectArguments(JsonArray{valueOption(std::string(4097, 'v'))}),
       "browser.page.select option string invalid"},
      {"64 options of 300 units", selectArguments(repeated(valueOption(std::string(300, 'x')), 64)),
       "browser.page.select option text budget exceeded"},
      {"a target of another shape",
       JsonObject{{"target", JsonObject{{"tabId", 7}}},
                  {"snapshotId", "s"},
                  {"elementRef", "e"},
                  {"options", JsonArray{valueOption("a")}}},
       "page.select target arguments invalid"},
  };
  for (const auto& c : cases) {
    const auto request = decodeSelectArguments(c.arguments);
    ASSERT_FALSE(request) << c.name;
    ASSERT_EQ(request.error().kind(), BrowserProgramFailure::Case::workerProtocolViolation) << c.name;
    EXPECT_EQ(request.error().payloadAs<std::string>(), c.message) << c.name;
  }
}

}  // namespace
}  // namespace browser_provider
