// The control script's answers a live page does not give: the provider keeps the catalog's budget whatever
// the page function returned.
#include "browser_provider/page_operations/native_select/select_control_metadata.hpp"

#include <gtest/gtest.h>

#include <string>

#include "browser_provider/values/json/browser_program_json_value.hpp"

namespace browser_provider {
namespace {

using foundation::Json;
using foundation::JsonArray;
using foundation::JsonObject;

Json optionAt(std::size_t index, bool selected = false, std::string value = "v") {
  return JsonObject{{"index", static_cast<std::int64_t>(index)},
                    {"value", std::move(value)},
                    {"label", "l"},
                    {"disabled", false},
                    {"selected", selected}};
}

JsonObject controlWith(JsonArray options, bool multiple = false) {
  return JsonObject{
      {"status", "succeeded"}, {"connected", true},    {"topLevelDocument", true},
      {"nodeName", "select"},  {"multiple", multiple}, {"required", false},
      {"visible", true},       {"disabled", false},    {"optionsJSON", *encodedData(Json(std::move(options)))}};
}

JsonArray optionsOf(std::size_t count) {
  JsonArray options;
  for (std::size_t index = 0; index < count; ++index) options.push_back(optionAt(index));
  return options;
}

TEST(SelectControlMetadata, KeepsTheCatalogWithinItsBudget) {
  const char* metadata = "select control metadata invalid or exceeds its option budget";
  const char* option = "select option metadata invalid";
  const char* catalog = "select option catalog exceeds its budget or is inconsistent";
  auto notText = controlWith(optionsOf(1));
  notText["optionsJSON"] = Json(optionsOf(1));
  struct Case {
    const char* name;
    JsonObject control;
    const char* evidence;  // none: accepted
  };
  const Case cases[] = {
      {"4,096 options", controlWith(optionsOf(4096)), nullptr},
      {"4,097 options", controlWith(optionsOf(4097)), metadata},
      {"options as an array, not text", notText, metadata},
      {"an index out of place", controlWith(JsonArray{optionAt(1)}), option},
      {"a value of 4,096 units", controlWith(JsonArray{optionAt(0, false, std::string(4096, 'v'))}), nullptr},
      {"a value of 4,097 units", controlWith(JsonArray{optionAt(0, false, std::string(4097, 'v'))}), option},
      {"a single select with two selected", controlWith(JsonArray{optionAt(0, true), optionAt(1, true)}), catalog},
      {"a multiple select with two selected", controlWith(JsonArray{optionAt(0, true), optionAt(1, true)}, true),
       nullptr},
  };
  for (const auto& c : cases) {
    const auto control = parseSelectControlMetadata(c.control);
    if (c.evidence == nullptr) {
      EXPECT_TRUE(control) << c.name << ": " << control.error().code();
      continue;
    }
    ASSERT_FALSE(control) << c.name;
    EXPECT_EQ(control.error().payloadAs<SelectFailurePayload>().evidence, c.evidence) << c.name;
  }
}

}  // namespace
}  // namespace browser_provider
