#include "relay/routing/search_adaptation.hpp"

#include <gtest/gtest.h>

namespace relay {
namespace {

const std::string kDynamicSearch =
    R"({"type":"namespace","name":"corvane_talvo_web","tools":[{"type":"function","name":"run"}]})";

std::expected<std::string, std::string> adapt(const std::string& body, const std::string& route) {
  return adaptSearchRequestWithPolicy(body, route, productionSearchPolicy(), kProductionEnvironment);
}

TEST(SearchAdaptation, RoutesDecideWhetherTheBuiltInToolStays) {
  const std::string nativeBody = R"({"model":"nlm-6-astra","tools":[{"type":"web_search"}]})";
  EXPECT_EQ(adapt(nativeBody, "nlm-6-astra").value(), nativeBody);
  const std::string withoutSearch = R"({"model":"unknown",  "tools":[{"type":"web_search_preview"}]})";
  EXPECT_EQ(adapt(withoutSearch, "unknown").value(), withoutSearch);
  EXPECT_EQ(adapt(R"({"model":"x","tools":[{"type":"web_search"},)" + kDynamicSearch + R"(,{"type":"web_search"},{"type":"f"}]})",
                  "deepseek-flash")
                .value(),
            R"({"model":"x","tools":[)" + kDynamicSearch + R"(,{"type":"f"}]})");
}

TEST(SearchAdaptation, FailureCodes) {
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {R"({"a":1,"a":2})", "nlm-6-astra", "searchRequestInvalid"},
      {R"({"tools":{}})", "nlm-6-astra", "searchToolsInvalid"},
      {R"({"tools":[1]})", "nlm-6-astra", "searchToolInvalid"},
      {R"({"tools":[{"type":"namespace","name":"corvane_talvo_web","tools":{}},1]})", "nlm-6-astra", "dynamicSearchInvalid"},
      {R"({"tools":[{"type":"web_search"}]})", "unknown-model", "searchModelCapabilityUnknown"},
      {R"({"tools":[{"type":"web_search"}]})", "deepseek-flash", "dynamicSearchDeclarationMissing"},
      {R"({"tools":[{"type":"web_search"},{"type":"namespace","name":"corvane_talvo_web","tools":[{"type":"function","name":"other"}]}]})",
       "deepseek-flash", "dynamicSearchDeclarationMissing"},
      {R"({"tool_choice":{"type":"web_search"},"tools":[{"type":"web_search"},)" + kDynamicSearch + "]}", "deepseek-flash",
       "nativeSearchChoiceUnsupported"},
  };
  for (const auto& [body, route, code] : cases) {
    const auto adapted = adapt(body, route);
    ASSERT_FALSE(adapted.has_value()) << body;
    EXPECT_EQ(adapted.error(), code) << body;
  }
  EXPECT_EQ(adaptSearchRequestWithPolicy(R"({"tools":[{"type":"web_search"}]})", "nlm-6-astra",
                                         R"({"version":1,"environment":"staging","routes":{}})", kProductionEnvironment)
                .error(),
            "searchPolicyInvalid");
}

TEST(SearchAdaptation, ToolChoiceAsksForNativeSearch) {
  EXPECT_FALSE(requiresNativeSearch(R"("auto")"));
  EXPECT_TRUE(requiresNativeSearch(R"({"type":"web_search"})"));
  EXPECT_TRUE(requiresNativeSearch(R"({"allowed":[{"x":{"type":"web_search"}}]})"));
  EXPECT_FALSE(requiresNativeSearch(R"({"type":"function","name":"web_search"})"));
  EXPECT_TRUE(requiresNativeSearch("{not json"));
}

}  // namespace
}  // namespace relay
